#include "platform/Synchronize.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace quillora {
namespace {

// Lives on the requester's stack until its call has run.
struct Request {
  explicit Request(const std::function<void()>& m) : method(m) {}
  const std::function<void()>& method;
  std::mutex mutex;
  std::condition_variable ran;
  // Set under mutex; read without it while the requester spins.
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  Request* next = nullptr;  // the next pending request, under the service's lock
};

// First in, first out, linked through the requests themselves: queuing and taking allocate
// nothing.
struct RequestList {
  Request* head = nullptr;
  Request* tail = nullptr;
  bool Empty() const { return head == nullptr; }
  void Append(Request* request) {
    (tail != nullptr ? tail->next : head) = request;
    tail = request;
  }
};

struct Service {
  std::mutex mutex;
  RequestList pending;
  // Set, under the lock, from the moment a serving lets its last requester go until it looks
  // at the list again: a request made meanwhile is that serving's to take, without a wake-up.
  // Off while a call runs, which may wait in a dialog's loop, so requests made then always wake.
  bool stillServing = false;
  // Whether pending holds a request: written under the lock, read without it by a serving
  // thread that watches for the next request.
  std::atomic<bool> anyPending{false};
  // When the user-interface thread last let a requester go; only that thread uses it.
  std::chrono::steady_clock::time_point lastLetGo{};
  std::function<void()> wake;
  int wakeCallsRunning = 0;
  std::condition_variable wakeCallsEnded;
  std::atomic<ThreadId> userInterfaceThread{};
};

// Never destroyed: a thread that has been let go may still ask for it while the program
// ends.
Service& TheService() {
  static Service* const service = new Service;
  return *service;
}

// Static initialisation runs on the thread that starts the program.
[[maybe_unused]] const bool kStartThreadRecorded = (RecordUserInterfaceThread(), true);

void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

// Watching for another thread without sleeping pays only while both threads have a processor
// of their own. A watcher that finds it was off its processor for longer than a brief
// interruption (its yield gave the processor away, or it was preempted: a time slice is a
// millisecond or more) shares it with others: watching would then take the time the other
// thread waits for. So neither side watches for a while after that: 10 ms after a lone
// interruption, and twice as long each time watching meets one again soon after it resumed,
// up to a second, so that on a machine kept busy by others watching is tried only rarely.
std::atomic<std::chrono::steady_clock::rep> noWatchingUntil{0};
std::atomic<std::chrono::steady_clock::rep> noWatchingPause{0};
constexpr std::chrono::microseconds kOffProcessor{300};
constexpr std::chrono::milliseconds kNoWatchingFor{10};
constexpr std::chrono::milliseconds kNoWatchingAtMost{1000};
// Watching that has gone this long without being interrupted starts over from the shortest
// pause.
constexpr std::chrono::milliseconds kWatchingCalm{100};

void StopWatchingAfterInterruption(std::chrono::steady_clock::time_point now) {
  using Clock = std::chrono::steady_clock;
  // Both sides may come here at once; either's pause will do.
  const Clock::duration resumed_for =
      now.time_since_epoch() - Clock::duration(noWatchingUntil.load(std::memory_order_relaxed));
  Clock::duration pause(noWatchingPause.load(std::memory_order_relaxed));
  if (resumed_for > kWatchingCalm || pause < kNoWatchingFor)
    pause = kNoWatchingFor;
  else
    pause = std::min<Clock::duration>(pause * 2, kNoWatchingAtMost);
  noWatchingPause.store(pause.count(), std::memory_order_relaxed);
  noWatchingUntil.store((now + pause).time_since_epoch().count(), std::memory_order_relaxed);
}

// Not every gap means that others want the processor. On a virtual machine the host may hold
// the whole virtual processor back for a while, and nothing in this system would get it
// sooner if the watcher slept; taking such a gap for contention stopped watching for seconds
// on an otherwise idle machine and made a run of small files several times slower. Where the
// system counts the times it switched a thread out while it could still run (a preemption, or
// a yield that found another thread waiting), a gap counts only when that count has grown
// since the thread last looked, at most a millisecond before the watch began. Elsewhere every
// gap counts.
constexpr std::chrono::milliseconds kSwitchesLookedAtMost{1};

struct SwitchCount {
  std::chrono::steady_clock::time_point lookedAt{};
  long switchedOut = -1;
};

long SwitchedOutWhileRunnable() {
#if defined(__linux__)
  rusage usage{};
  if (::getrusage(RUSAGE_THREAD, &usage) == 0)
    return usage.ru_nivcsw;
#endif
  return -1;
}

// Called as a watch begins: keeps the thread's count at most kSwitchesLookedAtMost old.
void LookAtSwitches(SwitchCount& count, std::chrono::steady_clock::time_point now) {
  if (now - count.lookedAt >= kSwitchesLookedAtMost) {
    count.lookedAt = now;
    count.switchedOut = SwitchedOutWhileRunnable();
  }
}

bool GapWasContention(SwitchCount& count, std::chrono::steady_clock::time_point now) {
  const long before = count.switchedOut;
  count.lookedAt = now;
  count.switchedOut = SwitchedOutWhileRunnable();
  return before < 0 || count.switchedOut < 0 || count.switchedOut != before;
}

// How long a side still looks before sleeping while watching is off: a call served at once is
// often done within this, and looking costs less than sleeping.
constexpr std::chrono::microseconds kGlance{4};

// Waits for ready() without sleeping until the deadline (for a glance only while watching is
// off): the processor's pause between looks, and after a short while a yield now and then, so
// that a thread that shares the processor with the watcher gets it at once instead of at the
// end of a time slice. Returns whether ready() came true.
template <typename Ready>
bool WatchUntil(std::chrono::steady_clock::time_point deadline, Ready ready) {
  using Clock = std::chrono::steady_clock;
  thread_local SwitchCount switches;
  auto last = Clock::now();
  if (last.time_since_epoch().count() < noWatchingUntil.load(std::memory_order_relaxed))
    deadline = std::min(deadline, last + kGlance);
  else
    LookAtSwitches(switches, last);
  const auto politeFrom = last + std::chrono::microseconds(5);
  for (int i = 1;; ++i) {
    if (ready())
      return true;
    CpuRelax();
    // Reading the clock costs more than a pause; look at it now and then.
    if (i % 32 == 0) {
      const auto now = Clock::now();
      if (now - last > kOffProcessor && GapWasContention(switches, now)) {
        StopWatchingAfterInterruption(now);
        return ready();
      }
      if (now >= deadline)
        return ready();
      if (now >= politeFrom)
        std::this_thread::yield();
      last = now;
    }
  }
}

// Sleeping on a condition variable or in the event loop and being woken again costs tens of
// microseconds on an idle (virtual) machine, whose processors halt when they have nothing to
// do: more than a whole small file's conversion. So each side watches for the other before it
// sleeps. The requester watches for its call to be done: a serving thread that is awake answers
// within microseconds, one that must be woken first within the time of a wake-up.
constexpr std::chrono::microseconds kRequesterWatch{100};

// After a serving has let its last requester go, the user-interface thread watches this long
// for the next request before it goes back to its event loop: a worker between two small files
// asks again within that time, and then wakes nobody. Bounded, with the whole serving, by
// kServingBudget, so timers and painting wait for at most a small part of a frame.
constexpr std::chrono::microseconds kServerWatch{100};

// A worker just answered may ask again before this serving has ended; the serving then takes
// that request too, without a wake-up. It does so only while it has taken less than this in
// all, so that timers and painting are never held up for more than a quarter of a frame.
// (Each return to the event loop costs the waiting worker a wake-up and often a few hundred
// microseconds; 2 ms made twice as many of them as this.)
constexpr std::chrono::microseconds kServingBudget{4000};

}  // namespace

