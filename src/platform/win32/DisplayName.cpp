#include "platform/DisplayName.h"

namespace quillora {

// Windows hands the program its names as UTF-16, so no name carries escaped bytes.
std::u16string DisplayText(std::u16string_view text) {
  return std::u16string(text);
}

}  // namespace quillora
