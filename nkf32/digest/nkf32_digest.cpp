// Prints, for a fixed set of texts, a digest of every answer the component's C interface gives:
// each conversion under every option string, and the three text functions. Two builds of the
// component (on Linux and on Windows) that print the same lines answer the same. Only the
// interface is used, so it runs against the built library itself.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "nkf32.h"

namespace {

// FNV-1a, 64 bits: enough to tell two outputs apart, and the same on every machine.
std::uint64_t Hash(const std::string& bytes, std::uint64_t h = 0xCBF29CE484222325u) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3u;
  }
  return h;
}

struct Text {
  std::string name;
  std::string bytes;
};

// One byte of any integer type: the digest builds its texts from code points and bytes alike.
template <typename Integer>
std::string Byte(Integer b) {
  return std::string(1, static_cast<char>(b));
}

// The same pseudo-random bytes on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 16);
  }

 private:
  std::uint64_t state_;
};

std::vector<Text> Texts() {
  std::vector<Text> texts;
  // Every two-byte code of each Shift_JIS lead byte, with line ends between them; the
  // half-width katakana; every EUC-JP pair of each first byte, and the three-byte set.
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0)
      continue;
    std::string t;
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      t += Byte(lead) + Byte(trail) + (trail % 16 == 0 ? "\r\n" : "");
    texts.push_back({"sjis-" + std::to_string(lead), t});
  }
  std::string kana;
  for (int b = 0xA1; b <= 0xDF; ++b)
    kana += Byte(b);
  texts.push_back({"kana", kana + "\n" + kana});
  for (int first = 0xA1; first <= 0xFE; ++first) {
    std::string t;
    std::string t3;
    for (int second = 0xA1; second <= 0xFE; ++second) {
      t += Byte(first) + Byte(second);
      // Appended apart, not "\x8F" + Byte(...): GCC 12 at -O3 reports a false -Wrestrict there.
      t3 += '\x8F';
      t3 += Byte(first) + Byte(second);
    }
    texts.push_back({"euc-" + std::to_string(first), t + "\n\x8E\xB1\x8E\xDF"});
    texts.push_back({"euc3-" + std::to_string(first), t3});
  }
  // Every UTF-8 character of the two- and three-byte ranges, a block at a time.
  for (std::uint32_t block = 0x80; block < 0x10000; block += 0x800) {
    std::string t;
    for (std::uint32_t c = block; c < block + 0x800; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF)
        continue;
      if (c < 0x800) {
        t += Byte(0xC0 | (c >> 6)) + Byte(0x80 | (c & 0x3F));
      } else {
        t += Byte(0xE0 | (c >> 12)) + Byte(0x80 | ((c >> 6) & 0x3F)) + Byte(0x80 | (c & 0x3F));
      }
    }
    texts.push_back({"utf8-" + std::to_string(block), t});
  }
  texts.push_back({"jis", "a\x1B$B$\"$$\x1B(Bb\x1B(I12\x1B(B\r\n\x1B$(D0!\x1B(Bc\x0E\x31\x0F"});
  texts.push_back({"bom", "\xEF\xBB\xBF\xE3\x81\x82"});
  texts.push_back({"utf16", std::string("\xFF\xFE\x42\x30\x0A\x00", 6)});
  texts.push_back({"empty", ""});
  texts.push_back({"zeros", std::string("a\0\x82\xA0\0b", 6)});
  // Random bytes, and random bytes above 0x7F only, of many lengths.
  Random random(20261213);
  for (int i = 0; i < 300; ++i) {
    std::string t;
    const std::uint32_t length = random.Next() % 700;
    for (std::uint32_t k = 0; k < length; ++k) {
      const std::uint32_t b = random.Next() & 0xFF;
      t += Byte(static_cast<int>(i % 2 == 0 ? b : (b | 0x80)));
    }
    texts.push_back({"random-" + std::to_string(i), t});
  }
  return texts;
}

std::string Convert(const std::string& in) {
  std::size_t needed = 0;
  NkfConvertBounded(nullptr, 0, &needed, in.data(), in.size());
  std::string out(needed, '\0');
  std::size_t written = 0;
  const int result = NkfConvertBounded(out.data(), out.size(), &written, in.data(), in.size());
  out.resize(written);
  return std::to_string(result) + ":" + out;
}

}  // namespace

int main() {
  std::printf("%s\n", GetNkfVersion());
  const char* const inputs[] = {"", "S", "J", "E", "W"};
  const char* const outputs[] = {"s", "j", "e", "w"};
  for (const Text& text : Texts()) {
    for (const char* in : inputs) {
      for (const char* out : outputs) {
        const std::string options = std::string(in) + out;
        if (SetNkfOption(options.c_str()) != 0)
          return 1;
        const std::string converted = Convert(text.bytes);
        std::printf("%s %s %zu %016" PRIx64 "\n", text.name.c_str(), options.c_str(),
                    converted.size(), Hash(converted));
      }
    }
    // The text functions take zero-terminated Shift_JIS.
    const std::string z = text.bytes.substr(0, text.bytes.find('\0'));
    std::string hankaku = z;
    ToHankaku(hankaku.data());
    std::vector<char> buffer(z.size() * 8 + 64);
    const int zenkaku = ToZenkakuKana(buffer.data(), buffer.size(), z.c_str());
    const std::string zenkakuText =
        zenkaku >= 0 ? std::string(buffer.data(), static_cast<std::size_t>(zenkaku)) : "";
    const int subject = EncodeSubject(buffer.data(), buffer.size(), z.c_str());
    const std::string subjectText =
        subject >= 0 ? std::string(buffer.data(), static_cast<std::size_t>(subject)) : "";
    std::printf("%s text %016" PRIx64 " %d %016" PRIx64 " %d %016" PRIx64 "\n", text.name.c_str(),
                Hash(hankaku.c_str()), zenkaku, Hash(zenkakuText), subject, Hash(subjectText));
  }
  return 0;
}