void RecordUserInterfaceThread() {
  TheService().userInterfaceThread.store(CurrentThreadId());
}

bool IsUserInterfaceThread() noexcept {
  return TheService().userInterfaceThread.load() == CurrentThreadId();
}

void SetWakeUserInterfaceHook(std::function<void()> hook) {
  Service& service = TheService();
  std::unique_lock lock(service.mutex);
  std::swap(service.wake, hook);
  // A requester may hold a copy of the old hook; the old hook's target may be destroyed as
  // soon as we return.
  service.wakeCallsEnded.wait(lock, [&] { return service.wakeCallsRunning == 0; });
  lock.unlock();
  // hook, now the old one, is destroyed here, outside the lock.
}

void SynchronizeCall(const std::function<void()>& method) {
  if (IsUserInterfaceThread()) {
    method();
    return;
  }
  Service& service = TheService();
  Request request(method);
  std::function<void()> wake;
  {
    std::lock_guard lock(service.mutex);
    service.pending.Append(&request);
    service.anyPending.store(true, std::memory_order_release);
    if (!service.stillServing && service.wake) {
      wake = service.wake;
      ++service.wakeCallsRunning;
    }
  }
  if (wake) {
    try {
      wake();
    } catch (...) {
      // The request is queued all the same; the next serving, when idle, runs it.
    }
    wake = nullptr;
    std::lock_guard lock(service.mutex);
    if (--service.wakeCallsRunning == 0) {
      service.wakeCallsEnded.notify_all();
    }
  }
  WatchUntil(std::chrono::steady_clock::now() + kRequesterWatch,
             [&] { return request.done.load(std::memory_order_acquire); });
  std::exception_ptr failure;
  {
    // Taken even when the spin saw the call done: the server may still hold the lock, and the
    // request must outlive its last touch.
    std::unique_lock lock(request.mutex);
    request.ran.wait(lock, [&] { return request.done.load(std::memory_order_relaxed); });
    failure = std::move(request.failure);
  }
  if (failure) {
    std::rethrow_exception(std::move(failure));
  }
}

