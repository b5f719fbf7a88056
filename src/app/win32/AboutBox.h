#pragma once

#include "app/UnitFormAboutBox.h"

#include <windows.h>

namespace quillora {

// Shows the About box with these texts, modal and owned by owner, and returns when it has been
// closed and destroyed. Whatever goes wrong while it is shown is thrown again here, after the
// box is gone.
void ShowAboutBoxDialog(HWND owner, const TAboutBoxTexts& texts);

}  // namespace quillora
