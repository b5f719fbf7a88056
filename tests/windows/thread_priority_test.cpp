/*
 * Checks that a TJvThread's Priority setting becomes the Windows priority of the thread that runs
 * its OnExecute. Each case runs a fresh component and reads the level inside the body.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "job/TJvThread.h"
#include "thread/ThreadTestSupport.h"

namespace quillora {
namespace {

using testing::ServeUntil;
using testing::ThreadTest;

class ThreadPriorityTest : public ThreadTest {};

// Each run's thread has the component's priority as the system reports it, from the body's
// first instruction on.
TEST_F(ThreadPriorityTest, EachRunsThreadGetsTheComponentsPriority) {
  struct Case {
    ThreadPriority priority;
    int level;
  };
  // Each component priority is paired with the Windows level GetThreadPriority should report for
  // it.
  const Case cases[] = {
      {ThreadPriority::Normal, THREAD_PRIORITY_NORMAL},
      {ThreadPriority::Idle, THREAD_PRIORITY_IDLE},
      {ThreadPriority::Lowest, THREAD_PRIORITY_LOWEST},
      {ThreadPriority::Lower, THREAD_PRIORITY_BELOW_NORMAL},
      {ThreadPriority::Higher, THREAD_PRIORITY_ABOVE_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    TJvThread component;
    component.Priority = c.priority;
    // -100 matches none of the levels, so a body that never ran fails the check.
    int seen = -100;
    component.OnExecute = [&](TJvBaseThread*, void*) {
      // The first statement of the body, so the priority must already be set when the thread
      // starts running it.
      seen = ::GetThreadPriority(::GetCurrentThread());
    };
    ASSERT_NE(component.Execute(nullptr), nullptr);
    ASSERT_TRUE(ServeUntil([&] { return component.Count() == 0; }));
    EXPECT_EQ(seen, c.level);
  }
}

}  // namespace
}  // namespace quillora
