// A whole conversion run without a window: the worker-thread component, the worker, the queue
// and the component, with this program's main thread serving the synchronised calls as the
// window's event loop would. Used to kill a run at random moments and to count its system calls.
//
//   quillora_run_job NKF32_LIBRARY INPUT...
//
// Converts every input (detected source, UTF-8 target) to "s-" + its name beside it. Prints
// "started" once the component is loaded and the run is about to start; exits with 0 when every
// input was stepped and nothing was asked.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "conv/Tnkf.h"
#include "job/ConvertWorker.h"
#include "job/TJvThread.h"
#include "job/TThreadFileNameList.h"
#include "platform/Synchronize.h"
#include "platform/Text.h"

namespace quillora {
namespace {

class CountingView : public TConvertView {
 public:
  void StepProgress() override { ++steps; }
  void RefreshFileList() override { ++refreshes; }
  TAnswer AskToContinue(const std::u16string& text) override {
    std::fprintf(stderr, "question: %s\n", ToUtf8(text).c_str());
    ++questions;
    return TAnswer::Yes;
  }
  int steps = 0, refreshes = 0, questions = 0;
};

// Sleeps until a synchronised call is queued.
class Waker {
 public:
  void Wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_one();
  }
  void Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return woken_; });
    woken_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
};

}  // namespace
}  // namespace quillora

int main(int argc, char** argv) {
  using namespace quillora;
  if (argc < 3) {
    std::fprintf(stderr, "usage: quillora_run_job NKF32_LIBRARY INPUT...\n");
    return 2;
  }
  RecordUserInterfaceThread();
  Waker waker;
  SetWakeUserInterfaceHook([&] { waker.Wake(); });

  TThreadFileNameList files;
  TNkf nkf;
  if (nkf.load_library(FromUtf8(argv[1])) != 0) {
    std::fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  CountingView view;
  const TConvertSettings settings{0, 3, TNameMode::AddText, 0, u"s-", u""};
  int status = 1;
  {
    TJvThread thread;
    TConvertWorker worker(files, nkf, thread, view);
    std::vector<std::u16string> inputs;
    for (int i = 2; i < argc; ++i)
      inputs.push_back(FromUtf8(argv[i]));
    files.AddFiles(inputs);
    thread.OnExecute = [&](TJvBaseThread*, void*) { worker.Execute(settings); };
    bool finished = false;
    thread.OnFinish = [&](TJvBaseThread*) { finished = true; };
    std::printf("started\n");
    std::fflush(stdout);
    if (thread.Execute(nullptr) == nullptr)
      return 2;
    // The end step is itself a synchronised call: once it has run, the run is over.
    while (!finished) {
      waker.Wait();
      CheckSynchronize();
    }
    while (thread.Count() != 0)
      CheckSynchronize();
    status = view.questions == 0 && view.steps == argc - 2 ? 0 : 1;
  }
  SetWakeUserInterfaceHook(nullptr);
  return status;
}
