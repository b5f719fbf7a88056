// Names that are not UTF-8, on real folders: every one reaches its file and gets its output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "job/OutputPathRules.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/NewFile.h"
#include "platform/PathSyntax.h"
#include "support/TempDir.h"
#include "util/Tfileutility.h"

namespace quillora {
namespace {

// Names as old archives unpack them: Shift_JIS, EUC-JP, bytes that are neither, and UTF-8.
struct Name {
  const char* what;
  std::string bytes;  // the file's name
  std::string stem;   // the name without ".txt"
};
const Name kNames[] = {
    {"Shift_JIS", "\x95\xF1\x8D\x90\x8F\x91-cp932.txt", "\x95\xF1\x8D\x90\x8F\x91-cp932"},
    {"Shift_JIS, trail bytes that are ASCII", "\x95\x5C\x83\x5C.txt", "\x95\x5C\x83\x5C"},
    {"EUC-JP", "\xBB\xF1\xCE\xC1-euc_jp.txt", "\xBB\xF1\xCE\xC1-euc_jp"},
    {"broken bytes", "broken-\xFF\xFE\x80.txt", "broken-\xFF\xFE\x80"},
    {"UTF-8", "\xE6\x99\xAE\xE9\x80\x9A-utf-8.txt", "\xE6\x99\xAE\xE9\x80\x9A-utf-8"},
};
// A folder in Shift_JIS bytes ("古い") holds them all.
const std::string kFolder = "\x8C\xC3\x82\xA2";
// "変換済み" in UTF-8, as the folder text of the window reaches the rules.
const std::string kSubFolder = "\xE5\xA4\x89\xE6\x8F\x9B\xE6\xB8\x88\xE3\x81\xBF";

class NativeNames : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    folder_ = root_.string() + "/" + kFolder;
    std::filesystem::create_directories(folder_);
  }
  // The path the program holds for a native name in the folder.
  std::u16string PathOf(const std::string& bytes) const {
    return FromNativePath(folder_ + "/" + bytes);
  }
  std::string NativeOf(const std::u16string& path) const {
    std::string native;
    EXPECT_TRUE(ToNativePath(path, native));
    return native;
  }
  std::string Contents(const std::string& native) const {
    std::ifstream in(native, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder_;  // native
};

TEST_F(NativeNames, EveryNameIsFoundAndReadByteForByte) {
  for (const Name& n : kNames) {
    SCOPED_TRACE(n.what);
    const std::string content = std::string("x\0\x82\xA0", 4) + n.bytes;
    std::ofstream(folder_ + "/" + n.bytes, std::ios::binary) << content;
    const std::u16string path = PathOf(n.bytes);
    EXPECT_EQ(NativeOf(path), folder_ + "/" + n.bytes);
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(DirectoryExists(path));
    EXPECT_EQ(ReadFileBytes(path), content);
  }
  EXPECT_TRUE(DirectoryExists(FromNativePath(folder_)));
}

TEST_F(NativeNames, OutputsKeepTheInputsBytesInEveryNamingMode) {
  struct Mode {
    const char* what;
    TNameMode mode;
    int position;
    std::u16string name_text;
    std::u16string dir_text;
    std::string prefix, suffix;  // around the stem, in the folder
  };
  const Mode modes[] = {
      {"before", TNameMode::AddText, kNamePosBefore, u"s-", u"", "s-", ".txt"},
      {"after", TNameMode::AddText, kNamePosAfter, u"_s", u"", "", "_s.txt"},
      {"sub-folder", TNameMode::SubFolder, 0, u"", u"変換済み", kSubFolder + "/", ".txt"},
  };
  for (const Name& n : kNames) {
    std::ofstream(folder_ + "/" + n.bytes, std::ios::binary) << n.what;
    for (const Mode& m : modes) {
      SCOPED_TRACE(std::string(n.what) + ", " + m.what);
      const std::u16string input = PathOf(n.bytes);
      const std::string expected = folder_ + "/" + m.prefix + n.stem + m.suffix;
      std::u16string output =
          MakeOutputFileName(input, m.mode, m.position, m.name_text, m.dir_text);
      EXPECT_EQ(NativeOf(output), expected);
      if (m.mode == TNameMode::SubFolder) {
        ASSERT_TRUE(CreateFolders(PathSyntax::Native().DirectoryPart(output)));
      }
      output = WriteNewFile(output, ReadFileBytes(input),
                            [](const std::u16string& taken) { return MakeUniqueFileName(taken); });
      EXPECT_EQ(Contents(expected), n.what);

      // The name is taken now: the next output is numbered, still in the input's bytes.
      const std::string numbered =
          folder_ + "/" + m.prefix + n.stem + m.suffix.substr(0, m.suffix.size() - 4) + "(2).txt";
      EXPECT_EQ(NativeOf(MakeOutputFileName(input, m.mode, m.position, m.name_text, m.dir_text)),
                numbered);
    }
  }
}

TEST_F(NativeNames, FoldersAndTheCurrentFolderKeepTheirBytes) {
  const std::u16string deep = PathOf("\xBB\xF1\xCE\xC1/\xFF/\x95\x5C");
  ASSERT_TRUE(CreateFolders(deep));
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/\xBB\xF1\xCE\xC1/\xFF/\x95\x5C"));

  // A relative path is made absolute against a current folder that is no UTF-8.
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  const std::u16string absolute = MakeAbsolutePath(FromNativePath("\x95\x5C.txt"));
  std::string cwd(4096, '\0');
  ASSERT_NE(::getcwd(cwd.data(), cwd.size()), nullptr);
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_EQ(NativeOf(absolute), std::string(cwd.c_str()) + "/\x95\x5C.txt");
}

// A path's limit counts bytes: an escaped byte is one, as the kernel counts it.
TEST(NativeNameLimit, EscapedBytesCountAsOne) {
  const PathSyntax& posix = PathSyntax::Posix();
  // Appended, not u"/" + ...: GCC 12 at -O3 reports a false -Wrestrict there.
  std::u16string fits = u"/";
  fits += FromNativePath(std::string(4094, '\xFF'));  // 4095 bytes
  EXPECT_FALSE(posix.IsTooLong(fits));
  EXPECT_EQ(posix.DirectoryPart(fits), u"/");
  EXPECT_TRUE(posix.IsTooLong(fits + u"\xDCFF"));
  EXPECT_THROW(posix.DirectoryPart(fits + u"\xDCFF"), Exception);
}

}  // namespace
}  // namespace quillora
