#pragma once

#include <string>

namespace quillora {

// Hands a file path or a URL to the desktop's handler for it (xdg-open) and returns at once.
// True when the handler was started; what the handler then does is not waited for.
bool OpenWithDesktop(const std::u16string& target);

// The file: address of a full path, which a browser opens as that very file: every byte of the
// path but letters, digits, "-", ".", "_", "~" and "/" is percent-escaped, so a name in any
// bytes stays exact. (On Windows: "file:///" and the path with "/" for "\", its UTF-8 bytes
// escaped the same way.)
std::u16string FileUrl(const std::u16string& path);

// The same with another handler program, looked up on PATH like xdg-open. The target reaches
// it as its one argument, byte for byte.
bool OpenWithProgram(const std::string& program, const std::u16string& target);

}  // namespace quillora
