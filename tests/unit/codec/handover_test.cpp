// The engine's vector paths against its portable loops. The ASCII copy hands over to the
// decoders when it meets a byte it does not copy, and the vector paths do so from the middle of
// a 16-, 32-, 64- or 128-byte block: every length of ASCII before such a byte, and every length
// class after it, must convert exactly as the portable loops convert it, in every code, with
// room for any output and with exactly the room needed. The copies of the engine with fewer
// paths (nkf32/variants) are compiled from the same sources.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"
#include "simd.h"
#include "support.h"
#include "variant.h"

namespace codec_test {
namespace {

using namespace std::string_literals;
using ConvertFn = std::size_t (*)(int, int, const unsigned char*, std::size_t, unsigned char*,
                                  std::size_t);

std::size_t ConvertShipped(int input, int output, const unsigned char* in, std::size_t n,
                           unsigned char* out, std::size_t capacity) {
  nkf::Options options;
  if (input >= 0) {
    options.input = static_cast<nkf::Code>(input);
  }
  options.output = static_cast<nkf::Code>(output);
  return nkf::Convert(options, in, n, out, capacity);
}

std::string ConvertBy(ConvertFn convert, int input, int output, std::string_view in,
                      std::size_t capacity) {
  std::vector<unsigned char> out(capacity + kGuardSize, kGuard);
  const std::size_t n = convert(input, output, reinterpret_cast<const unsigned char*>(in.data()),
                                in.size(), out.data(), capacity);
  for (std::size_t i = capacity; i < out.size(); ++i) {
    EXPECT_EQ(out[i], kGuard) << "written past the room at " << i;
  }
  std::string result(reinterpret_cast<const char*>(out.data()), std::min(n, capacity));
  // Appended apart, not "|" + std::to_string(n): GCC 12 at -O3 reports a false -Wrestrict there.
  result += '|';
  result += std::to_string(n);
  return result;
}

// ASCII that is no shift byte, with the controls text uses and some that the ISO-2022-JP copy
// must look at twice (0x10, 0x1A lie between SO and ESC).
std::string Ascii(std::size_t n) {
  static const std::string kText =
      "The quick brown fox\tjumps over the lazy dog.\r\n0123456789 "
      "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"
      "\x10 ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz\x1A\x7F\x01\n";
  std::string s;
  while (s.size() < n) {
    s += kText;
  }
  return s.substr(0, n);
}

// Each kind of byte that ends an ASCII run, alone and as the start of a character.
const std::string kBreaks[] = {
    "\x80",         "\x82",        "\x8E",     "\x8F",         "\xA4",     "\xB1",
    "\xC3",         "\xE3",        "\xF0",     "\xFF",         "\x1B",     "\x0E",
    "\x0F",         "\x82\xA0",    "\xA4\xA2", "\xE3\x81\x82", "\x8E\xB1", "\x1B$B\x24\x22\x1B(B",
    "\x0E\x31\x0F", "\xEF\xBB\xBF"};
constexpr std::size_t kAfter[] = {0, 31, 33, 64, 65, 129};

constexpr int kInputs[] = {-1, static_cast<int>(nkf::Code::kShiftJis),
                           static_cast<int>(nkf::Code::kJis), static_cast<int>(nkf::Code::kEucJp),
                           static_cast<int>(nkf::Code::kUtf8)};
constexpr int kOutputs[] = {static_cast<int>(nkf::Code::kShiftJis),
                            static_cast<int>(nkf::Code::kJis), static_cast<int>(nkf::Code::kEucJp),
                            static_cast<int>(nkf::Code::kUtf8)};

TEST(Handover, CopiesHaveTheVectorPathsTheyClaim) {
  EXPECT_EQ(nkf_portable::ActiveSimdPaths(), nkf::kSimdNone);
  EXPECT_EQ(nkf_sse2::ActiveSimdPaths() & nkf::kSimdAvx2, 0u);
#if defined(NKF_PORTABLE)
  EXPECT_EQ(nkf::ActiveSimdPaths(), nkf::kSimdNone);
#elif defined(NKF_NO_AVX2)
  EXPECT_EQ(nkf::ActiveSimdPaths() & nkf::kSimdAvx2, 0u);
#endif
  const unsigned shipped = nkf::ActiveSimdPaths();
  std::printf("engine under test: SSE2 %s, AVX2 %s\n", shipped & nkf::kSimdSse2 ? "on" : "off",
              shipped & nkf::kSimdAvx2 ? "on" : "off");
}

// The same conversions as the portable loops, for ASCII runs of 0-300 bytes before each break
// and runs of each length class after it. One test a kind of break, so that they run side by
// side.
class HandoverAt : public testing::TestWithParam<std::string> {};

TEST_P(HandoverAt, VectorPathsConvertAsThePortableLoops) {
  const std::string& brk = GetParam();
  const ConvertFn fast[] = {ConvertShipped, nkf_sse2::VariantConvert};
  for (std::size_t before = 0; before <= 300; ++before) {
    for (const std::size_t after : kAfter) {
      const std::string in = Ascii(before) + brk + Ascii(after);
      for (const int input : kInputs) {
        for (const int output : kOutputs) {
          const std::size_t room = nkf::MaxOutput(in.size());
          const std::string whole =
              ConvertBy(nkf_portable::VariantConvert, input, output, in, room);
          const std::size_t need = std::stoul(whole.substr(whole.rfind('|') + 1));
          for (const std::size_t capacity : {room, need}) {
            const std::string expected = capacity == room ? whole
                                                          : ConvertBy(nkf_portable::VariantConvert,
                                                                      input, output, in, capacity);
            for (const ConvertFn convert : fast) {
              ASSERT_EQ(ConvertBy(convert, input, output, in, capacity), expected)
                  << "input " << input << ", output " << output << ", " << before
                  << " ASCII bytes, " << Hex(brk) << ", " << after << " more, capacity " << capacity
                  << (convert == ConvertShipped ? ", shipped" : ", SSE2 alone");
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachBreak, HandoverAt, testing::ValuesIn(kBreaks),
                         [](const testing::TestParamInfo<std::string>& brk) {
                           std::string name = "at";
                           for (const char c : brk.param) {
                             static const char kDigits[] = "0123456789ABCDEF";
                             const auto b = static_cast<unsigned char>(c);
                             name += kDigits[b >> 4];
                             name += kDigits[b & 15];
                           }
                           return name;
                         });

// Detection skips ASCII with the widest vectors too; it must choose as the portable loop does.
TEST(Handover, VectorPathsDetectAsThePortableLoops) {
  for (std::size_t before = 0; before <= 300; ++before) {
    for (const std::string& brk : kBreaks) {
      for (const std::size_t after : kAfter) {
        const std::string in = Ascii(before) + brk + Ascii(after);
        const auto* p = reinterpret_cast<const unsigned char*>(in.data());
        const int expected = nkf_portable::VariantDetect(p, in.size());
        ASSERT_EQ(static_cast<int>(nkf::DetectCode(p, in.size())), expected) << Hex(in);
        ASSERT_EQ(nkf_sse2::VariantDetect(p, in.size()), expected) << Hex(in);
      }
    }
  }
}

// Shift_JIS and EUC-JP that mix two-byte characters with ASCII words go to UTF-8 64 bytes at a
// time with vectors, in the shipped engine and in the copy with SSE2 alone: random texts of
// every kind of character, of bytes without one and of ASCII runs around the 16 bytes a block
// copies at once, converted with room to spare, with exactly the room needed and with less.
TEST(Handover, MixedBlocksConvertAsThePortableLoops) {
  struct Code {
    nkf::Code code;
    std::vector<std::string> characters;
    std::vector<std::string> faults;  // bytes without a character, each in its way
  };
  const Code codes[] = {
      {nkf::Code::kShiftJis,
       {"\x82\xA0", "\x88\x9F", "\x83\x9F", "\x87\x40", "\xFA\x40", "\x81\x40", "\xB1", "\xDF"},
       {"\x80", "\xA0", "\xFD", "\x88 ", "\x88\x0A", "\x85\x9F", "\x81\xFF"}},
      {nkf::Code::kEucJp,
       {"\xA4\xA2", "\xB0\xA1", "\xA1\xDF", "\xAD\xA1", "\x8E\xB1", "\x8E\xDF"},
       {"\x8F\xF3\xF3", "\x80", "\xFF", "\xA4 ", "\x8E\xE0", "\xA9\xA1", "\xA4\xFF"}},
  };
  const ConvertFn fast[] = {ConvertShipped, nkf_sse2::VariantConvert};
  std::mt19937 random(20261213);
  for (const Code& code : codes) {
    for (int text = 0; text < 300; ++text) {
      // Texts whose ASCII runs all fit a block's copy, and without faults, go from block to
      // block without a stop.
      const std::size_t longest = text % 3 == 0 ? 24 : text % 3 == 1 ? 16 : 6;
      const bool faults = text % 2 == 0;
      std::string in;
      while (in.size() < 700) {
        const auto kind = random() % 12;
        if (kind < 4) {
          in += Ascii(std::uniform_int_distribution<std::size_t>(1, longest)(random));
        } else if (kind == 4 && faults) {
          in += code.faults[random() % code.faults.size()];
        } else {
          in += code.characters[random() % code.characters.size()];
        }
      }
      in.resize(std::uniform_int_distribution<std::size_t>(64, in.size())(random));
      for (const int input : {-1, static_cast<int>(code.code)}) {
        const int output = static_cast<int>(nkf::Code::kUtf8);
        const std::size_t room = nkf::MaxOutput(in.size());
        const std::string whole = ConvertBy(nkf_portable::VariantConvert, input, output, in, room);
        const std::size_t need = std::stoul(whole.substr(whole.rfind('|') + 1));
        for (const std::size_t capacity : {room, need, need / 2}) {
          const std::string expected =
              ConvertBy(nkf_portable::VariantConvert, input, output, in, capacity);
          for (const ConvertFn convert : fast) {
            ASSERT_EQ(ConvertBy(convert, input, output, in, capacity), expected)
                << "input " << input << ", capacity " << capacity << ", " << Hex(in)
                << (convert == ConvertShipped ? ", shipped" : ", SSE2 alone");
          }
        }
      }
    }
  }
}

TEST(Handover, Avx2PathRunsHere) {
  if ((nkf::ActiveSimdPaths() & nkf::kSimdAvx2) == 0) {
    GTEST_SKIP() << "this engine runs no AVX2 path here";
  }
  // Long enough to reach the 64-byte blocks of ISO-2022-JP and the 128-byte steps of detection.
  const std::string in = Ascii(1000) + "\x82\xA0" + Ascii(1000);
  for (const int output : kOutputs) {
    const std::size_t room = nkf::MaxOutput(in.size());
    EXPECT_EQ(ConvertBy(ConvertShipped, -1, output, in, room),
              ConvertBy(nkf_portable::VariantConvert, -1, output, in, room));
  }
}

}  // namespace
}  // namespace codec_test
