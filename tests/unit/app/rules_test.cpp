// The window's rules that need no display: where the help file and the conversion component
// are looked for, what a list row shows, which name texts are refused.
#include <gtest/gtest.h>

#include <string>

#include "app/UnitFormAboutBox.h"
#include "app/UnitFormMain.h"
#include "platform/PathSyntax.h"
#include "platform/Text.h"

namespace quillora {
namespace {

// One row of a table-driven path test: the name labels a failure, and windows chooses which path
// syntax judges the input against the expected output.
struct PathCase {
  const char* name;
  bool windows;
  std::u16string in;
  std::u16string out;
};

// The syntax is picked per case, not per host, so Windows paths are checked on Linux builds and
// POSIX paths on Windows builds.
const PathSyntax& SyntaxOf(const PathCase& c) {
  return c.windows ? PathSyntax::Windows() : PathSyntax::Posix();
}

// Only a dot in the last component counts as an extension, and only the last one is replaced:
// "quillora.tar.gz" becomes "quillora.tar.CHM", and a trailing dot is replaced rather than
// doubled.
TEST(WindowRules, HelpFileReplacesTheExtensionWithUpperCaseChm) {
  const PathCase cases[] = {
      {"no extension: appended", false, u"/opt/q/quillora", u"/opt/q/quillora.CHM"},
      {"extension replaced", false, u"/opt/q/quillora.exe", u"/opt/q/quillora.CHM"},
      {"only the last extension", false, u"/opt/q/quillora.tar.gz", u"/opt/q/quillora.tar.CHM"},
      {"lower-case extension", false, u"/opt/q/quillora.chm", u"/opt/q/quillora.CHM"},
      {"a dot in a folder is no extension", false, u"/opt/q.d/quillora", u"/opt/q.d/quillora.CHM"},
      {"trailing dot", false, u"/opt/q/quillora.", u"/opt/q/quillora.CHM"},
      {"windows", true, u"C:\\Program Files\\Q\\Quillora.exe",
       u"C:\\Program Files\\Q\\Quillora.CHM"},
      {"windows, a dot in a folder", true, u"C:\\q.d\\Quillora", u"C:\\q.d\\Quillora.CHM"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(HelpFilePathFor(c.in, SyntaxOf(c)), c.out) << c.name;
}

// The library name is joined to the executable's folder, keeping a single delimiter at a root
// ("/quillora" gives "/nkf32.dll"); a bare name gets "./" so the load never searches other
// folders.
TEST(WindowRules, LibraryIsTheExecutablesFolderAndOneName) {
  const PathCase cases[] = {
      {"in a folder", false, u"/opt/q/quillora", u"/opt/q/nkf32.dll"},
      {"in the root: one delimiter", false, u"/quillora", u"/nkf32.dll"},
      {"a bare name is never searched for", false, u"quillora", u"./nkf32.dll"},
      {"windows", true, u"C:\\Q\\Quillora.exe", u"C:\\Q\\nkf32.dll"},
      {"windows, a drive's root", true, u"C:\\Quillora.exe", u"C:\\nkf32.dll"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(LibraryPathFor(c.in, SyntaxOf(c)), c.out) << c.name;
}

// The About box's link: the help pages beside the program, every byte of its folder kept.
TEST(WindowRules, HelpPagesAreBesideTheExecutable) {
#ifdef _WIN32
  // On Windows, backslashes become slashes, a slash goes before the drive, and a space and the
  // UTF-8 bytes of each character are percent-escaped.
  EXPECT_EQ(HelpPagesUrlFor(u"C:\\Program Files\\変換\\quillora.exe"),
            u"file:///C:/Program%20Files/%E5%A4%89%E6%8F%9B/help/index.html");
#else
  EXPECT_EQ(HelpPagesUrlFor(u"/usr/lib/quillora/quillora"),
            u"file:///usr/lib/quillora/help/index.html");
  EXPECT_EQ(HelpPagesUrlFor(u"/opt/変換 tools/quillora"),
            u"file:///opt/%E5%A4%89%E6%8F%9B%20tools/help/index.html");
  // A folder name that is not UTF-8 keeps its raw bytes, each escaped one for one, and '#' and '?'
  // are escaped too so they cannot start a fragment or query.
  EXPECT_EQ(HelpPagesUrlFor(FromNameBytes("/opt/\x8C\xC3\x82\xA2#?/quillora")),
            u"file:///opt/%8C%C3%82%A2%23%3F/help/index.html");
#endif
}

// The result is what follows the last delimiter, so a path that ends in a delimiter gives the
// empty text.
TEST(WindowRules, ARowShowsTheLastComponent) {
  const PathCase cases[] = {
      {"last component", false, u"/in/a.txt", u"a.txt"},
      {"no delimiter", false, u"a.txt", u"a.txt"},
      {"folder path", false, u"/in/sub/", u""},
      {"empty", false, u"", u""},
      // On Linux "\" and ":" are characters of a name.
      {"backslash in a name", false, u"/in/a\\b.txt", u"a\\b.txt"},
      {"colon in a name", false, u"/in/c:d.txt", u"c:d.txt"},
      {"windows", true, u"C:\\in\\a.txt", u"a.txt"},
      {"windows, slash", true, u"C:\\in/b.txt", u"b.txt"},
      {"windows, drive-relative", true, u"C:c.txt", u"c.txt"},
  };
  for (const PathCase& c : cases)
    EXPECT_EQ(FileNamePart(c.in, SyntaxOf(c)), c.out) << c.name;
}

// Exactly 41 characters are refused, wherever they stand in the text; everything else,
// the empty text included, is usable.
TEST(WindowRules, FortyOneCharactersAreRefusedInNames) {
  int refused = 0;
  for (char32_t c = 0; c < 0x80; ++c) {
    // The refused set is the 32 control codes below 0x20 plus nine punctuation marks, 41 in all.
    const bool expected = c < 0x20 || std::u16string_view(u"\"*/:<>?\\|").find(char16_t(c)) !=
                                          std::u16string_view::npos;
    refused += expected;
    // Each code is tried alone, after other text and before it, so its position makes no
    // difference.
    const std::u16string alone(1, char16_t(c));
    EXPECT_EQ(HoldsInvalidFileNameCharacter(alone), expected) << int(c);
    EXPECT_EQ(HoldsInvalidFileNameCharacter(u"ok" + alone), expected) << int(c);
    EXPECT_EQ(HoldsInvalidFileNameCharacter(alone + u"ok"), expected) << int(c);
  }
  EXPECT_EQ(refused, 41);
  EXPECT_FALSE(HoldsInvalidFileNameCharacter(u""));
  EXPECT_FALSE(HoldsInvalidFileNameCharacter(u"変換済み"));
  EXPECT_FALSE(HoldsInvalidFileNameCharacter(u"s- .txt"));
  // The explicit length keeps the embedded zero, which a control code must refuse even in the
  // middle.
  EXPECT_TRUE(HoldsInvalidFileNameCharacter(std::u16string(u"a\0b", 3)));
  // Refusal covers only ASCII codes: DEL, a no-break space and a full-width asterisk all pass.
  EXPECT_FALSE(HoldsInvalidFileNameCharacter(u"\u007f\u00a0\uff0a"));
}

}  // namespace
}  // namespace quillora
