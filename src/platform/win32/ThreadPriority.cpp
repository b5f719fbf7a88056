#include <windows.h>

#include "platform/Thread.h"

namespace quillora {

// Called by the thread itself when it leaves its start gate. The priorities are the system's
// own levels of the same names; a refusal leaves the thread at the program's priority.
void ApplyThreadPriorityOnWindows(ThreadPriority priority) {
  int level = THREAD_PRIORITY_NORMAL;
  switch (priority) {
    case ThreadPriority::Idle:
      level = THREAD_PRIORITY_IDLE;
      break;
    case ThreadPriority::Lowest:
      level = THREAD_PRIORITY_LOWEST;
      break;
    case ThreadPriority::Lower:
      level = THREAD_PRIORITY_BELOW_NORMAL;
      break;
    case ThreadPriority::Normal:
      return;
    case ThreadPriority::Higher:
      level = THREAD_PRIORITY_ABOVE_NORMAL;
      break;
    case ThreadPriority::Highest:
      level = THREAD_PRIORITY_HIGHEST;
      break;
    case ThreadPriority::TimeCritical:
      level = THREAD_PRIORITY_TIME_CRITICAL;
      break;
  }
  (void)::SetThreadPriority(::GetCurrentThread(), level);
}

}  // namespace quillora
