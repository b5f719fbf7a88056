// Fuzzes the component's three text functions through its C interface, every buffer sized
// exactly so that the address sanitizer sees a byte written past it. The input's first byte
// picks the function; the rest, up to its first zero byte, is the Shift_JIS text. Checked:
//   - ToHankaku works in place and never lengthens the text;
//   - ToZenkakuKana and EncodeSubject fill a buffer of exactly their length plus the zero,
//     refuse one byte less without writing past it, and refuse a missing buffer;
//   - for text that is valid code page 932 as Windows writes it (it comes back unchanged from
//     UTF-8): ToZenkakuKana leaves no half-width katakana, ToHankaku after ToZenkakuKana gives
//     back what ToHankaku gave, and EncodeSubject's encoded words, each at most 75 characters,
//     decode to ISO-2022-JP text that converts back to the subject.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "nkf32.h"

namespace {

[[noreturn]] void Fail(const char* what, std::size_t detail = 0) {
  std::fprintf(stderr, "fuzz_text: %s (%zu)\n", what, detail);
  std::abort();
}

std::unique_ptr<char[]> Exact(std::size_t n) {
  return std::unique_ptr<char[]>(new char[n]);
}

std::string Convert(const char* options, std::string_view in) {
  if (SetNkfOption(options) != 0) {
    Fail("SetNkfOption refused a valid option string");
  }
  std::size_t need = 0;
  NkfConvertBounded(nullptr, 0, &need, in.data(), in.size());
  std::string out(need, '\0');
  if (NkfConvertBounded(out.data(), out.size(), &need, in.data(), in.size()) != 0) {
    Fail("the reported need did not suffice", need);
  }
  return out;
}

// Valid code page 932 in the form Windows writes, and without the bytes that ISO-2022-JP reads
// as shifts.
bool Canonical(std::string_view sjis) {
  for (const char c : sjis) {
    if (c == '\x1B' || c == '\x0E' || c == '\x0F') {
      return false;
    }
  }
  const std::string utf8 = Convert("Sw", sjis);
  return utf8.find("\xEF\xBF\xBD") == std::string::npos && Convert("Ws", utf8) == sjis;
}

bool HasHalfWidthKana(std::string_view sjis) {
  const std::string utf8 = Convert("Sw", sjis);
  // U+FF61-U+FF9F: EF BD A1-BF, EF BE 80-9F.
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
    const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
    if (utf8[i] == '\xEF' && ((b1 == 0xBD && b2 >= 0xA1) || (b1 == 0xBE && b2 <= 0x9F))) {
      return true;
    }
  }
  return false;
}

// Calls one of the two functions that fill a caller's buffer, with exactly the room its result
// needs and with one byte less.
using FillFn = int (*)(char*, size_t, const char*);

std::string Fill(FillFn fill, const char* in) {
  // No function of these makes more than 75/45 * 8 bytes of a byte, and a handful more.
  const std::size_t in_len = std::strlen(in);
  const std::size_t roomy_size = 16 * in_len + 128;
  auto roomy = Exact(roomy_size);
  const int n = fill(roomy.get(), roomy_size, in);
  if (n < 0 || static_cast<std::size_t>(n) >= roomy_size ||
      roomy[static_cast<std::size_t>(n)] != '\0' ||
      std::strlen(roomy.get()) != static_cast<std::size_t>(n)) {
    Fail("a roomy buffer did not hold the result and its zero", static_cast<std::size_t>(n));
  }
  const std::string result(roomy.get(), static_cast<std::size_t>(n));
  auto exact = Exact(result.size() + 1);
  if (fill(exact.get(), result.size() + 1, in) != n || result != exact.get()) {
    Fail("a buffer of exactly the result and its zero gave another result", result.size());
  }
  auto short_by_one = Exact(result.size());
  if (fill(short_by_one.get(), result.size(), in) != -1) {
    Fail("a buffer without room for the zero was not refused", result.size());
  }
  if (fill(nullptr, 0, in) != -1 || fill(nullptr, result.size() + 1, in) != -1) {
    Fail("a missing buffer was not refused");
  }
  return result;
}

std::string DecodeBase64(std::string_view text) {
  static const std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0, n = 0;
  for (const char c : text) {
    if (c == '=') {
      break;
    }
    const std::size_t digit = kDigits.find(c);
    if (digit == std::string_view::npos) {
      Fail("not a Base64 digit in an encoded word", static_cast<unsigned char>(c));
    }
    bits = bits << 6 | static_cast<unsigned>(digit);
    n += 6;
    if (n >= 8) {
      n -= 8;
      out += static_cast<char>((bits >> n) & 0xFF);
    }
  }
  return out;
}

// The ISO-2022-JP bytes of a subject's encoded words, each checked on the way.
std::string DecodeSubject(std::string_view encoded) {
  constexpr std::string_view kStart = "=?ISO-2022-JP?B?", kEnd = "?=", kJoin = "\r\n ";
  std::string jis;
  for (std::size_t at = 0; at <= encoded.size();) {
    std::size_t end = encoded.find(kJoin, at);
    if (end == std::string_view::npos) {
      end = encoded.size();
    }
    const std::string_view word = encoded.substr(at, end - at);
    if (word.size() > 75 || !word.starts_with(kStart) || !word.ends_with(kEnd) ||
        word.size() < kStart.size() + kEnd.size()) {
      Fail("an encoded word is malformed or longer than 75 characters", word.size());
    }
    jis += DecodeBase64(word.substr(kStart.size(), word.size() - kStart.size() - kEnd.size()));
    at = end + kJoin.size();
  }
  return jis;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view sjis = rest.substr(0, std::min(rest.find('\0'), rest.size()));
  auto text = Exact(sjis.size() + 1);
  std::memcpy(text.get(), sjis.data(), sjis.size());
  text[sjis.size()] = '\0';

  switch (data[0] % 3) {
    case 0: {
      ToHankaku(text.get());
      const std::string half(text.get());
      if (half.size() > sjis.size()) {
        Fail("ToHankaku lengthened the text", half.size());
      }
      if (Canonical(sjis)) {
        const std::string full = Fill(ToZenkakuKana, half.c_str());
        auto again = Exact(full.size() + 1);
        std::memcpy(again.get(), full.c_str(), full.size() + 1);
        ToHankaku(again.get());
        if (half != again.get()) {
          Fail("ToHankaku after ToZenkakuKana did not give back ToHankaku's text", half.size());
        }
      }
      break;
    }
    case 1: {
      const std::string full = Fill(ToZenkakuKana, text.get());
      if (Canonical(sjis) && HasHalfWidthKana(full)) {
        Fail("ToZenkakuKana left a half-width katakana", full.size());
      }
      break;
    }
    default: {
      const std::string encoded = Fill(EncodeSubject, text.get());
      bool ascii = true;
      for (const char c : sjis) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      }
      if (ascii) {
        if (encoded != sjis) {
          Fail("an ASCII subject was changed", encoded.size());
        }
      } else if (Canonical(sjis) && Convert("Js", DecodeSubject(encoded)) != sjis) {
        Fail("the encoded words do not decode to the subject", encoded.size());
      }
      break;
    }
  }
  return 0;
}
