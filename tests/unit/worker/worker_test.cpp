/*
 * Tests for TConvertWorker that run its body on a TJvThread while the test thread stands in for
 * the user-interface thread. SetUp points the thread's OnExecute at worker.Execute(settings). Run
 * starts the thread and serves calls until it has ended. FakeView records each step, refresh and
 * question the worker sends, and answers the questions from a script. Each test queues paths in
 * the shared TThreadFileNameList, runs, then checks the files on disk, what the view saw and
 * whether the run ended on an empty queue.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "conv/ConvertRequest.h"
#include "conv/Tnkf.h"
#include "job/ConvertWorker.h"
#include "job/TJvThread.h"
#include "job/TThreadFileNameList.h"
#include "platform/FileSystem.h"
#include "platform/Synchronize.h"
#include "platform/Text.h"
#include "support/TempDir.h"
#include "thread/ThreadTestSupport.h"

namespace quillora {
namespace {

// Joins the test library folder set by QUILLORA_TEST_LIB_DIR with a file name and returns the path
// as UTF-16.
std::u16string TestLib(const char* name) {
  return FromUtf8(std::string(QUILLORA_TEST_LIB_DIR) + "/" + name);
}

// The window as the worker sees it: counts the steps and refreshes and answers the questions
// from a script (Yes once the script is used up).
class FakeView : public TConvertView {
 public:
  void StepProgress() override {
    // Each callback checks that it runs on the thread recorded in SetUp, so the worker must reach
    // the view through synchronisation and never call it from its own thread.
    EXPECT_TRUE(IsUserInterfaceThread());
    ++steps;
    // The hook lets a test act while the step call is in progress, for example to cancel before
    // the file is converted.
    if (on_step)
      on_step();
  }
  void RefreshFileList() override {
    EXPECT_TRUE(IsUserInterfaceThread());
    ++refreshes;
    if (on_refresh)
      on_refresh();
  }
  TAnswer AskToContinue(const std::u16string& text) override {
    EXPECT_TRUE(IsUserInterfaceThread());
    questions.push_back(text);
    // With no scripted answer left the reply is Yes, so a test that sets no answers continues past
    // every question.
    if (answers.empty())
      return TAnswer::Yes;
    const TAnswer a = answers.front();
    answers.pop_front();
    return a;
  }

  int steps = 0;
  int refreshes = 0;
  std::vector<std::u16string> questions;
  std::deque<TAnswer> answers;
  std::function<void()> on_step;
  std::function<void()> on_refresh;
};

class WorkerTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Marks the test thread as the user-interface thread that FakeView checks against; this has to
    // happen before any run starts.
    RecordUserInterfaceThread();
    // The same component serves both the worker and Converted, so expected output comes from the
    // component itself and is not written into the tests.
    ASSERT_EQ(nkf.load_library(TestLib("nkf_record.dll")), 0);
    // The lambda captures this, so the body reads settings when it runs and any change a test
    // makes before Run applies to that run.
    thread.OnExecute = [this](TJvBaseThread*, void*) { worker.Execute(settings); };
  }

  // Starts a run and plays the user-interface thread until it has ended.
  void Run() {
    ASSERT_NE(thread.Execute(nullptr), nullptr);
    // Serves calls from the worker thread until the component has no running thread left; the
    // assert fails if that does not happen in time.
    ASSERT_TRUE(testing::ServeUntil([&] { return thread.Count() == 0; }));
  }
  void Queue(std::initializer_list<std::string> names) {
    std::vector<std::u16string> paths;
    for (const auto& n : names)
      paths.push_back(Path(n));
    files.AddFiles(paths);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Native(name)); }
  // What the component makes of bytes under the run's settings.
  std::string Converted(const std::string& bytes) {
    std::string out;
    // Builds the option from the run's charset settings, so a test that changes settings still
    // compares against the matching output.
    EXPECT_EQ(nkf.convert(bytes, out, MakeNkfOption(settings.CharsetFrom, settings.CharsetTo)), 0);
    return out;
  }
  size_t EntryCount() const {
    size_t n = 0;
    // Counts every file and folder under the test root at any depth. A test uses it to show that
    // only inputs and outputs remain.
    for (auto it = std::filesystem::recursive_directory_iterator(root_);
         it != std::filesystem::recursive_directory_iterator(); ++it)
      ++n;
    return n;
  }

  TThreadFileNameList files;
  TNkf nkf;
  FakeView view;
  // With AddText the output goes beside its input with "s-" in front of the name, as in a.txt to
  // s-a.txt; the last field names the sub-folder used in SubFolder mode.
  TConvertSettings settings{0, 0, TNameMode::AddText, 0, u"s-", u"変換済み"};
  TJvThread thread;  // destroyed before everything a run uses
  // The worker keeps the four members it is given and uses them during a run, so it is declared
  // after all of them.
  TConvertWorker worker{files, nkf, thread, view};
};

TEST_F(WorkerTest, ThreeFilesAreConvertedAndSavedBesideTheirInputs) {
  WriteFile("a.txt", "alpha");
  // The input holds a zero byte and another is empty, so conversion must not stop at a zero byte
  // or skip empty input.
  WriteFile("b.txt", std::string("b\0b", 3));
  WriteFile("c", "");
  Queue({"a.txt", "b.txt", "c"});
  Run();
  EXPECT_EQ(Read("s-a.txt"), Converted("alpha"));
  EXPECT_EQ(Read("s-b.txt"), Converted(std::string("b\0b", 3)));
  EXPECT_EQ(Read("s-c"), Converted(""));
  EXPECT_EQ(Read("a.txt"), "alpha");
  EXPECT_EQ(view.steps, 3);
  // There is one step and one refresh per converted file, three each here.
  EXPECT_EQ(view.refreshes, 3);
  EXPECT_TRUE(view.questions.empty());
  EXPECT_TRUE(worker.EndedOnEmptyQueue());
  // The six entries are the three inputs and their three outputs.
  EXPECT_EQ(EntryCount(), 6u);  // no temporary file left
}

TEST_F(WorkerTest, TheSameCodeCopiesTheBytesAndNamesTheOutputBySettings) {
  // SubFolder puts the output in a folder named by the last field, beside the input.
  settings = {1, 0, TNameMode::SubFolder, 0, u"", u"変換済み"};
  const std::string bytes("\x82\xa0\x00\xff", 4);
  WriteFile("in.txt", bytes);
  WriteFile("変換済み/in.txt", "already there");
  Queue({"in.txt"});
  Run();
  // The output name is taken, so "(2)" is put before the extension and the existing file is left
  // as it was.
  EXPECT_EQ(Read("変換済み/in(2).txt"), bytes);
  EXPECT_EQ(Read("変換済み/in.txt"), "already there");
}

TEST_F(WorkerTest, TheEmptyNameTextNeverOverwritesTheInput) {
  // An empty text would give the output the input's own name; the "(2)" form is chosen instead.
  settings.NameText = u"";
  WriteFile("r.txt", "mine");
  Queue({"r.txt"});
  Run();
  EXPECT_EQ(Read("r.txt"), "mine");
  EXPECT_EQ(Read("r(2).txt"), Converted("mine"));
}

TEST_F(WorkerTest, AQueuedFileThatVanishedIsSkippedSilently) {
  WriteFile("gone.txt");
  WriteFile("kept.txt", "k");
  Queue({"gone.txt", "kept.txt"});
  // The file is deleted after it is queued, so the queue holds a path that no longer exists. It
  // produces no step, output or question.
  std::filesystem::remove(Native("gone.txt"));
  Run();
  EXPECT_FALSE(Exists("s-gone.txt"));
  EXPECT_EQ(Read("s-kept.txt"), Converted("k"));
  EXPECT_EQ(view.steps, 1);
  EXPECT_TRUE(view.questions.empty());
}

// A folder where the second output should go makes its save fail; No keeps the rest pending
// for the next run, which converts them first.
TEST_F(WorkerTest, ASaveFailureAnsweredNoStopsTheRunAndKeepsTheRest) {
  for (const char* n : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
    WriteFile(n, n);
  // A folder that sits at 2.txt's output path.
  std::filesystem::create_directory(Native("s-2.txt"));
  Queue({"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"});
  view.answers = {TAnswer::No};
  Run();
  ASSERT_EQ(view.questions.size(), 1u);
  const std::u16string& q = view.questions[0];
  // rfind at position 0 tests for a prefix: the message starts with the failure line and the path,
  // then the system's reason quoting that path.
  EXPECT_EQ(q.rfind(u"ファイルの保存に失敗しました。\n" + Path("s-2.txt") + u"\nファイル \"" +
                        Path("s-2.txt") + u"\" を作成できません。",
                    0),
            0u)
      << ToUtf8(q);
  EXPECT_TRUE(q.ends_with(u"\n処理を続行しますか？"));
  EXPECT_FALSE(worker.EndedOnEmptyQueue());
  // 1.txt was saved and 2.txt was dropped after the No, so 3.txt, 4.txt and 5.txt stay queued in
  // that order.
  EXPECT_EQ(files.Count(), 3);
  EXPECT_EQ(files.Get(0), Path("3.txt"));
  EXPECT_TRUE(Exists("s-1.txt"));
  EXPECT_FALSE(Exists("s-3.txt"));

  Run();
  EXPECT_TRUE(Exists("s-5.txt"));
  EXPECT_TRUE(worker.EndedOnEmptyQueue());
}

TEST_F(WorkerTest, AConversionFailureAsksAndYesSkipsTheFile) {
  TNkf huge;
  ASSERT_EQ(huge.load_library(TestLib("nkf_huge.dll")), 0);
  // A second worker over the same queue, thread and view, but with the component that fails.
  // OnExecute is pointed at it in place of the fixture's worker.
  TConvertWorker failing{files, huge, thread, view};
  thread.OnExecute = [&](TJvBaseThread*, void*) { failing.Execute(settings); };
  WriteFile("a.txt");
  WriteFile("b.txt");
  Queue({"a.txt", "b.txt"});
  Run();
  // There is one question per file, and the empty script answers Yes to each, so the run goes on
  // to the second file and drains the queue.
  ASSERT_EQ(view.questions.size(), 2u);
  EXPECT_EQ(view.questions[0],
            u"文字コードの変換に失敗しました。\nmemory allocation erorr.(get_buffer_pointer)\n"
            u"処理を続行しますか？");
  // Only the two inputs remain.
  EXPECT_EQ(EntryCount(), 2u);  // a failed conversion leaves no output behind
  EXPECT_TRUE(failing.EndedOnEmptyQueue());
}

#ifndef _WIN32  // Linux names are bytes; Windows hands over UTF-16
// Names unpacked from old archives are bytes in Shift_JIS or EUC-JP, or broken: each file is
// converted and its output's name holds the input's bytes, in a folder whose name is no UTF-8
// either.
TEST_F(WorkerTest, NamesInAnyBytesAreConvertedUnderTheirOwnBytes) {
  const std::string folder = "\x8C\xC3\x82\xA2/";
  const std::string stems[] = {"\x95\xF1\x8D\x90\x8F\x91-cp932", "\xBB\xF1\xCE\xC1-euc_jp",
                               "broken-\xFF\xFE\x80", "\xE6\x99\xAE\xE9\x80\x9A-utf-8"};
  std::vector<std::u16string> paths;
  for (const std::string& stem : stems) {
    WriteFile(folder + stem + ".txt", "text of " + stem);
    // Each path is passed through FromNativePath, so the worker receives names the way the
    // platform conversion delivers them.
    paths.push_back(FromNativePath(Native(folder + stem + ".txt").string()));
  }
  for (const int mode : {0, 1}) {
    SCOPED_TRACE(mode == 0 ? "beside the input" : "in a sub-folder");
    settings.NameMode = mode == 0 ? TNameMode::AddText : TNameMode::SubFolder;
    // The first pass empties the queue, so the same paths are queued again before each pass.
    files.AddFiles(paths);
    Run();
    EXPECT_TRUE(view.questions.empty());
    for (const std::string& stem : stems) {
      const std::string output =
          folder + (mode == 0 ? "s-" : "\xE5\xA4\x89\xE6\x8F\x9B\xE6\xB8\x88\xE3\x81\xBF/") + stem +
          ".txt";
      ASSERT_TRUE(Exists(output)) << output;
      EXPECT_EQ(Read(output), Converted("text of " + stem));
    }
  }
}
#endif

TEST_F(WorkerTest, AnUnusableFolderAsksFirstAndYesLeadsToTheSaveQuestion) {
  settings.NameMode = TNameMode::SubFolder;
  // The folder text holds a zero character (7 units), so the sub-folder cannot be used. The first
  // question reports that error, the Yes answer leads on to the save and its question, and Cancel
  // ends the run with the file still queued.
  settings.DirText = std::u16string(u"bad\0dir", 7);
  WriteFile("a.txt");
  Queue({"a.txt"});
  view.answers = {TAnswer::Yes, TAnswer::Cancel};
  Run();
  ASSERT_EQ(view.questions.size(), 2u);
  EXPECT_EQ(view.questions[0].rfind(u"エラーが発生しました。\n", 0), 0u);
  EXPECT_EQ(view.questions[1].rfind(u"ファイルの保存に失敗しました。\n", 0), 0u);
  EXPECT_FALSE(worker.EndedOnEmptyQueue());
}

TEST_F(WorkerTest, CancelDuringAFileSavesItAndStartsNoOther) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"})
    WriteFile(n);
  Queue({"a.txt", "b.txt", "c.txt"});
  // The refresh after the first file empties the queue and ends the thread, so a.txt has its
  // output and b.txt is never started.
  view.on_refresh = [&] {
    files.Clear();
    thread.Terminate();
  };
  Run();
  EXPECT_TRUE(Exists("s-a.txt"));
  EXPECT_FALSE(Exists("s-b.txt"));
  EXPECT_EQ(files.Count(), 0);
  EXPECT_FALSE(worker.EndedOnEmptyQueue());
}

TEST_F(WorkerTest, CancelWhileTheStepIsPendingDropsTheFileUnconverted) {
  WriteFile("a.txt");
  Queue({"a.txt"});
  // Cancelling inside the step, before conversion, leaves no output and produces no refresh.
  view.on_step = [&] {
    files.Clear();
    thread.Terminate();
  };
  Run();
  EXPECT_FALSE(Exists("s-a.txt"));
  EXPECT_EQ(view.refreshes, 0);
}

TEST_F(WorkerTest, AnOverlongOutputPathEndsTheRunThroughTheReport) {
  std::u16string reported;
  // The report hook captures the message of an exception that ends the thread's body. It is reset
  // after the run so other tests are not affected.
  SetThreadExceptionReport([&](const Exception& e) { reported = e.Message(); });
  WriteFile("a.txt");
  // 4100 characters make the output path too long. The run then ends through the report, without a
  // question, and the file is not removed from the queue.
  settings.NameText = std::u16string(4100, u'x');
  Queue({"a.txt"});
  Run();
  SetThreadExceptionReport(nullptr);
  EXPECT_EQ(reported, u"指定されたパスが長すぎます");
  EXPECT_TRUE(view.questions.empty());
  EXPECT_FALSE(worker.EndedOnEmptyQueue());
}

}  // namespace
}  // namespace quillora
