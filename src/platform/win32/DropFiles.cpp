#include "platform/DropFiles.h"

#include <windows.h>

// After windows.h, which they build on.
#include <shellapi.h>
#include <shlobj.h>
// The system's macros would rename the program's own functions of these names.
#undef DragQueryFile

#include <cstring>
#include <mutex>
#include <set>

#include "platform/win32/Win32Text.h"

namespace quillora {
namespace {

// The handles MakeDropHandle made and DragFinish has not yet released. Handles the shell
// delivers are not in it and are not counted.
std::mutex made_mutex;
std::set<HDROP>& Made() {
  static std::set<HDROP>* const made = new std::set<HDROP>;
  return *made;
}

}  // namespace

HDROP MakeDropHandle(std::vector<std::u16string> paths) {
  // What the shell hands over with WM_DROPFILES: a DROPFILES header, then the wide paths, each
  // ending with a zero, and one zero more after the last.
  size_t characters = 2;  // the list's end, and room for an empty list's two zeros
  for (const std::u16string& path : paths)
    characters += path.size() + 1;
  const size_t bytes = sizeof(DROPFILES) + characters * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (memory == nullptr)
    throw std::bad_alloc();
  auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = TRUE;
  auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
  for (const std::u16string& path : paths) {
    std::memcpy(text, path.data(), path.size() * sizeof(wchar_t));
    text += path.size() + 1;
  }
  ::GlobalUnlock(memory);
  const auto drop = static_cast<HDROP>(memory);
  std::lock_guard lock(made_mutex);
  Made().insert(drop);
  return drop;
}

uint32_t DragQueryFile(HDROP drop, uint32_t index, char16_t* buffer, uint32_t size) {
  // Some shells answer an index past the items of an empty drop with a length; no item means 0.
  if (index != kDragQueryCount && index >= ::DragQueryFileW(drop, kDragQueryCount, nullptr, 0))
    return 0;
  return ::DragQueryFileW(drop, index, reinterpret_cast<wchar_t*>(buffer), size);
}

void DragFinish(HDROP drop) {
  {
    std::lock_guard lock(made_mutex);
    Made().erase(drop);
  }
  ::DragFinish(drop);
}

int LiveDropHandles() {
  std::lock_guard lock(made_mutex);
  return static_cast<int>(Made().size());
}

}  // namespace quillora
