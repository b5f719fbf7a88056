// Fuzzes round trips: valid code page 932 text, as Windows writes it, converted into each of
// JIS, EUC-JP and UTF-8, from there into each of them again, and back to Shift_JIS, must come
// back byte for byte. The text is built from the input: a byte below 0x80 is that ASCII
// character (ESC, SO and SI, which ISO-2022-JP output writes as GETA MARKs, are left out); a
// byte above it and the next one pick a character of code page 932 from the list of those that
// glibc's iconv writes back as they were, built once, independently of the component's tables.

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nkf32.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view via) {
  std::fprintf(stderr, "fuzz_roundtrip: %s (through %.*s)\n", what, static_cast<int>(via.size()),
               via.data());
  std::abort();
}

bool Iconv(iconv_t cd, std::string_view in, std::string& out) {
  out.assign(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
      src_left != 0) {
    return false;
  }
  out.resize(out.size() - dst_left);
  return true;
}

// Every character of code page 932 that glibc reads and writes back to the same bytes: the
// half-width katakana and the two-byte codes that are no duplicate of an earlier code.
std::vector<std::string> CanonicalCharacters() {
  std::vector<std::string> chars;
  iconv_t to_utf8 = iconv_open("UTF-8", "CP932");
  iconv_t from_utf8 = iconv_open("CP932", "UTF-8");
  if (to_utf8 == reinterpret_cast<iconv_t>(-1) || from_utf8 == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "fuzz_roundtrip: iconv lacks CP932\n");
    std::abort();
  }
  std::string utf8, back;
  const auto keep = [&](const std::string& code) {
    if (Iconv(to_utf8, code, utf8) && Iconv(from_utf8, utf8, back) && back == code) {
      chars.push_back(code);
    }
  };
  for (int b = 0xA1; b <= 0xDF; ++b) {
    keep(std::string(1, static_cast<char>(b)));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) {
      continue;
    }
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail != 0x7F) {
        keep(std::string{static_cast<char>(lead), static_cast<char>(trail)});
      }
    }
  }
  iconv_close(to_utf8);
  iconv_close(from_utf8);
  return chars;
}

std::string Convert(const char* options, const std::string& in) {
  if (SetNkfOption(options) != 0) {
    Fail("SetNkfOption refused a valid option string", options);
  }
  auto exact = std::make_unique<char[]>(in.size());
  std::memcpy(exact.get(), in.data(), in.size());
  std::size_t need = 0;
  NkfConvertBounded(nullptr, 0, &need, exact.get(), in.size());
  auto out = std::make_unique<char[]>(need);
  if (NkfConvertBounded(out.get(), need, &need, exact.get(), in.size()) != 0) {
    Fail("the reported need did not suffice", options);
  }
  return std::string(out.get(), need);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::string> kChars = CanonicalCharacters();
  std::string sjis;
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned b = data[i];
    if (b < 0x80) {
      if (b != 0x1B && b != 0x0E && b != 0x0F) {
        sjis += static_cast<char>(b);
      }
    } else if (i + 1 < size) {
      sjis += kChars[((b & 0x7F) << 8 | data[++i]) % kChars.size()];
    }
  }

  static constexpr const char* kThere[] = {"Sj", "Se", "Sw"};
  static constexpr const char* kAcross[3][3] = {
      {"Jj", "Je", "Jw"}, {"Ej", "Ee", "Ew"}, {"Wj", "We", "Ww"}};
  static constexpr const char* kBack[] = {"Js", "Es", "Ws"};
  for (int x = 0; x < 3; ++x) {
    const std::string there = Convert(kThere[x], sjis);
    if (Convert(kBack[x], there) != sjis) {
      Fail("the text did not come back", kThere[x]);
    }
    for (int y = 0; y < 3; ++y) {
      const std::string across = Convert(kAcross[x][y], there);
      if (Convert(kBack[y], across) != sjis) {
        Fail("the text did not come back", kAcross[x][y]);
      }
    }
  }
  return 0;
}
