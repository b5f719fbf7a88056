#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Exception.h"
#include "platform/NewFile.h"
#include "platform/Text.h"
#include "platform/posix/NewFileNamed.h"
#include "support/TempDir.h"

namespace {
std::atomic<int> umask_changes{0};
}

// Every call of umask in this program comes here, so a test sees a save that changes the
// process's umask, which other threads creating files at that moment would get.
extern "C" mode_t umask(mode_t mask) {
  const auto old = static_cast<mode_t>(::syscall(SYS_umask, mask));
  if (old != mask)
    ++umask_changes;
  return old;
}

namespace quillora {
namespace {

// The unnamed temporary file, and the named one used where a file system has none.
enum class Way { Unnamed, Named };

class NewFileTest : public TempDirTest, public ::testing::WithParamInterface<Way> {
 protected:
  std::u16string WriteNewFile(const std::u16string& path, const std::string& bytes,
                              const TNextFreeName& next_free) const {
    return GetParam() == Way::Unnamed ? quillora::WriteNewFile(path, bytes, next_free)
                                      : WriteNewFileThroughNamedFile(path, bytes, next_free);
  }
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
    std::sort(names.begin(), names.end());
    return names;
  }
  TNextFreeName Numbered() const {
    return [this](const std::u16string& taken) {
      ++asked;
      return taken + u"+";
    };
  }
  mutable int asked = 0;
};

TEST_P(NewFileTest, WritesEveryByteUnderTheFreeName) {
  const std::string bytes("a\0b\xFF\r\n", 6);
  EXPECT_EQ(WriteNewFile(Path("out.txt"), bytes, Numbered()), Path("out.txt"));
  EXPECT_EQ(Read("out.txt"), bytes);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(WriteNewFile(Path("empty.txt"), "", Numbered()), Path("empty.txt"));
  EXPECT_EQ(std::filesystem::file_size(Native("empty.txt")), 0u);
}

TEST_P(NewFileTest, ATakenNameIsNeverReplaced) {
  WriteFile("out.txt", "old");
  WriteFile("out.txt+", "older");
  EXPECT_EQ(WriteNewFile(Path("out.txt"), "new", Numbered()), Path("out.txt++"));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Read("out.txt"), "old");
  EXPECT_EQ(Read("out.txt+"), "older");
  EXPECT_EQ(Read("out.txt++"), "new");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"out.txt", "out.txt+", "out.txt++"}));
}

TEST_P(NewFileTest, AFolderInTheWayIsAFailureNotAReasonToRename) {
  std::filesystem::create_directory(Native("out.txt"));
  try {
    WriteNewFile(Path("out.txt"), "x", Numbered());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind(u"ファイル \"" + Path("out.txt") + u"\" を作成できません。", 0), 0u)
        << e.what();
  }
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
}

TEST_P(NewFileTest, AMissingFolderCannotHoldTheFile) {
  EXPECT_THROW(WriteNewFile(Path("missing/out.txt"), "x", Numbered()), Exception);
  EXPECT_TRUE(Entries().empty());
}

// A file-size limit stops the write part-way: the save fails with its message and nothing of
// the file stays behind. Run in a child so the limit does not reach the test process.
TEST_P(NewFileTest, AShortWriteLeavesNothing) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      WriteNewFile(Path("big.txt"), std::string(100000, 'x'), Numbered());
      ::_exit(2);
    } catch (const Exception& e) {
      const bool named = e.Message().find(Path("big.txt")) != std::u16string::npos;
      ::_exit(named ? 0 : 3);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Entries().empty());
}

// The output gets 0666 less the umask, like any new file, and the umask is only ever read.
TEST_P(NewFileTest, TheUmaskGivesThePermissionsAndStaysUnchanged) {
  const auto before = static_cast<mode_t>(::syscall(SYS_umask, 027));
  umask_changes = 0;
  const std::u16string name = WriteNewFile(Path("out.txt"), "x", Numbered());
  const int changes = umask_changes.load();
  ::syscall(SYS_umask, before);
  EXPECT_EQ(changes, 0);
  struct stat st;
  ASSERT_EQ(::stat(Native("out.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(name, Path("out.txt"));
}

// Most users may not link a descriptor to a name directly; the save must name its file all the
// same. A child gives up that privilege (a no-op for a user who never had it) and saves.
TEST_P(NewFileTest, AUserWithoutPrivilegesGetsTheFileNamed) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
      ::_exit(4);
    data[0].effective &= ~(1u << CAP_DAC_READ_SEARCH);
    if (::syscall(SYS_capset, &header, data) != 0)
      ::_exit(5);
    try {
      const bool named = WriteNewFile(Path("out.txt"), "abc", Numbered()) == Path("out.txt");
      ::_exit(named ? 0 : 3);
    } catch (const Exception&) {
      ::_exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("out.txt"), "abc");
  EXPECT_EQ(Entries(), std::vector<std::string>{"out.txt"});
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileTest, ::testing::Values(Way::Unnamed, Way::Named),
                         [](const auto& way) {
                           return way.param == Way::Unnamed ? "Unnamed" : "Named";
                         });

}  // namespace
}  // namespace quillora
