/*
 * Checks that TSyncWindow lets a plain message loop on its thread serve SynchronizeCall from
 * another thread. One test shows every call runs on that thread; the other shows an exception
 * thrown there reaches the caller.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/SyncWindow.h"
#include "platform/Synchronize.h"
#include "thread/ThreadTestSupport.h"

namespace quillora {
namespace {

// Runs a plain message loop, as a message box or a modal dialog does, until done() holds. It
// knows nothing of the synchronisation service: only the window's procedure can serve it.
[[nodiscard]] bool PumpMessagesUntil(const std::function<bool()>& done) {
  // If done() never holds, the loop stops at this deadline and returns false, so the test fails
  // and does not hang.
  const auto giveUp = std::chrono::steady_clock::now() + testing::kGiveUp;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp)
      return false;
    MSG message;
    if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  return true;
}

TEST(SyncWindow, AQueuedCallIsServedByAnyMessageLoopOfTheThread) {
  // Created on the test thread, so this thread's message loop is the one that must serve the
  // calls.
  TSyncWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  const ThreadId ui = CurrentThreadId();
  std::atomic<int> returned{0};
  ThreadId ranOn{};
  int calls = 0;
  std::thread requester([&] {
    for (int i = 0; i < 50; ++i) {
      SynchronizeCall([&] {
        ranOn = CurrentThreadId();
        ++calls;
      });
      // Counts a call only after SynchronizeCall returns, so 50 means every call has come back to
      // the requester.
      ++returned;
    }
  });
  EXPECT_TRUE(PumpMessagesUntil([&] { return returned.load() == 50; }));
  requester.join();
  EXPECT_EQ(calls, 50);
  // ranOn is written on the serving thread and read here only after join.
  EXPECT_EQ(ranOn, ui);
}

TEST(SyncWindow, AFailureOfTheServedCallReachesTheRequester) {
  TSyncWindow window;
  std::atomic<bool> done{false};
  bool caught = false;
  std::thread requester([&] {
    try {
      // The exception is thrown on the window's thread and must surface from this call on the
      // requester's thread.
      SynchronizeCall([] { throw std::runtime_error("from the window's thread"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
    done = true;
  });
  EXPECT_TRUE(PumpMessagesUntil([&] { return done.load(); }));
  requester.join();
  EXPECT_TRUE(caught);
}

}  // namespace
}  // namespace quillora
