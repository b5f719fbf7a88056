#pragma once

namespace quillora {

// Windows: the hidden window through which the synchronisation service wakes the
// user-interface thread. While one exists, every call queued from another thread posts a null
// message to it, and its window procedure serves the queue; so every message loop of the
// thread serves it, a message box's and a modal dialog's included. Made and destroyed on the
// user-interface thread, which it records as such; at most one at a time.
class TSyncWindow {
 public:
  // Throws Exception when the window cannot be made.
  TSyncWindow();
  ~TSyncWindow();
  TSyncWindow(const TSyncWindow&) = delete;
  TSyncWindow& operator=(const TSyncWindow&) = delete;

  // The window's handle, as the system knows it (an HWND).
  void* Handle() const { return window_; }

 private:
  void* window_ = nullptr;
};

}  // namespace quillora
