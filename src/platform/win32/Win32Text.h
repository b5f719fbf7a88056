#pragma once

// Helpers of the Windows backend only: the program's UTF-16 text as the system's wide strings.
// On Windows wchar_t is 16 bits wide, so the two are the same units.

#include <string>
#include <string_view>

namespace quillora {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

inline std::u16string FromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

inline std::u16string FromWide(const wchar_t* text) {
  return FromWide(text, std::char_traits<wchar_t>::length(text));
}

// A drive's root and what follows it ("C:\", "C:/") or a UNC name ("\\server\share"): a path
// that names one file whatever the current folder and drive are.
inline bool IsFullWindowsPath(std::u16string_view path) {
  const auto delimiter = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (path.size() >= 3 && path[1] == u':' && delimiter(path[2])) {
    const char16_t d = path[0];
    return (d >= u'A' && d <= u'Z') || (d >= u'a' && d <= u'z');
  }
  return path.size() >= 3 && delimiter(path[0]) && delimiter(path[1]);
}

}  // namespace quillora
