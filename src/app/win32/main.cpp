// The program entry on Windows: the synchronisation service's wake-up, the main window and the
// message loop.
#include <memory>

#include "app/win32/MainWindow.h"
#include "platform/Process.h"
#include "platform/SyncWindow.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  using namespace quillora;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES |
                                                     ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  try {
    // Calls from the conversion runs wake this thread through a hidden window, so that every
    // message loop serves them, a message box's included. It outlives the main window.
    TSyncWindow sync;
    TMainWindow form(ExecutablePath());
    ::ShowWindow(form.Handle(), show);
    ::UpdateWindow(form.Handle());
    MSG message{};
    for (;;) {
      if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Nothing waits: the first idle moment, with the window on screen.
        if (form.FirstIdlePending()) {
          form.RunFirstIdle();
          continue;
        }
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0)
          break;
      } else if (message.message == WM_QUIT) {
        break;
      }
      HWND window = form.Handle();
      if (window != nullptr && (::TranslateAcceleratorW(window, form.Accelerators(), &message) ||
                                ::IsDialogMessageW(window, &message)))
        continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  } catch (...) {
    ShowException(std::current_exception());
  }
  return 0;
}
