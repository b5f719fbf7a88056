// The help file's own entries read from bytes: the #SYSTEM records and the contents file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/qt/HelpFileFormat.h"

namespace quillora {
namespace {

using namespace std::string_literals;

// One #SYSTEM record: code and length as 16-bit little-endian numbers, then the bytes.
std::string Record(int code, const std::string& value) {
  // Example: Record(3, "T") gives the bytes 03 00 01 00 followed by 'T'.
  std::string r;
  r += static_cast<char>(code & 0xFF);
  r += static_cast<char>(code >> 8);
  r += static_cast<char>(value.size() & 0xFF);
  r += static_cast<char>(value.size() >> 8);
  return r + value;
}

// The four bytes ParseHelpSystem reads before the first record; the "shorter than its version"
// case shows that fewer than four yield no texts.
const std::string kVersion("\x03\x00\x00\x00", 4);

TEST(HelpSystem, ReadsTheThreeTextsAndSkipsTheRest) {
  // Record 9 is none of the three texts and is skipped; the "\0"s literals keep their embedded
  // zero, and each value is cut at its first zero, so the "junk" after index.html is dropped.
  const std::string bytes = kVersion + Record(9, "other") + Record(0, "toc.hhc\0"s) +
                            Record(2, "index.html\0junk"s) + Record(3, "Quillora ヘルプ\0"s);
  const THelpSystem system = ParseHelpSystem(bytes);
  EXPECT_EQ(system.ContentsFile, QStringLiteral("toc.hhc"));
  EXPECT_EQ(system.DefaultTopic, QStringLiteral("index.html"));
  EXPECT_EQ(system.Title, QStringLiteral("Quillora ヘルプ"));
}

TEST(HelpSystem, ADamagedEntryYieldsWhatCouldBeRead) {
  struct Case {
    const char* name;
    std::string bytes;
    QString contents;
    QString title;
  };
  // Each case keeps the records before the point of damage: a header claiming 255 bytes when only
  // 2 follow drops that record but keeps a.hhc, two bytes of a four-byte header keep the title
  // read before them, and a value with no zero is taken whole.
  const Case cases[] = {
      {"empty", "", {}, {}},
      {"version only", kVersion, {}, {}},
      {"shorter than its version", "\x03\x00"s, {}, {}},
      {"a record longer than the rest",
       kVersion + Record(0, "a.hhc") + "\x03\x00\xFF\x00"s + "ab",
       QStringLiteral("a.hhc"),
       {}},
      {"half a record header", kVersion + Record(3, "T") + "\x00\x00"s, {}, QStringLiteral("T")},
      {"no terminating zero", kVersion + Record(0, "b.hhc"), QStringLiteral("b.hhc"), {}},
  };
  for (const Case& c : cases) {
    const THelpSystem system = ParseHelpSystem(c.bytes);
    EXPECT_EQ(system.ContentsFile, c.contents) << c.name;
    EXPECT_EQ(system.Title, c.title) << c.name;
  }
}

// `parent` is the index of the parent entry in the parsed list, or -1 for a top-level entry.
struct Entry {
  int parent;
  const char* name;
  const char* local;
};

void ExpectEntries(const std::string& html, const std::vector<Entry>& expected) {
  const std::vector<THelpContentsEntry> got = ParseHelpContents(html);
  // ASSERT ends the helper before any entry is indexed when the counts differ.
  ASSERT_EQ(got.size(), expected.size()) << html;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Parent, expected[i].parent) << i;
    EXPECT_EQ(got[i].Name, QString::fromUtf8(expected[i].name)) << i;
    EXPECT_EQ(got[i].Local, QString::fromUtf8(expected[i].local)) << i;
  }
}

std::string Object(const std::string& name, const std::string& local) {
  return "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"" + name +
         "\"><param name=\"Local\" value=\"" + local + "\"></OBJECT>";
}

// Traced: Top is entry 0 with parent -1; A and B sit in the list after Top, so both have parent 0;
// B1 sits in the list after B (entry 2), so its parent is 2; Next comes after both lists close, so
// it is top-level.
TEST(HelpContents, NestedListsBelongToTheEntryBeforeThem) {
  ExpectEntries("<meta charset=\"utf-8\"><UL>" + Object("Top", "index.html") + "<UL>" +
                    Object("A", "a.html") + Object("B", "b.html") + "<UL>" +
                    Object("B1", "b1.html") + "</UL></UL>" + Object("Next", "n.html") + "</UL>",
                {{-1, "Top", "index.html"},
                 {0, "A", "a.html"},
                 {0, "B", "b.html"},
                 {2, "B1", "b1.html"},
                 {-1, "Next", "n.html"}});
}

TEST(HelpContents, OddInputIsReadAsFarAsItMakesSense) {
  // A list before any entry holds top-level entries; a stray </UL> closes nothing.
  ExpectEntries("</UL><UL><UL>" + Object("X", "x.html") + "</UL></UL></UL>" + Object("Y", ""),
                {{-1, "X", "x.html"}, {-1, "Y", ""}});
  // Objects of other types, and parameters outside an object, are not entries.
  ExpectEntries(
      "<param name=\"Name\" value=\"stray\"><OBJECT type=\"text/other\">"
      "<param name=\"Name\" value=\"no\"></OBJECT>" +
          Object("Yes", "y.html"),
      {{-1, "Yes", "y.html"}});
  // Entities in values, quotes of either kind or none, any case.
  ExpectEntries(
      "<object TYPE='Text/Sitemap'><PARAM NAME=name VALUE='a &amp; b &#x3042;&#12354;'>"
      "<param name=local value=p.html></object>",
      {{-1, "a & b \u3042\u3042", "p.html"}});
  ExpectEntries("", {});
  // An object cut off before its end produces no entry at all.
  ExpectEntries("<UL><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"cut", {});
}

}  // namespace
}  // namespace quillora
