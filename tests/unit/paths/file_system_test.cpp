#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "support/TempDir.h"

namespace quillora {
namespace {

class FileSystemTest : public TempDirTest {};

TEST_F(FileSystemTest, ExistenceTestsTellFilesFromFolders) {
  WriteFile("file.txt");
  std::filesystem::create_directories(Native("folder"));
#ifndef _WIN32
  // Links and FIFOs are the Linux desktop's; a Windows drop holds files and folders.
  std::filesystem::create_symlink(Native("file.txt"), Native("link-to-file"));
  std::filesystem::create_symlink(Native("folder"), Native("link-to-folder"));
  std::filesystem::create_symlink(Native("missing"), Native("dangling"));
  ASSERT_EQ(::mkfifo(Native("fifo").c_str(), 0600), 0);
#endif
  struct Case {
    const char* what;
    std::u16string path;
    bool file;
    bool folder;
  };
  const Case cases[] = {
      {"file", Path("file.txt"), true, false},
      {"folder", Path("folder"), false, true},
#ifdef _WIN32
      {"file, other delimiter", Path("folder/../file.txt"), true, false},
      {"folder with a trailing delimiter", Path("folder\\"), false, true},
#else
      {"link to a file", Path("link-to-file"), true, false},
      {"link to a folder", Path("link-to-folder"), false, true},
      {"dangling link", Path("dangling"), false, false},
      {"fifo", Path("fifo"), false, false},
#endif
      {"missing", Path("missing"), false, false},
      {"below a file", Path("file.txt/x"), false, false},
      // The kernel would stop at the zero and find file.txt.
      {"zero inside", Path("file.txt") + u'\0' + u"x", false, false},
      {"unpaired surrogate", Path("file.txt") + u'\xD800', false, false},
      {"empty", u"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FileExists(c.path), c.file);
    EXPECT_EQ(DirectoryExists(c.path), c.folder);
    // The test that opens what it finds agrees, and what it opened is the file.
    bool exists = !c.file;
    const std::unique_ptr<TInputFile> opened = TInputFile::OpenIfFile(c.path, exists);
    EXPECT_EQ(exists, c.file);
    if (opened != nullptr) {
      EXPECT_TRUE(c.file);
      char buffer[4] = {};
      EXPECT_EQ(opened->Size(), 1);
      EXPECT_EQ(opened->Read(buffer, sizeof buffer), 1u);
      EXPECT_EQ(buffer[0], 'x');
    }
  }
}

#ifndef _WIN32
TEST_F(FileSystemTest, AFileThatCannotBeOpenedStillExistsAndItsOpeningSaysWhy) {
  WriteFile("file.txt");
  // A write lease held here makes every other open of the file wait for its release, and an
  // open that may not wait fails at once. Permissions would not do: the tests may run as root.
  // (Running out of descriptors would, but the sanitizers' own checks need descriptors too.)
  // The lease's break is announced with a signal that is ignored unless handled.
  const int holder = ::open(Native("file.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::fcntl(holder, F_SETSIG, SIGWINCH), 0);
  if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
    const int error = errno;
    ::close(holder);
    GTEST_SKIP() << "no lease on this file system: " << std::strerror(error);
  }
  bool exists = false;
  const std::unique_ptr<TInputFile> opened = TInputFile::OpenIfFile(Path("file.txt"), exists);
  std::u16string message;
  try {
    TInputFile again(Path("file.txt"));
  } catch (const Exception& e) {
    message = e.Message();
  }
  ::fcntl(holder, F_SETLEASE, F_UNLCK);
  ::close(holder);
  EXPECT_TRUE(exists);
  EXPECT_EQ(opened, nullptr);
  EXPECT_NE(message.find(u"は開けません"), std::u16string::npos) << ToUtf8(message);
}
#endif

TEST_F(FileSystemTest, CreateFoldersMakesEveryMissingParent) {
  const std::u16string deep = Path("a/変換済み/c");
  EXPECT_TRUE(CreateFolders(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(CreateFolders(deep + u"/"));  // existing, with a trailing delimiter

  // A usable path that cannot be made is no error here; the caller finds out when it creates
  // a file inside.
  WriteFile("in-the-way");
  EXPECT_FALSE(CreateFolders(Path("in-the-way/sub")));
  EXPECT_FALSE(DirectoryExists(Path("in-the-way/sub")));
}

TEST_F(FileSystemTest, CreateFoldersRaisesForPathsThatCannotBeUsed) {
  struct Case {
    const char* what;
    std::u16string path;
    std::u16string message;
  };
  const Case cases[] = {
      {"empty", u"", u"作成するフォルダのパスが空です。"},
      {"blank", u" \u3000 ", u"作成するフォルダのパスが空です。"},
      {"too long", Path(std::string(4096, 'a')), u"指定されたパスが長すぎます"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      CreateFolders(c.path);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  const std::u16string with_zero = Path("a") + u'\0' + u"b";
  EXPECT_THROW(CreateFolders(with_zero), Exception);
  EXPECT_FALSE(std::filesystem::exists(Native("a")));
}

TEST_F(FileSystemTest, RelativePathsAreMadeAbsolute) {
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  const std::u16string absolute = MakeAbsolutePath(u"x/y");
  const bool created = CreateFolders(u"rel/sub");
  std::filesystem::current_path(saved);
  EXPECT_EQ(absolute, FromUtf8((std::filesystem::canonical(root_) / "x" / "y").string()));
  EXPECT_TRUE(created);
  EXPECT_TRUE(DirectoryExists(Path("rel/sub")));
#ifdef _WIN32
  EXPECT_EQ(MakeAbsolutePath(u"C:\\already\\absolute"), u"C:\\already\\absolute");
  EXPECT_EQ(MakeAbsolutePath(u"\\\\server\\share\\a"), u"\\\\server\\share\\a");
#else
  EXPECT_EQ(MakeAbsolutePath(u"/already/absolute"), u"/already/absolute");
#endif
}

#ifdef _WIN32
// The system's own texts, without the line break the system ends them with; a code the system
// has no text for still gives a text that names it.
TEST(SystemErrorText, TheSystemsTextForAWindowsErrorCode) {
  for (const int code : {2, 3, 5, 80, 112}) {
    SCOPED_TRACE(code);
    const std::u16string text = SystemErrorText(code);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), u'\n');
    EXPECT_NE(text.back(), u'\r');
  }
  EXPECT_NE(SystemErrorText(2), SystemErrorText(5));
  EXPECT_EQ(SystemErrorText(0x3FFFFFF0), u"エラー 1073741808");
}
#else
TEST(SystemErrorText, JapaneseForCommonCausesElseTheLibrarysText) {
  EXPECT_EQ(SystemErrorText(ENOENT), u"指定されたファイルが見つかりません。");
  EXPECT_EQ(SystemErrorText(EACCES), u"アクセスが拒否されました。");
  EXPECT_EQ(SystemErrorText(ENOSPC), u"ディスクに十分な空き領域がありません。");
  EXPECT_EQ(SystemErrorText(ENOTCONN), u"Transport endpoint is not connected");
  EXPECT_FALSE(SystemErrorText(99999).empty());
}
#endif

}  // namespace
}  // namespace quillora
