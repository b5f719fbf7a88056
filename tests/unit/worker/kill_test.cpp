// A run killed with SIGKILL at random moments, again and again, leaves in the folder only the
// inputs, unchanged, and outputs that are whole: each byte for byte the component's answer.
// Never a temporary file, never a part of an output.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "conv/ConvertRequest.h"
#include "conv/Tnkf.h"
#include "platform/Text.h"
#include "support/TempDir.h"

extern char** environ;

namespace quillora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Shift_JIS text of kana, kanji and ASCII, `size` bytes or a few more.
std::string ShiftJisText(std::mt19937& rng, size_t size) {
  std::string text;
  text.reserve(size + 4);
  std::uniform_int_distribution<int> kind(0, 9), row(16, 47), cell(1, 94), kana(1, 83);
  while (text.size() < size) {
    const int k = kind(rng);
    if (k < 2) {
      text += "data ";
      continue;
    }
    const int r = k > 6 ? row(rng) : 4;
    const int c = k > 6 ? cell(rng) : kana(rng);
    text += char(((r - 1) >> 1) + 0x81);
    text += char(r % 2 == 1 ? c + 0x3F + (c >= 64 ? 1 : 0) : c + 0x9E);
    if (text.size() % 80 < 2)
      text += "\r\n";
  }
  return text;
}

// The run as a child process; returns its pid once it has said that the run starts.
pid_t StartRun(const std::vector<std::string>& inputs) {
  int out[2];
  if (::pipe(out) != 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args{QUILLORA_RUN_JOB, QUILLORA_NKF32_PATH};
  args.insert(args.end(), inputs.begin(), inputs.end());
  std::vector<char*> argv;
  for (auto& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (error != 0) {
    ::close(out[0]);
    return -1;
  }
  // "started\n": the component is loaded and the run begins now.
  char line[8];
  size_t got = 0;
  while (got < sizeof line) {
    const ssize_t n = ::read(out[0], line + got, sizeof line - got);
    if (n <= 0)
      break;
    got += static_cast<size_t>(n);
  }
  ::close(out[0]);
  return pid;
}

class KillTest : public TempDirTest {};

TEST_F(KillTest, AKilledRunLeavesOnlyInputsAndWholeOutputs) {
  TNkf nkf;
  ASSERT_EQ(nkf.load_library(FromUtf8(QUILLORA_NKF32_PATH)), 0);
  // Files large enough that a good part of the run is spent writing them.
  constexpr int kFiles = 5;
  constexpr size_t kSize = 4 << 20;
  std::mt19937 rng(20261213);
  std::vector<std::string> inputs;
  std::map<std::string, std::string> expected;  // every name that may be in the folder
  for (int i = 0; i < kFiles; ++i) {
    // Appended, not "f" + ...: GCC 12 at -O3 reports a false -Wrestrict there.
    const std::string name = std::string("f").append(std::to_string(i)).append(".txt");
    const std::string text = ShiftJisText(rng, kSize);
    WriteFile(name, text);
    std::string converted;
    ASSERT_EQ(nkf.convert(text, converted, MakeNkfOption(0, 3)), 0);
    expected[name] = text;
    expected["s-" + name] = converted;
    inputs.push_back(Native(name).string());
  }

  // Every entry is an input or an output, and whole; returns how many outputs there are and
  // removes them, so the next run starts from the inputs alone.
  const auto check_and_clear = [&](int round) {
    int outputs = 0;
    for (const auto& entry : fs::directory_iterator(root_)) {
      const std::string name = entry.path().filename().string();
      const auto it = expected.find(name);
      if (it == expected.end()) {
        ADD_FAILURE() << "round " << round << ": " << name << " was left in the folder";
        fs::remove(entry.path());
        continue;
      }
      EXPECT_TRUE(ReadAll(entry.path()) == it->second)
          << "round " << round << ": " << name << " is not whole (" << fs::file_size(entry.path())
          << " of " << it->second.size() << " bytes)";
      if (name.rfind("s-", 0) == 0) {
        ++outputs;
        fs::remove(entry.path());
      }
    }
    return outputs;
  };

  // One run to its end gives every output, and how long a run takes here and now.
  const pid_t whole = StartRun(inputs);
  ASSERT_GT(whole, 0);
  const auto start = Clock::now();
  int status = 0;
  ASSERT_EQ(::waitpid(whole, &status, 0), whole);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto run_time = Clock::now() - start;
  ASSERT_EQ(check_and_clear(0), kFiles);

  // Killed at random moments across a run: at least a few times between the first output and
  // the last, where a file is being written.
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(run_time).count();
  std::uniform_int_distribution<long> moment(0, span);
  int partial_runs = 0;
  for (int round = 1; round <= 60 && !(round > 20 && partial_runs >= 15); ++round) {
    const pid_t pid = StartRun(inputs);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(rng)));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const int outputs = check_and_clear(round);
    if (outputs < kFiles && WIFSIGNALED(status))
      ++partial_runs;
    if (HasFailure())
      return;
  }
  EXPECT_GE(partial_runs, 1) << "no kill landed inside a run";
}

}  // namespace
}  // namespace quillora
