#include <gtest/gtest.h>
#include <windows.h>

// After windows.h, which they build on.
#include <shellapi.h>
#undef DragQueryFile

#include <string>
#include <vector>

#include "platform/DropFiles.h"

namespace quillora {
namespace {

// The handle is the shell's own kind: the system's DragQueryFileW reads what MakeDropHandle
// wrote, and the program's calls read it the way the drop intake does (count, length, then the
// path into a buffer of that length plus one).
TEST(DropFiles, AHandleIsTheShellsHDROP) {
  const std::vector<std::u16string> paths = {u"C:\\in\\a.txt", u"C:\\変換\\レポート.txt",
                                             u"\\\\server\\share\\b", std::u16string(300, u'x')};
  const int before = LiveDropHandles();
  HDROP drop = MakeDropHandle(paths);
  EXPECT_EQ(LiveDropHandles(), before + 1);

  EXPECT_EQ(::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0), paths.size());
  wchar_t system[400];
  ASSERT_EQ(::DragQueryFileW(drop, 1, system, 400), paths[1].size());
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(system)), paths[1]);

  EXPECT_EQ(quillora::DragQueryFile(drop, kDragQueryCount, nullptr, 0), paths.size());
  for (uint32_t i = 0; i < paths.size(); ++i) {
    const uint32_t length = quillora::DragQueryFile(drop, i, nullptr, 0);
    ASSERT_EQ(length, paths[i].size());
    std::u16string path(length + 1, u'?');
    EXPECT_EQ(quillora::DragQueryFile(drop, i, path.data(), length + 1), length);
    EXPECT_EQ(path[length], u'\0');
    path.resize(length);
    EXPECT_EQ(path, paths[i]);
  }
  // A buffer too short holds the start of the path and its terminating zero.
  char16_t shortBuffer[4];
  EXPECT_EQ(quillora::DragQueryFile(drop, 0, shortBuffer, 4), 3u);
  EXPECT_EQ(std::u16string(shortBuffer), u"C:\\");
  EXPECT_EQ(quillora::DragQueryFile(drop, static_cast<uint32_t>(paths.size()), nullptr, 0), 0u);

  quillora::DragFinish(drop);
  EXPECT_EQ(LiveDropHandles(), before);
}

}  // namespace
}  // namespace quillora
