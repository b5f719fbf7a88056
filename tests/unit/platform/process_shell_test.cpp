/*
 * Tests how the program finds its own executable and how it hands a path or link to an outside
 * program. On Windows, the executable path must be a drive-letter path to the test binary, and its
 * folder must be its parent without a trailing backslash. On POSIX, the path is checked against
 * /proc/self/exe by inode and device. A copy of the binary run from a folder with non-UTF-8 bytes
 * repeats that check in a child process. The Shell fixture installs a shell script as handler,
 * sets an environment variable in SetUp and clears it in TearDown, and the tests read back the
 * arguments the handler received.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/Text.h"
#include "support/TempDir.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
TEST(Process, ExecutablePathNamesThisProgramsFile) {
  const std::u16string path = ExecutablePath();
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), u":\\") << ToUtf8(path);
  EXPECT_EQ(fs::path(path).filename(), fs::path(u"platform_tests.exe"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(path)));

  const std::u16string folder = ExecutableFolder();
  EXPECT_EQ(fs::path(folder), fs::path(path).parent_path());
  EXPECT_NE(folder.back(), u'\\');
}

TEST(Shell, MissingProgramIsAFailure) {
  EXPECT_FALSE(OpenWithProgram("Z:\\quillora-no-such-folder\\handler.exe", u"C:\\x.CHM"));
  EXPECT_FALSE(OpenWithDesktop(u"Z:\\quillora-no-such-folder\\nothing.CHM"));
}
#else
// If the path has no native form, the expectation fails and the empty string is returned.
std::string Native(const std::u16string& path) {
  std::string native;
  EXPECT_TRUE(ToNativePath(path, native));
  return native;
}

TEST(Process, ExecutablePathNamesThisProgramsRealFile) {
  const std::string path = Native(ExecutablePath());
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  // lstat does not follow a link while stat of /proc/self/exe does, so equal inode and device with
  // a regular file means the path names the real file, not a link to it.
  struct stat self {};
  struct stat named {};
  ASSERT_EQ(stat("/proc/self/exe", &self), 0);
  ASSERT_EQ(lstat(path.c_str(), &named), 0);
  EXPECT_TRUE(S_ISREG(named.st_mode)) << "a link, not the real file: " << path;
  EXPECT_EQ(self.st_ino, named.st_ino);
  EXPECT_EQ(self.st_dev, named.st_dev);

  const std::u16string folder = ExecutableFolder();
  EXPECT_EQ(Native(folder), fs::path(path).parent_path().string());
  EXPECT_NE(folder.back(), u'/');
}

// The same program, copied into a folder whose name is Shift_JIS bytes, still finds itself.
TEST(Process, ExecutablePathKeepsNameBytesThatAreNoUtf8) {
  // The process id keeps concurrent runs from sharing the folder.
  const fs::path dir = fs::temp_directory_path() /
                       ("quillora-exe-" + std::to_string(getpid()) + "-\x8C\xC3\x82\xA2\xFF");
  fs::create_directories(dir);
  const fs::path copy = dir / "\x95\xF1\x8D\x90-tests";
  fs::copy_file("/proc/self/exe", copy);
  // Appended, not "'" + ...: GCC 12 at -O3 reports a false -Wrestrict there.
  std::string command = "'";
  command += copy.string();
  command += "' --gtest_filter=Process.ExecutablePathNamesThisProgramsRealFile >/dev/null 2>&1";
  // The child runs only the real-file test, so a status of 0 means that test passed from the
  // copied location. The folder is removed before the check so a failure leaves nothing behind.
  const int status = std::system(command.c_str());
  fs::remove_all(dir);
  EXPECT_EQ(status, 0);
}

class Shell : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    dir_ = root_;
    handler_ = dir_ / "handler";
    // Writes its arguments, one per line, to $QUILLORA_HANDLER_OUT, then renames it into place
    // so the test never reads a half-written file.
    std::ofstream(handler_)
        << "#!/bin/sh\n"
           "out=\"$QUILLORA_HANDLER_OUT\"\n"
           "printf '%s\\n' \"$@\" > \"$out.part\" && mv \"$out.part\" \"$out\"\n";
    // Owner execute permission lets the handler be run directly through its "#!/bin/sh" line.
    fs::permissions(handler_, fs::perms::owner_all);
    out_ = dir_ / "out.txt";
    // The last argument 1 overwrites any earlier value, and the handler inherits the variable from
    // this process.
    setenv("QUILLORA_HANDLER_OUT", out_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUILLORA_HANDLER_OUT");
    TempDirTest::TearDown();
  }

  // What the handler received, once it has run (it runs in the background).
  std::string Received() {
    // This waits up to 500 × 10 ms, about five seconds. Because the handler renames a finished
    // ".part" file, existence means the output is complete.
    for (int i = 0; i < 500 && !fs::exists(out_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out_);
    std::stringstream text;
    text << in.rdbuf();
    // Removing the file makes the next case wait for its own output rather than read this one.
    fs::remove(out_);
    return text.str();
  }

  fs::path dir_, handler_, out_;
};

TEST_F(Shell, HandlerGetsTheTargetAsOneArgumentByteForByte) {
  struct Case {
    std::u16string target;
    std::string received;
  };
  const Case cases[] = {
      {u"/help/Quillora.CHM", "/help/Quillora.CHM\n"},
      {u"/a b/\u5909\u63db \"q\" 'x' $HOME `id`;rm -rf x|y&.txt",
       "/a b/\xE5\xA4\x89\xE6\x8F\x9B \"q\" 'x' $HOME `id`;rm -rf x|y&.txt\n"},
      {u"https://example.org/?a=1&b=2", "https://example.org/?a=1&b=2\n"},
      // A leading "-" would be read as an option of the handler.
      {u"-n.txt", "./-n.txt\n"},
      // A name in Shift_JIS bytes reaches the handler as those bytes.
      {FromNativePath("/help/\x83\x77\x83\x8B\x83\x76.html"),
       "/help/\x83\x77\x83\x8B\x83\x76.html\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.received);
    ASSERT_TRUE(OpenWithProgram(handler_.string(), c.target));
    EXPECT_EQ(Received(), c.received);
  }
}

TEST_F(Shell, TargetThatStandsForNoBytesIsNotOpened) {
  // An unpaired surrogate stands for no bytes, so the call fails and no output file appears.
  EXPECT_FALSE(OpenWithProgram(handler_.string(), u"/a\xD800.html"));
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(Shell, MissingHandlerIsAFailure) {
  EXPECT_FALSE(OpenWithProgram((dir_ / "no-such-handler").string(), u"/x.CHM"));
  // Both a path that does not exist and a bare name that cannot be found count as failures.
  EXPECT_FALSE(OpenWithProgram("quillora-no-such-handler-on-path", u"/x.CHM"));
}

#endif  // _WIN32

}  // namespace
}  // namespace quillora
