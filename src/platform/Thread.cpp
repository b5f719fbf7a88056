/*
 * Runs a procedure on a thread of its own that waits, once started, until the object resumes it or
 * is destroyed. The object and the thread share a Gate through a shared pointer, so either may end
 * first. Resume opens the gate; the thread then applies the priority stored at that moment and
 * runs the procedure. The destructor abandons a thread that was never resumed, so it returns
 * without running, and then joins it. Also gives the current thread's id, sleeping, and readable
 * names of exception types.
 */
#include "platform/Thread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <typeinfo>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

#include "platform/Exception.h"
#include "platform/Text.h"

namespace quillora {

ThreadId CurrentThreadId() noexcept {
  return std::this_thread::get_id();
}

void SleepMilliseconds(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Shared by the object and its thread, so that either may be gone first.
struct PlatformThread::Gate {
  std::mutex mutex;
  std::condition_variable opened;
  // Set once by Resume and never cleared; the thread runs its procedure only after it is set.
  bool resumed = false;
  // Set by the destructor only while resumed is false, so that the waiting thread can return and
  // be joined.
  bool abandoned = false;
  // The thread reads this once, as it leaves the gate; later SetPriority calls are stored and
  // reported by Priority but not applied.
  ThreadPriority priority = ThreadPriority::Normal;
};

namespace {

#if defined(__linux__)
// Linux keeps a nice value per thread; setpriority on the thread's own id changes only it.
void ApplyPriority(ThreadPriority priority) {
  int offset = 0;
  switch (priority) {
    case ThreadPriority::Idle:
      // The sum is clamped to -20..19, so from a base of 0, Idle gives 19 and TimeCritical gives
      // -20.
      offset = 40;
      break;
    case ThreadPriority::Lowest:
      offset = 10;
      break;
    case ThreadPriority::Lower:
      offset = 5;
      break;
    case ThreadPriority::Normal:
      return;
    case ThreadPriority::Higher:
      offset = -5;
      break;
    case ThreadPriority::Highest:
      offset = -10;
      break;
    case ThreadPriority::TimeCritical:
      offset = -40;
      break;
  }
  const auto self = static_cast<id_t>(gettid());
  // getpriority may return -1 as a real value, so only errno tells a failure apart.
  errno = 0;
  const int base = getpriority(PRIO_PROCESS, self);
  if (errno != 0) {
    return;
  }
  // A refusal (raising without the privilege) leaves the thread as it is.
  (void)setpriority(PRIO_PROCESS, self, std::clamp(base + offset, -20, 19));
}
#elif defined(_WIN32)
}  // namespace
// In win32/ThreadPriority.cpp, with the system's headers.
void ApplyThreadPriorityOnWindows(ThreadPriority priority);
namespace {
void ApplyPriority(ThreadPriority priority) {
  ApplyThreadPriorityOnWindows(priority);
}
#else
void ApplyPriority(ThreadPriority) {}
#endif

}  // namespace

PlatformThread::PlatformThread(std::function<void()> procedure) : gate_(std::make_shared<Gate>()) {
  try {
    // The lambda holds its own copy of the gate pointer, so the gate outlives the object.
    thread_ = std::thread([gate = gate_, procedure = std::move(procedure)] {
      ThreadPriority priority;
      {
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->resumed || gate->abandoned; });
        // Abandoned before Resume: the procedure never runs.
        if (!gate->resumed) {
          return;
        }
        priority = gate->priority;
      }
      ApplyPriority(priority);
      procedure();
    });
  } catch (const std::system_error& e) {
    throw Exception(FormatMessage(u"スレッドを作成できません。%s", {FromUtf8(e.what())}));
  }
  id_ = thread_.get_id();
}

PlatformThread::~PlatformThread() {
  if (!thread_.joinable()) {
    return;
  }
  // A thread cannot join itself, so a thread that destroys its own object is detached instead.
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  {
    std::lock_guard lock(gate_->mutex);
    if (!gate_->resumed) {
      gate_->abandoned = true;
      gate_->opened.notify_one();
    }
  }
  thread_.join();
}

void PlatformThread::SetPriority(ThreadPriority priority) {
  std::lock_guard lock(gate_->mutex);
  gate_->priority = priority;
}

ThreadPriority PlatformThread::Priority() const {
  std::lock_guard lock(gate_->mutex);
  return gate_->priority;
}

void PlatformThread::Resume() {
  std::lock_guard lock(gate_->mutex);
  if (!gate_->resumed) {
    gate_->resumed = true;
    gate_->opened.notify_one();
  }
}

bool PlatformThread::Suspended() const {
  std::lock_guard lock(gate_->mutex);
  return !gate_->resumed;
}

std::u16string ExceptionTypeName(const std::exception& e) {
  const char* mangled = typeid(e).name();
#if defined(__GNUG__)
  int status = 0;
  // The demangled name is allocated with malloc and must be freed; on failure the mangled name is
  // returned.
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (status == 0 && demangled != nullptr) {
    std::u16string name = FromUtf8(demangled);
    std::free(demangled);
    return name;
  }
  std::free(demangled);
#endif
  return FromUtf8(mangled);
}

}  // namespace quillora
