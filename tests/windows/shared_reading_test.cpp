#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/Exception.h"
#include "support/TempDir.h"
#include "util/Tfileutility.h"

namespace quillora {
namespace {

class SharedReadingTest : public TempDirTest {
 protected:
  // Opens the file for writing as another program would, sharing only what `share` allows.
  HANDLE OpenForWriting(const std::string& name, DWORD share) const {
    const std::u16string path = Path(name);
    return ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE, share,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

// A program that writes to a file and lets others read it: the reader, which shares writing,
// still reads it. One that lets nobody read: the open fails with the system's reason.
TEST_F(SharedReadingTest, AFileAnotherProgramWritesIsReadWhenItSharesReading) {
  WriteFile("log.txt", "");
  HANDLE writer = OpenForWriting("log.txt", FILE_SHARE_READ);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(writer, "being written", 13, &written, nullptr));
  EXPECT_EQ(ReadFileBytes(Path("log.txt")), "being written");
  ::CloseHandle(writer);

  HANDLE locked = OpenForWriting("log.txt", 0);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  try {
    ReadFileBytes(Path("log.txt"));
    ADD_FAILURE() << "read a file nobody may open";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind(u"ファイル " + Path("log.txt") + u" は開けません。 ", 0), 0u)
        << e.what();
  }
  ::CloseHandle(locked);
}

}  // namespace
}  // namespace quillora
