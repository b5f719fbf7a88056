// Saving on Windows: the same faults as on Linux where Windows has them (the Linux cases, with
// their unnamed files and file-size limits, are in new_file_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Exception.h"
#include "platform/NewFile.h"
#include "platform/Text.h"
#include "support/TempDir.h"

namespace quillora {
namespace {

// Fixture over the temporary folder, for the Windows save tests; `asked` counts how often a save
// wanted another name.
class NewFileTest : public TempDirTest {
 protected:
  std::string Read(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every entry of the folder, so a test sees a temporary file left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_))
      names.push_back(e.path().filename().string());
    // Sorted so tests compare against a fixed order, whatever order the folder is listed in.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Each call counts in `asked` and appends "+", so "out.txt" gives "out.txt+", then "out.txt++".
  TNextFreeName Numbered() const {
    return [this](const std::u16string& taken) {
      ++asked;
      return taken + u"+";
    };
  }
  // Mutable so the lambda from the const Numbered can still count.
  mutable int asked = 0;
};

TEST_F(NewFileTest, WritesEveryByteUnderTheFreeName) {
  // The length argument keeps the NUL byte, which a plain literal would end the string at.
  const std::string bytes("a\0b\xFF\r\n", 6);
  EXPECT_EQ(WriteNewFile(Path("out.txt"), bytes, Numbered()), Path("out.txt"));
  EXPECT_EQ(Read("out.txt"), bytes);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(WriteNewFile(Path("empty.txt"), "", Numbered()), Path("empty.txt"));
  EXPECT_EQ(std::filesystem::file_size(Native("empty.txt")), 0u);
}

TEST_F(NewFileTest, ATakenNameIsNeverReplaced) {
  WriteFile("out.txt", "old");
  WriteFile("out.txt+", "older");
  // "out.txt" is taken, so one call gives "out.txt+"; that is taken too, so a second call gives
  // "out.txt++".
  EXPECT_EQ(WriteNewFile(Path("out.txt"), "new", Numbered()), Path("out.txt++"));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Read("out.txt"), "old");
  EXPECT_EQ(Read("out.txt+"), "older");
  EXPECT_EQ(Read("out.txt++"), "new");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out.txt", "out.txt+", "out.txt++"}));
}

TEST_F(NewFileTest, AFolderInTheWayIsAFailureNotAReasonToRename) {
  std::filesystem::create_directory(Native("out.txt"));
  try {
    WriteNewFile(Path("out.txt"), "x", Numbered());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    // rfind at 0 checks that the message starts with this text and the quoted path.
    EXPECT_EQ(e.Message().rfind(u"ファイル \"" + Path("out.txt") + u"\" を作成できません。", 0), 0u)
        << e.what();
  }
  // A folder is not a taken name, so no other name is asked for.
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
}

TEST_F(NewFileTest, AMissingFolderCannotHoldTheFile) {
  // The parent folder does not exist, so the save throws and nothing is created at the root.
  EXPECT_THROW(WriteNewFile(Path("missing/out.txt"), "x", Numbered()), Exception);
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
}  // namespace quillora
