#include <gtest/gtest.h>
#include <windows.h>

#include "platform/Process.h"
#include "platform/VersionResource.h"

namespace quillora {
namespace {

// The icon made from the program's images is a real icon resource: the system finds it and
// gives it at the About box's size, 64 pixels.
TEST(IconResource, TheProgramsIconIsInItsResources) {
  HMODULE self = ::GetModuleHandleW(nullptr);
  ASSERT_NE(::FindResourceW(self, MAKEINTRESOURCEW(1), RT_GROUP_ICON), nullptr);
  HICON icon = static_cast<HICON>(
      ::LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, 64, 64, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(icon, &info));
  BITMAP bitmap{};
  ASSERT_NE(::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap), 0);
  EXPECT_EQ(bitmap.bmWidth, 64);
  EXPECT_EQ(bitmap.bmHeight, 64);
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  ::DestroyIcon(icon);

  // The same script gave the file its version resource.
  EXPECT_GT(GetVersionInfoSize(ExecutablePath()), 0u);
}

}  // namespace
}  // namespace quillora
