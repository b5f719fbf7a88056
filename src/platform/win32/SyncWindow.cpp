#include "platform/SyncWindow.h"

#include <windows.h>
// The system's FormatMessage macro would rename the program's own.
#undef FormatMessage

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/Synchronize.h"
#include "platform/Text.h"

namespace quillora {
namespace {

constexpr wchar_t kClassName[] = L"QuilloraSyncWindow";

LRESULT CALLBACK SyncWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NULL) {
    CheckSynchronize();
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

HINSTANCE ThisModule() {
  return ::GetModuleHandleW(nullptr);
}

// The class's atom, registered on first use. The window is made by its atom rather than its
// name: under Wine every process's class names share one atom table, and a test run that started
// many processes at once found this process's class missing by name.
ATOM ClassAtom() {
  static const ATOM atom = [] {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.lpfnWndProc = SyncWindowProc;
    info.hInstance = ThisModule();
    info.lpszClassName = kClassName;
    return ::RegisterClassExW(&info);
  }();
  return atom;
}

}  // namespace

TSyncWindow::TSyncWindow() {
  // A message-only window: never shown, never in the way of the user's windows, but its
  // thread's message loops dispatch to it like to any other.
  HWND window = nullptr;
  if (const ATOM atom = ClassAtom()) {
    window = ::CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               ThisModule(), nullptr);
  }
  if (window == nullptr) {
    throw Exception(FormatMessage(u"同期用のウィンドウを作成できません。%s",
                                  {SystemErrorText(static_cast<int>(::GetLastError()))}));
  }
  window_ = window;
  RecordUserInterfaceThread();
  // PostMessageW may be called from any thread; it does not wait for the window's thread.
  SetWakeUserInterfaceHook([window] { ::PostMessageW(window, WM_NULL, 0, 0); });
}

TSyncWindow::~TSyncWindow() {
  // After this no requester posts to the window any more; calls still queued are served by the
  // next serving (idle time, a destructor's loop).
  SetWakeUserInterfaceHook(nullptr);
  ::DestroyWindow(static_cast<HWND>(window_));
}

}  // namespace quillora
