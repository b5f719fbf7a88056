// The C interface beyond single conversions: the option state, the zero-terminated call and its
// buffer bound, capacities in the middle of long output, the text helpers; and UTF-16 input,
// which only detection reaches.
#include <cctype>
#include <random>

#include "convert.h"
#include "support.h"
#include "text.h"

namespace codec_test {
namespace {

using namespace std::string_literals;

// Converts with whatever state the last accepted SetNkfOption left, and expects success. The whole
// vector, guard bytes included, is passed as the capacity. Only the reported `written` bytes are
// returned.
std::string ConvertWithCurrentOptions(std::string_view in) {
  std::vector<char> out(8 * in.size() + 1 + kGuardSize, '\x55');
  std::size_t written = 0;
  EXPECT_EQ(NkfConvertBounded(out.data(), out.size(), &written, in.data(), in.size()), 0);
  return std::string(out.data(), written);
}

TEST(Options, EachCallReplacesTheWholeState) {
  // EUC-JP text that reads differently as Shift_JIS.
  const std::string euc = "\xA4\xA2\xA4\xA4\xA4\xA6";
  const auto* bytes = reinterpret_cast<const unsigned char*>(euc.data());
  nkf::Options detected;
  // The expectation for calls without an input letter comes from DetectCode on the same bytes, not
  // from a fixed string, so it holds whatever code the detector names.
  detected.input = nkf::DetectCode(bytes, euc.size());
  detected.output = nkf::Code::kUtf8;

  ASSERT_EQ(SetNkfOption("Ew"), 0);
  // Under "Ew", each two-byte EUC-JP hiragana becomes a three-byte UTF-8 one: six bytes in, nine
  // out.
  EXPECT_EQ(ConvertWithCurrentOptions(euc), "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86");
  ASSERT_EQ(SetNkfOption("w"), 0);  // no input letter: detected, not the "E" of before
  EXPECT_EQ(ConvertWithCurrentOptions(euc), nkf::Convert(detected, euc));
  ASSERT_EQ(SetNkfOption("E"), 0);  // no output letter: Shift_JIS, not the "w" of before
  EXPECT_EQ(ConvertWithCurrentOptions(euc), "\x82\xA0\x82\xA2\x82\xA4");
  ASSERT_EQ(SetNkfOption(""), 0);
  // With an empty option string the input is detected and the output falls back to Shift_JIS, so
  // the expectation's output is switched to match.
  detected.output = nkf::Code::kShiftJis;
  EXPECT_EQ(ConvertWithCurrentOptions(euc), nkf::Convert(detected, euc));
}

TEST(Options, UnknownLettersAreRefusedAndChangeNothing) {
  ASSERT_EQ(SetNkfOption("Ew"), 0);
  // One bad character anywhere refuses the whole string. This covers leading and trailing spaces,
  // a dash, and a valid pair followed by an unknown letter.
  for (const char* bad : {"x", "Sx", "-w", " w", "w ", "Z", "sj8"}) {
    EXPECT_EQ(SetNkfOption(bad), -1) << bad;
  }
  EXPECT_EQ(SetNkfOption(nullptr), -1);
  // The refusals above left the earlier "Ew" in force: EUC-JP A4 A2 still comes out as UTF-8 E3 81
  // 82.
  EXPECT_EQ(ConvertWithCurrentOptions("\xA4\xA2"), "\xE3\x81\x82");
}

TEST(Options, ParseEveryLetter) {
  using nkf::Code;
  // Unwraps the parse result, so each line below only compares accepted strings.
  const auto parse = [](const char* s) { return nkf::ParseOptions(s).value(); };
  EXPECT_EQ(parse("Sj"), (nkf::Options{Code::kShiftJis, Code::kJis}));
  EXPECT_EQ(parse("Je"), (nkf::Options{Code::kJis, Code::kEucJp}));
  EXPECT_EQ(parse("Ew"), (nkf::Options{Code::kEucJp, Code::kUtf8}));
  EXPECT_EQ(parse("Ws"), (nkf::Options{Code::kUtf8, Code::kShiftJis}));
  // A missing input letter leaves the input empty (detection); a missing output letter gives
  // Shift_JIS.
  EXPECT_EQ(parse("e"), (nkf::Options{std::nullopt, Code::kEucJp}));
  EXPECT_EQ(parse(""), (nkf::Options{std::nullopt, Code::kShiftJis}));
  EXPECT_EQ(parse("SEw"), (nkf::Options{Code::kEucJp, Code::kUtf8}));  // the later letter wins
}

// NkfConvert's buffer is 8 * strlen(in) + 1 bytes; the largest growth is ISO-2022-JP output of
// an invalid byte or a katakana between ASCII.
TEST(NkfConvert, NeverWritesPastEightTimesTheInput) {
  // Every single byte except zero, which would end the C string that NkfConvert reads.
  std::vector<std::string> inputs;
  for (int b = 1; b < 256; ++b) {
    inputs.push_back(std::string(1, static_cast<char>(b)));
  }
  // Each unit is repeated 100 times. The prefixes of 1, 2, 3 and 100 repetitions are kept, so each
  // pattern is tried both short and long.
  for (const std::string unit : {"\x80"
                                 "a",
                                 "\xB1"
                                 "a",
                                 "\x80\xB1",
                                 "\x8E\xB1"
                                 "a",
                                 "\xFF"
                                 "\n",
                                 "\xEE\x8E\xAC"
                                 "a",
                                 "\x8F\xF5\xA1"
                                 "a"}) {
    std::string s;
    for (int i = 0; i < 100; ++i) {
      s += unit;
      if (i < 3 || i == 99) {
        inputs.push_back(s);
      }
    }
  }
  // Remembers the input with the highest output-to-input ratio, so that the final check can print
  // it.
  std::size_t largest_ratio_case = 0;
  double largest = 0;
  for (const char* options : {"Sj", "Ej", "Wj", "Jj", "Sw", "Ew", "Jw", "Se", "Ws", "j"}) {
    ASSERT_EQ(SetNkfOption(options), 0);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string& in = inputs[i];
      const std::size_t capacity = 8 * in.size() + 1;
      std::vector<unsigned char> out(capacity + kGuardSize, kGuard);
      // NkfConvert takes no capacity. It writes a zero-terminated string, measured below with
      // strlen, and the guard bytes after 8 * n + 1 must stay kGuard.
      NkfConvert(reinterpret_cast<char*>(out.data()), in.c_str());
      for (std::size_t k = capacity; k < out.size(); ++k) {
        ASSERT_EQ(out[k], kGuard) << options << " " << Hex(in);
      }
      const std::size_t n = std::strlen(reinterpret_cast<const char*>(out.data()));
      ASSERT_LE(n, nkf::MaxOutput(in.size()));
      // For example, the single byte 0x80 under "Sj" gives ESC $ B, the two-byte GETA MARK and ESC
      // ( B. That is 8 bytes out of 1, a ratio of 8.0.
      const double ratio = static_cast<double>(n) / static_cast<double>(in.size());
      if (ratio > largest) {
        largest = ratio, largest_ratio_case = i;
      }
    }
  }
  // One byte can become eight: an invalid byte in JIS is ESC $ B, the GETA MARK, ESC ( B.
  EXPECT_EQ(largest, 8.0) << Hex(inputs[largest_ratio_case]);
}

TEST(NkfConvert, StopsAtTheFirstZeroByte) {
  ASSERT_EQ(SetNkfOption("Sw"), 0);
  char out[64];
  // The input ends at its zero byte, so "b" is never converted. "a" and Shift_JIS 82 A0 become "a"
  // E3 81 82.
  NkfConvert(out, "a\x82\xA0\0b");
  EXPECT_STREQ(out, "a\xE3\x81\x82");
  NkfConvert(out, "");
  EXPECT_STREQ(out, "");
}

TEST(NkfConvert, MissingTextsAreNoText) {
  ASSERT_EQ(SetNkfOption("Sw"), 0);
  char out[8] = "x";
  // out held "x" before; a null input still leaves a zero-terminated empty string.
  NkfConvert(out, nullptr);
  EXPECT_STREQ(out, "");
  NkfConvert(nullptr, "a");  // nowhere to write: nothing happens
  ToHankaku(nullptr);
  EXPECT_EQ(ToZenkakuKana(out, sizeof out, nullptr), -1);
  EXPECT_EQ(EncodeSubject(out, sizeof out, nullptr), -1);
}

TEST(NkfConvertBounded, RefusesMissingBuffers) {
  ASSERT_EQ(SetNkfOption("Sw"), 0);
  std::size_t written = 99;
  EXPECT_EQ(NkfConvertBounded(nullptr, 10, &written, "a", 1), -1);
  // A null buffer is accepted only with zero capacity. Empty input then succeeds and resets
  // `written` from 99 to 0.
  EXPECT_EQ(NkfConvertBounded(nullptr, 0, &written, nullptr, 0), 0);
  EXPECT_EQ(written, 0u);
}

// Long output fills the caller's buffer directly until it is nearly full and then through a
// small local one: every capacity on the way must hold the beginning of the same output.
TEST(NkfConvertBounded, EveryCapacityHoldsTheBeginningOfTheOutput) {
  // The fixed seed gives the same input of at least 9000 bytes on every run.
  std::mt19937 random(2);
  const std::string pieces[] = {"a",    "bc\r\n",   "\x82\xA0", "\xB1",
                                "\x80", "\xFB\xFC", "\x88\x9F", "0123456789abcdef0123"};
  std::string in;
  while (in.size() < 9000) {
    in += pieces[random() % std::size(pieces)];
  }
  for (const char* options : {"Sw", "Sj", "Se"}) {
    SCOPED_TRACE(options);
    // `whole` comes from the shared Convert helper, which also checks the probe, short, exact and
    // larger buffers for this input.
    const std::string whole = Convert(options, in);
    // Stepping by 61 up to one past the output size puts the cut at many different offsets inside
    // the output.
    for (std::size_t capacity = 0; capacity <= whole.size() + 1; capacity += 61) {
      std::vector<char> out(capacity + kGuardSize, '\x55');
      std::size_t written = 0;
      const int result = NkfConvertBounded(out.data(), capacity, &written, in.data(), in.size());
      // Success needs only whole.size() bytes; the bounded call needs no room for a terminator.
      ASSERT_EQ(result, capacity >= whole.size() ? 0 : -1) << capacity;
      // `written` reports the full output size even when the buffer was too short.
      ASSERT_EQ(written, whole.size());
      const std::size_t kept = std::min(capacity, whole.size());
      // Only the bytes that fit are compared, and they must be the start of the full output.
      ASSERT_EQ(std::string_view(out.data(), kept), std::string_view(whole).substr(0, kept));
      for (std::size_t k = capacity; k < out.size(); ++k) {
        ASSERT_EQ(out[k], '\x55') << capacity;
      }
    }
  }
}

TEST(Utf16, DecodesBothByteOrders) {
  using nkf::Code;
  struct Case {
    Code input;
    Code output;
    std::string in;
    std::string out;
  };
  // FF FE and FE FF are byte order marks. Into UTF-8 a mark becomes EF BB BF; into the other codes
  // it is dropped. D83D DE00 is the surrogate pair for U+1F600, which EUC-JP has no character for.
  // A lone surrogate or an odd trailing byte becomes EF BF BD, and the text after it is kept.
  const Case cases[] = {
      {Code::kUtf16Le, Code::kUtf8,
       "\xFF\xFE"
       "A\0\x42\x30"s,
       "\xEF\xBB\xBF"
       "A\xE3\x81\x82"},
      {Code::kUtf16Le, Code::kShiftJis,
       "\xFF\xFE"
       "A\0\x42\x30"s,
       "A\x82\xA0"},
      {Code::kUtf16Be, Code::kShiftJis, "\xFE\xFF\0A\x30\x42"s, "A\x82\xA0"},
      {Code::kUtf16Be, Code::kJis, "\xFE\xFF\x30\x42\0\n"s, "\x1B$B\x24\x22\x1B(B\n"},
      {Code::kUtf16Le, Code::kUtf8, "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},
      {Code::kUtf16Le, Code::kEucJp, "\x3D\xD8\x00\xDE"s, "\xA2\xAE"},
      {Code::kUtf16Le, Code::kUtf8,
       "\x3D\xD8"
       "A\0"s,
       "\xEF\xBF\xBD"
       "A"},
      {Code::kUtf16Le, Code::kUtf8,
       "\x00\xDC"
       "A\0"s,
       "\xEF\xBF\xBD"
       "A"},
      {Code::kUtf16Be, Code::kUtf8, "\0A\0"s, "A\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.in));
    EXPECT_EQ(Hex(nkf::Convert(nkf::Options{c.input, c.output}, c.in)), Hex(c.out));
  }
}

// Shift_JIS text for the helpers.
const std::string kFullAbc = "\x82\x60\x82\x61\x82\x62";  // ＡＢＣ
const std::string kIdeographicSpace = "\x81\x40";         // 　
const std::string kGaPaVu = "\x83\x4B\x83\x70\x83\x94";   // ガパヴ
const std::string kMaruA = "\x81\x42\x83\x41";            // 。ア
// The trail bytes fall in the half-width katakana range, so the helpers must step over two-byte
// characters whole.
const std::string kKanjiI = "\x8C\x8E\x82\xA2";           // 月い (trail bytes 0x8E, 0xA2)

TEST(ToHankaku, FullWidthAsciiAndKatakanaBecomeHalfWidth) {
  std::string text = kFullAbc + kIdeographicSpace + kGaPaVu + kMaruA + kKanjiI + "\x80z";
  // Converts in place. Each two-byte character becomes one or two bytes: ガ becomes ｶ followed by
  // the voiced mark DE. A kanji, a hiragana, the invalid 0x80 and ASCII pass through unchanged.
  ToHankaku(text.data());
  EXPECT_EQ(Hex(text.c_str()), Hex("ABC \xB6\xDE\xCA\xDF\xB3\xDE\xA1\xB1" + kKanjiI + "\x80z"));
  char empty[] = "";
  ToHankaku(empty);
  EXPECT_STREQ(empty, "");
}

TEST(ToZenkakuKana, HalfWidthKatakanaBecomeFullWidth) {
  // ｶﾞ ﾊﾟ ｳﾞ ｱﾞ ｡ﾞ, then a kanji and hiragana whose trail bytes look like half-width katakana.
  const std::string in = "\xB6\xDE\xCA\xDF\xB3\xDE\xB1\xDE\xA1\xDE" + kKanjiI + "a";
  const std::string expected = kGaPaVu + "\x83\x41\x81\x4A\x81\x42\x81\x4A" + kKanjiI + "a";
  std::vector<char> out(expected.size() + 1);
  // The return value is the output length without the terminator. A combinable voiced mark joins
  // its kana (ｶﾞ becomes ガ); ｱﾞ and ｡ﾞ instead keep a separate full-width voiced mark, 81 4A.
  EXPECT_EQ(ToZenkakuKana(out.data(), out.size(), in.c_str()), static_cast<int>(expected.size()));
  EXPECT_EQ(Hex(out.data()), Hex(expected));
  // One byte less leaves no room for the terminator, so the call returns -1.
  EXPECT_EQ(ToZenkakuKana(out.data(), out.size() - 1, in.c_str()), -1);
  EXPECT_EQ(Hex(nkf::ToHankaku(expected)),
            Hex("\xB6\xDE\xCA\xDF\xB3\xDE\xB1\xDE\xA1\xDE" + kKanjiI + "a"));
}

// Collects 6 bits per digit and emits a byte whenever at least 8 are pending, stopping at the
// first '='. For example, "QUJD" gives 41 42 43, that is "ABC".
std::string DecodeBase64(std::string_view text) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0, n = 0;
  for (const char c : text) {
    if (c == '=') {
      break;
    }
    bits = bits << 6 | static_cast<unsigned>(kDigits.find(c));
    n += 6;
    if (n >= 8) {
      n -= 8;
      out += static_cast<char>((bits >> n) & 0xFF);
    }
  }
  return out;
}

TEST(EncodeSubject, WritesIso2022JpEncodedWords) {
  char out[512];
  // The return value is the length without the terminator. An ASCII-only subject is returned as it
  // stands.
  EXPECT_EQ(EncodeSubject(out, sizeof out, "\x82\xA0"), 30);
  EXPECT_STREQ(out, "=?ISO-2022-JP?B?GyRCJCIbKEI=?=");
  EXPECT_EQ(EncodeSubject(out, sizeof out, "Re: hello"), 9);
  EXPECT_STREQ(out, "Re: hello");
  // The 30-character word needs 31 bytes with its terminating zero.
  EXPECT_EQ(EncodeSubject(out, 30, "\x82\xA0"), -1);  // no room for the zero
  EXPECT_EQ(EncodeSubject(out, 31, "\x82\xA0"), 30);
}

TEST(EncodeSubject, SplitsLongSubjectsIntoWordsThatEachEndInAscii) {
  std::string subject = "Re: ";
  for (int i = 0; i < 40; ++i) {
    // Every 7th piece is half-width ｱ and every other 5th piece is x. The rest are Shift_JIS 日本.
    subject += i % 7 == 0 ? "\xB1" : i % 5 == 0 ? "x" : "\x93\xFA\x96\x7B";  // ｱ x 日本
  }
  const std::string encoded = nkf::EncodeSubject(subject);
  std::string jis;
  int words = 0;
  // Words are separated by the three-byte fold "\r\n ", which `at` skips.
  for (std::size_t at = 0; at < encoded.size();) {
    std::size_t end = encoded.find("\r\n ", at);
    if (end == std::string::npos) {
      end = encoded.size();
    }
    const std::string word = encoded.substr(at, end - at);
    ++words;
    EXPECT_LE(word.size(), 75u);
    ASSERT_EQ(word.rfind("=?ISO-2022-JP?B?", 0), 0u) << word;
    ASSERT_EQ(word.substr(word.size() - 2), "?=");
    // 16 is the length of "=?ISO-2022-JP?B?", and 18 adds the closing "?=".
    const std::string bytes = DecodeBase64(word.substr(16, word.size() - 18));
    EXPECT_TRUE(JisBackInAsciiAtLineEnds(bytes)) << word;
    jis += bytes;
    at = end + 3;
  }
  // More than three words shows the subject was split. Converting the joined JIS back to Shift_JIS
  // must give the subject byte for byte, half-width ｱ included.
  EXPECT_GT(words, 3);
  EXPECT_EQ(Hex(Convert("Js", jis)), Hex(subject));
}

TEST(GetNkfVersion, NamesTheComponent) {
  const std::string version = GetNkfVersion();
  EXPECT_EQ(version.rfind("nkf32 ", 0), 0u);
  // Index 6 is the first character after the six-character prefix "nkf32 ".
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version[6])));
}

}  // namespace
}  // namespace codec_test
