#include <gtest/gtest.h>

#include "platform/DisplayName.h"
#include "platform/Exception.h"
#include "platform/Text.h"

namespace quillora {
namespace {

TEST(Text, RoundTripsEveryPlane) {
  const std::u16string text = u"a\u00e9\u65e5\u672c\U0001F600\uFF5E";
  EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(u"\u65e5"), "\xE6\x97\xA5");
}

TEST(Text, IllFormedInputBecomesReplacement) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string expected;
  };
  const Case cases[] = {
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD"},
      {"surrogate", "\xED\xA0\x80", u"\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
      {"truncated at end", "a\xE6\x97", u"a\uFFFD"},
      {"lone trail", "\x80z", u"\uFFFDz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromUtf8(c.utf8), c.expected);
  }
  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

// Names that are not UTF-8 travel as escapes and come back as the very same bytes.
TEST(NameBytes, EveryNameRoundTripsAndEscapesOnlyWhatIsNoUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {"UTF-8", "\xE6\x99\xAE\xE9\x80\x9A-utf-8.txt", u"普通-utf-8.txt"},
      {"Shift_JIS, trail bytes that are ASCII", "\x95\x5C\x83\x5C.txt", u"\xDC95\\\xDC83\\.txt"},
      {"EUC-JP", "\xBB\xF1\xCE\xC1", u"\xDCBB\xDCF1\xDCCE\xDCC1"},
      // A Shift_JIS name may hold a valid UTF-8 sequence; only the rest is escaped.
      {"Shift_JIS with a UTF-8 look-alike", "\xE8\xA9\x93\xB9", u"\u8A53\xDCB9"},
      {"overlong slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
      {"encoded surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
      {"truncated at the end", "a\xE6\x97", u"a\xDCE6\xDC97"},
      {"lead without trails", "\xE6z", u"\xDCE6z"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
      {"every high byte", "\x80\xFF\xFE", u"\xDC80\xDCFF\xDCFE"},
      {"supplementary plane beside an escape", "\xF0\x9F\x98\x80\xFF", u"\U0001F600\xDCFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromNameBytes(c.bytes), c.text);
    std::string back;
    ASSERT_TRUE(ToNameBytes(c.text, back));
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(NameBytes, TextsThatStandForNoBytesAreRefused) {
  struct Case {
    const char* name;
    std::u16string text;
  };
  const Case cases[] = {
      {"zero", std::u16string(u"a\0b", 3)},
      {"lone high surrogate", u"a\xD800"},
      {"high surrogate before an ASCII letter", u"\xD800z"},
      {"low surrogate below the escapes", u"\xDC7F"},
      {"low surrogate above the escapes", u"\xDD00"},
      // E6 97 A5 is "日": its escaped form would be a second text for that name.
      {"escapes that spell UTF-8", u"\xDCE6\xDC97\xDCA5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "unchanged";
    EXPECT_FALSE(ToNameBytes(c.text, bytes));
    EXPECT_EQ(bytes, "unchanged");
  }
}

#ifndef _WIN32  // Linux names are bytes; Windows hands over UTF-16
// What the user reads for a name: decoded in the code its bytes read as.
TEST(DisplayName, NamesReadInTheirOwnCode) {
  struct Case {
    const char* name;
    std::string bytes;  // escaped before display
    std::u16string shown;
  };
  const Case cases[] = {
      {"Shift_JIS", "\x95\xF1\x8D\x90\x8F\x91-cp932.txt", u"報告書-cp932.txt"},
      {"Shift_JIS with ASCII trail bytes", "\x95\x5C\x83\x5C.txt", u"表ソ.txt"},
      {"Shift_JIS with a UTF-8 look-alike", "\xE8\xA9\x93\xB9.txt", u"隧道.txt"},
      {"EUC-JP", "\xBB\xF1\xCE\xC1-euc_jp.txt", u"資料-euc_jp.txt"},
      {"EUC-JP kana", "\xA4\xA2\xA4\xA4\xA4\xA6", u"あいう"},
      {"half-width katakana in Shift_JIS", "\xB1\xB2\xB3.txt", u"ｱｲｳ.txt"},
      {"broken bytes", "broken-\xFF\xFE.txt", u"broken-\\xFF\\xFE.txt"},
      {"UTF-8 with one stray byte", "\xE6\x97\xA5\xE6\x9C\xAC\x80.txt", u"日本\\x80.txt"},
      {"Shift_JIS cut short", "\x95\xF1\x8D\x90\x8F.txt", u"報告\\x8F.txt"},
      {"plain UTF-8", "\xE6\x99\xAE\xE9\x80\x9A.txt", u"普通.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(DisplayText(FromNameBytes(c.bytes))), ToUtf8(c.shown));
  }
}
#endif

#ifndef _WIN32  // Linux names are bytes; Windows hands over UTF-16
// Messages name paths among their words: each folder and the words around are read apart, so a
// Shift_JIS folder, an EUC-JP file and the message's own text all stay readable.
TEST(DisplayName, PathsInsideMessagesAreReadPieceByPiece) {
  const std::u16string path = FromNameBytes("/home/\x8C\xC3\x82\xA2/\xBB\xF1\xCE\xC1 \xA4\xA2.txt");
  EXPECT_EQ(
      ToUtf8(DisplayText(u"ファイルの保存に失敗しました。\n" + path + u"\n処理を続行しますか？")),
      ToUtf8(u"ファイルの保存に失敗しました。\n/home/古い/資料 あ.txt\n処理を続行しますか？"));
  EXPECT_EQ(DisplayText(u"ファイル \"/a/b\" を作成できません。"),
            u"ファイル \"/a/b\" を作成できません。");
}
#endif

TEST(Text, FormatFillsInOrderAndKeepsSurplus) {
  EXPECT_EQ(FormatMessage(u"ファイル %s は開けません。 %s ", {u"/a", u"理由"}),
            u"ファイル /a は開けません。 理由 ");
  EXPECT_EQ(FormatMessage(u"%s and %s", {u"x"}), u"x and %s");
}

TEST(ExceptionTest, CarriesMessageInBothForms) {
  const Exception e(u"指定されたパスが長すぎます");
  EXPECT_EQ(e.Message(), u"指定されたパスが長すぎます");
  EXPECT_STREQ(e.what(), "指定されたパスが長すぎます");
}

}  // namespace
}  // namespace quillora