namespace {

bool Serve(bool until_empty) {
  if (!IsUserInterfaceThread()) {
    return false;
  }
  Service& service = TheService();
  const auto began = std::chrono::steady_clock::now();
  bool ran = false;
  // A worker that asked a moment ago is likely to ask again shortly (it is between two small
  // files); an event loop about to sleep watches for that first, which keeps the thread awake
  // and spares the worker the wake-up.
  if (until_empty && began - service.lastLetGo < kServingBudget &&
      !service.anyPending.load(std::memory_order_acquire)) {
    {
      std::lock_guard lock(service.mutex);
      service.stillServing = true;
    }
    WatchUntil(began + kServerWatch,
               [&] { return service.anyPending.load(std::memory_order_acquire); });
  }
  for (;;) {
    Request* taken = nullptr;
    {
      std::lock_guard lock(service.mutex);
      taken = std::exchange(service.pending.head, nullptr);
      service.pending.tail = nullptr;
      service.anyPending.store(false, std::memory_order_relaxed);
      // Whatever comes while a call runs wakes this thread as usual: the call may wait in a
      // dialog's loop, or take long.
      service.stillServing = false;
    }
    if (taken == nullptr) {
      return ran;
    }
    ran = true;
    const bool again = until_empty && std::chrono::steady_clock::now() - began < kServingBudget;
    while (taken != nullptr) {
      Request* const request = taken;
      taken = request->next;
      std::exception_ptr failure;
      try {
        request->method();
      } catch (...) {
        failure = std::current_exception();
      }
      if (again && taken == nullptr) {
        // Before the requester is let go, which may ask again at once: from here on its next
        // request is this serving's to find.
        std::lock_guard lock(service.mutex);
        service.stillServing = true;
      }
      // The exception is moved, never copied, to the requester: this thread keeps no hold on
      // it once the catch block has ended, so the requester is the one that frees it.
      std::lock_guard lock(request->mutex);
      request->failure = std::move(failure);
      request->done.store(true, std::memory_order_release);
      // Under the lock: the requester may free the request as soon as it sees done.
      request->ran.notify_one();
    }
    service.lastLetGo = std::chrono::steady_clock::now();
    if (!again) {
      return true;
    }
    const auto budgetEnd = began + kServingBudget;
    WatchUntil(std::min(budgetEnd, std::chrono::steady_clock::now() + kServerWatch),
               [&] { return service.anyPending.load(std::memory_order_acquire); });
  }
}

}  // namespace

bool CheckSynchronize() {
  return Serve(false);
}

bool CheckSynchronizeUntilEmpty() {
  return Serve(true);
}

}  // namespace quillora
