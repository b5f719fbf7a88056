#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quillora {

// UTF-16 is the program's text form; UTF-8 is what Linux file names, Qt's 8-bit calls and
// what() want. Ill-formed input (a lone surrogate, a broken UTF-8 sequence) becomes U+FFFD,
// so no text is ever dropped silently.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// Linux names are bytes, and often not UTF-8 (Shift_JIS or EUC-JP names from old archives). A
// name's text holds them losslessly: valid UTF-8 is decoded, and every byte that is not part of
// a valid UTF-8 sequence becomes one lone surrogate U+DC80 + byte (bytes below 0x80 are always
// valid, so the escapes are U+DC80..U+DCFF).
std::u16string FromNameBytes(std::string_view bytes);
// The bytes a name's text stands for, or false when it stands for none: it holds a zero, a lone
// surrogate that is no such escape, or escapes whose bytes read as UTF-8 (that name's text is
// the decoded one, and a second text for the same bytes would let one file pass for two).
bool ToNameBytes(std::u16string_view text, std::string& bytes);
// True for a unit that carries one byte of a name that is not UTF-8.
inline bool IsByteEscape(char16_t c) {
  return c >= 0xDC80 && c <= 0xDCFF;
}

// Replaces every "%s", in order, by the next argument. Message formats of the program use
// "%s" alone; a "%s" beyond the arguments stays as it is.
std::u16string FormatMessage(std::u16string_view format,
                             std::initializer_list<std::u16string_view> args);

}  // namespace quillora
