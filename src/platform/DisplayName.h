#pragma once

#include <string>
#include <string_view>

namespace quillora {

// A text as the user reads it. A name held with escaped bytes (FromNameBytes: a Linux name
// that is not UTF-8) is decoded as Shift_JIS (code page 932) or EUC-JP when its bytes read so,
// whichever reads more plausibly; bytes that read as neither are shown as "\xNN", never as a
// blank or a row of replacement marks. Text without escapes comes back unchanged, so any text
// the user is shown (a file name, a message that names a path) can pass through here.
//
// Each run of the text between blanks, quotes, "/" and control characters is decoded on its
// own: a message's words and a path's folders are never read as one name. Such bytes never
// occur inside a double-byte character of either code.
//
// Display only: the result is no path, and ToNativePath may refuse it or name another file.
//
// On Windows a name is UTF-16 already and carries no escapes; the win32 side returns the text
// unchanged (a lone surrogate of an NTFS name is left for the system to draw).
std::u16string DisplayText(std::u16string_view text);

}  // namespace quillora
