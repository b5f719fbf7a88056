#include "platform/DisplayName.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/Text.h"

namespace quillora {
namespace {

bool IsRunBreak(char16_t c) {
  return c < 0x20 || c == u' ' || c == u'"' || c == u'/' || c == 0x7F || c == 0x3000;
}

void AppendByteMark(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789ABCDEF";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

// One reading of a run's bytes and what speaks against it.
struct Reading {
  std::u16string text;
  int undecodable = 0;  // bytes shown as "\xNN"
  int unlikely = 0;     // characters a real name seldom holds
};

// Half-width katakana, the private use area, the compatibility ideographs and the planes from
// U+30000 up (nearly all unassigned or private) are rare in names, but they are what the bytes
// of another code turn into most often.
int CountUnlikely(std::u16string_view text) {
  int n = 0;
  for (const char16_t c : text) {
    if ((c >= 0xFF61 && c <= 0xFF9F) || (c >= 0xE000 && c <= 0xF8FF) ||
        (c >= 0xF900 && c <= 0xFAFF) || c < 0x20 || (c >= 0x80 && c < 0xA0) ||
        (c >= 0xD880 && c <= 0xDBFF))
      ++n;
  }
  return n;
}

// The run as it is: valid UTF-8 decoded, each escaped byte marked.
Reading KeepUtf8(std::u16string_view run) {
  Reading r;
  std::string marks;
  for (const char16_t c : run) {
    if (IsByteEscape(c)) {
      marks.clear();
      AppendByteMark(marks, static_cast<unsigned char>(c - 0xDC00));
      r.text += FromUtf8(marks);
      ++r.undecodable;
    } else {
      r.text += c;
    }
  }
  r.unlikely = CountUnlikely(r.text);
  return r;
}

class Decoder {
 public:
  explicit Decoder(const char* code) : cd_(::iconv_open("UTF-8", code)) {}
  ~Decoder() {
    if (cd_ != reinterpret_cast<iconv_t>(-1))
      ::iconv_close(cd_);
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // The bytes decoded, each byte that starts no valid character marked; false when the system
  // has no such code.
  bool Read(const std::string& bytes, Reading& r) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      return false;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    std::vector<char> in(bytes.begin(), bytes.end());
    char* next = in.data();
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* to = buffer;
      size_t room = sizeof buffer;
      const size_t result = ::iconv(cd_, &next, &left, &to, &room);
      out.append(buffer, static_cast<size_t>(to - buffer));
      if (result != static_cast<size_t>(-1) || errno == E2BIG)
        continue;
      // EILSEQ or a character cut short at the end: this byte is shown as it is and reading
      // starts afresh at the next.
      AppendByteMark(out, static_cast<unsigned char>(*next));
      ++r.undecodable;
      ++next;
      --left;
      ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    r.text = FromUtf8(out);
    r.unlikely = CountUnlikely(r.text);
    return true;
  }

 private:
  iconv_t cd_;
};

std::u16string DecodeRun(std::u16string_view run) {
  // The run's bytes: escaped bytes as themselves, the text between them as UTF-8.
  std::string bytes;
  size_t start = 0;
  for (size_t i = 0; i <= run.size(); ++i) {
    if (i == run.size() || IsByteEscape(run[i])) {
      bytes += ToUtf8(run.substr(start, i - start));
      if (i < run.size())
        bytes += static_cast<char>(run[i] - 0xDC00);
      start = i + 1;
    }
  }
  std::vector<Reading> readings{KeepUtf8(run)};
  // Code page 932 before EUC-JP on a tie: most such names come from Windows archives.
  static thread_local Decoder cp932("CP932");
  static thread_local Decoder eucjp("EUC-JP-MS");
  for (Decoder* decoder : {&cp932, &eucjp}) {
    Reading r;
    if (decoder->Read(bytes, r))
      readings.push_back(std::move(r));
  }
  const auto best =
      std::min_element(readings.begin(), readings.end(), [](const auto& a, const auto& b) {
        return std::tie(a.undecodable, a.unlikely) < std::tie(b.undecodable, b.unlikely);
      });
  return best->text;
}

}  // namespace

std::u16string DisplayText(std::u16string_view text) {
  if (std::none_of(text.begin(), text.end(), IsByteEscape))
    return std::u16string(text);
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    if (IsRunBreak(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsRunBreak(text[end]))
      ++end;
    const std::u16string_view run = text.substr(i, end - i);
    if (std::any_of(run.begin(), run.end(), IsByteEscape))
      out += DecodeRun(run);
    else
      out += run;
    i = end;
  }
  return out;
}

}  // namespace quillora
