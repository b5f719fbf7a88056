#include "platform/Text.h"

#include <cstdint>
#include <utility>

namespace quillora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes c's UTF-8 at o and returns the end. The callers size their buffers for the longest
// form (three bytes a UTF-16 unit) and cut them once: paths are converted several times a file,
// and a byte-at-a-time append with its capacity test every time showed in profiles.
char* PutUtf8(char* o, char32_t c) {
  if (c < 0x80) {
    *o++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *o++ = static_cast<char>(0xC0 | (c >> 6));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *o++ = static_cast<char>(0xE0 | (c >> 12));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *o++ = static_cast<char>(0xF0 | (c >> 18));
    *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *o++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return o;
}

// Room for the UTF-8 of text: three bytes a unit covers every form, a pair's four included.
void ResizeForUtf8(std::string& out, std::u16string_view text) {
  out.resize(text.size() * 3);
}

// Writes c's UTF-16 at o (one unit, or a pair above U+FFFF) and returns the end.
char16_t* PutUtf16(char16_t* o, char32_t c) {
  if (c < 0x10000) {
    *o++ = static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
    *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
  return o;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  char16_t units[2];
  out.append(units, static_cast<size_t>(PutUtf16(units, c) - units));
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  ResizeForUtf8(out, text);
  char* const begin = out.data();
  char* o = begin;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    o = PutUtf8(o, c);
  }
  out.resize(static_cast<size_t>(o - begin));
  return out;
}

namespace {

// The length of the valid UTF-8 sequence at text[i] with its code point in c, or 0 when the
// bytes there are no valid sequence (a stray trail byte, a lead without its trails, an overlong
// form, a surrogate, a value above U+10FFFF).
size_t DecodeUtf8At(std::string_view text, size_t i, char32_t& c) {
  const auto b = static_cast<uint8_t>(text[i]);
  if (b < 0x80) {
    c = b;
    return 1;
  }
  size_t len = 0;
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - i < len)
    return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto t = static_cast<uint8_t>(text[i + k]);
    if ((t & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (t & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    return 0;
  return len;
}

}  // namespace

std::u16string FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    size_t len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07, min = 0x10000;
    }
    size_t k = 1;
    for (; len != 0 && k < len && i + k < text.size(); ++k) {
      const auto t = static_cast<uint8_t>(text[i + k]);
      if ((t & 0xC0) != 0x80)
        break;
      c = (c << 6) | (t & 0x3F);
    }
    if (len == 0 || k != len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // One replacement for the lead byte and the trail bytes that belonged to it.
      out += static_cast<char16_t>(kReplacement);
      i += (len == 0) ? 1 : k;
      continue;
    }
    AppendUtf16(out, c);
    i += len;
  }
  return out;
}

std::u16string FromNameBytes(std::string_view bytes) {
  // Every byte gives at most one unit: a four-byte sequence gives a pair.
  std::u16string out(bytes.size(), u'\0');
  char16_t* const begin = out.data();
  char16_t* o = begin;
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c = 0;
    if (const size_t len = DecodeUtf8At(bytes, i, c)) {
      o = PutUtf16(o, c);
      i += len;
    } else {
      // Only this byte is escaped: the next one may begin a valid sequence.
      *o++ = static_cast<char16_t>(0xDC00 + static_cast<uint8_t>(bytes[i]));
      ++i;
    }
  }
  out.resize(static_cast<size_t>(o - begin));
  return out;
}

bool ToNameBytes(std::u16string_view text, std::string& bytes) {
  std::string out;
  ResizeForUtf8(out, text);
  char* const begin = out.data();
  char* o = begin;
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == 0)
      return false;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsByteEscape(static_cast<char16_t>(c))) {
      *o++ = static_cast<char>(c - 0xDC00);
      escaped = true;
      continue;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    o = PutUtf8(o, c);
  }
  out.resize(static_cast<size_t>(o - begin));
  if (escaped && FromNameBytes(out) != text)
    return false;
  bytes = std::move(out);
  return true;
}

std::u16string FormatMessage(std::u16string_view format,
                             std::initializer_list<std::u16string_view> args) {
  std::u16string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's' && next != args.end()) {
      out += *next++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace quillora
