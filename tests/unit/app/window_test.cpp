// The main window's behaviour without a display: files dropped on it are queued, converted and
// saved by real runs on real threads, and everything the user would see or answer goes through
// recording controls. The test thread plays the user-interface thread.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/RecordingControls.h"
#include "app/UnitFormMain.h"
#include "platform/DropFiles.h"
#include "platform/FileSystem.h"
#include "platform/Synchronize.h"
#include "platform/Text.h"
#include "support/TempDir.h"
#include "thread/ThreadTestSupport.h"

namespace quillora {
namespace {

using namespace std::chrono_literals;
using testing::RecordingControls;

constexpr char16_t kDropped[] = u"ファイルがドロップされました。";
constexpr char16_t kBegin[] = u"変換処理を実行します。";
constexpr char16_t kFinish[] = u"変換しました。";
constexpr char16_t kBadFileName[] = u"ファイル名に使用できない文字が含まれています。";
constexpr char16_t kBadFolderName[] = u"フォルダ名に使用できない文字が含まれています。";

std::string TestLib(const char* name) {
  return std::string(QUILLORA_TEST_LIB_DIR) + "/" + name;
}

bool StartsWith(const std::u16string& text, const std::u16string& start) {
  return text.compare(0, start.size(), start) == 0;
}

class WindowTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    RecordUserInterfaceThread();
    SetWakeUserInterfaceHook([this] { wakes.Wake(); });
    std::filesystem::create_directories(Native("app"));
    UseLibrary("nkf_record.dll");
  }
  void TearDown() override {
    form.reset();
    SetWakeUserInterfaceHook(nullptr);
    TempDirTest::TearDown();
  }

  void UseLibrary(const char* name) {
    std::filesystem::copy_file(TestLib(name), Native("app/nkf32.dll"),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // The window of a program at app/quillora, past its first idle moment.
  void Open() {
    form = std::make_unique<TFormMain>(controls, Path("app/quillora"), [this] { return Now(); });
    form->FirstIdle();
    ASSERT_TRUE(form->LibraryLoaded());
    ASSERT_TRUE(controls.warnings.empty());
  }
  // Unless a test holds the clock, a whole frame passes between two looks at it, so that no
  // display update waits for a frame's end.
  TFormMain::Clock::time_point Now() {
    if (!holdClock)
      now += 1s;
    return now;
  }

  void Drop(const std::vector<std::string>& names) {
    std::vector<std::u16string> paths;
    for (const auto& name : names)
      paths.push_back(Path(name));
    form->WMDropFiles(MakeDropHandle(std::move(paths)));
  }
  // Plays the user-interface thread's event loop: synchronised calls and posted calls.
  [[nodiscard]] bool Serve(const std::function<bool()>& done) {
    return testing::ServeUntil([&] {
      if (done())
        return true;
      controls.RunPosted();
      return false;
    });
  }
  [[nodiscard]] bool RunToEnd() {
    return Serve([&] { return !form->Converting() && controls.posted.empty(); });
  }
  // Waits for the next request from a run and serves it.
  [[nodiscard]] bool ServeRequest(int number) {
    if (!wakes.WaitFor(number))
      return false;
    return CheckSynchronize();
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Native(name)); }
  std::vector<std::string> Entries(const std::string& folder = "") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Native(folder)))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::WakeCounter wakes;
  RecordingControls controls;
  std::unique_ptr<TFormMain> form;
  TFormMain::Clock::time_point now{};
  bool holdClock = false;
};

TEST_F(WindowTest, StartsWithTheDefaultSettingsAndPutsThemBack) {
  controls.settings.CharsetFrom = 4;
  Open();
  EXPECT_EQ(controls.settings.CharsetFrom, 0);
  EXPECT_EQ(controls.settings.CharsetTo, 0);
  EXPECT_EQ(controls.settings.NameMode, TNameMode::AddText);
  EXPECT_EQ(controls.settings.NamePos, 0);
  EXPECT_EQ(controls.settings.NameText, u"s-");
  EXPECT_EQ(controls.settings.DirText, u"変換済み");
  EXPECT_FALSE(controls.panelShown);
  EXPECT_TRUE(controls.statusLog.empty());
  EXPECT_EQ(controls.closes, 0);

  controls.settings = {3, 2, TNameMode::SubFolder, 1, u"x", u"y"};
  controls.panelShown = true;
  form->SetDefaultSettings();
  EXPECT_EQ(controls.settings.CharsetFrom, 0);
  EXPECT_EQ(controls.settings.CharsetTo, 0);
  EXPECT_EQ(controls.settings.NameMode, TNameMode::AddText);
  EXPECT_EQ(controls.settings.NamePos, 0);
  EXPECT_EQ(controls.settings.NameText, u"s-");
  EXPECT_EQ(controls.settings.DirText, u"変換済み");
  EXPECT_FALSE(controls.panelShown);
}

// Loading at the first idle moment: a missing or unusable component is one warning with the
// adapter's text and the window closes; the step runs once, whatever its outcome.
TEST_F(WindowTest, FirstIdleLoadsTheComponentOnce) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool loads;
  };
  const Case cases[] = {
      {"beside the executable", [] {}, true},
      {"missing", [&] { std::filesystem::remove(Native("app/nkf32.dll")); }, false},
      {"no library", [&] { WriteFile("app/nkf32.dll", "not a library\n"); }, false},
      {"an export missing", [&] { UseLibrary("nkf_without_NkfConvertBounded.dll"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseLibrary("nkf_record.dll");
    c.prepare();
    RecordingControls fresh;
    TFormMain window(fresh, Path("app/quillora"));
    EXPECT_TRUE(window.FirstIdleAttached());
    window.FirstIdle();
    EXPECT_FALSE(window.FirstIdleAttached());
    EXPECT_EQ(window.LibraryLoaded(), c.loads);
    EXPECT_EQ(fresh.closes, c.loads ? 0 : 1);
    EXPECT_EQ(fresh.warnings.size(), c.loads ? 0u : 1u);
    window.FirstIdle();
    EXPECT_EQ(fresh.warnings.size(), c.loads ? 0u : 1u);
    EXPECT_EQ(fresh.closes, c.loads ? 0 : 1);
  }
  std::filesystem::remove(Native("app/nkf32.dll"));
  RecordingControls missing;
  TFormMain window(missing, Path("app/quillora"));
  window.FirstIdle();
  EXPECT_EQ(missing.warnings, std::vector<std::u16string>{u"NKF32.DLLが見つかりません。"});
}

TEST_F(WindowTest, HelpFileIsPickedOnceBesideTheExecutable) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> make;
    bool found;
  };
  const Case cases[] = {
      {"none", [](const auto&) {}, false},
      {"upper-case .CHM", [](const auto& d) { std::ofstream(d / "quillora.CHM") << "help"; }, true},
#ifdef _WIN32
      // Windows' file names ignore case.
      {"only lower-case .chm", [](const auto& d) { std::ofstream(d / "quillora.chm") << "help"; },
       true},
#else
      {"only lower-case .chm", [](const auto& d) { std::ofstream(d / "quillora.chm") << "help"; },
       false},
#endif
      {"a folder of that name",
       [](const auto& d) { std::filesystem::create_directory(d / "quillora.CHM"); }, false},
#ifndef _WIN32
      {"a link to a file",
       [](const auto& d) {
         std::ofstream(d / "real.CHM") << "help";
         std::filesystem::create_symlink(d / "real.CHM", d / "quillora.CHM");
       },
       true},
      {"a dangling link",
       [](const auto& d) { std::filesystem::create_symlink(d / "gone.CHM", d / "quillora.CHM"); },
       false},
#endif
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = "help" + std::to_string(n++);
    std::filesystem::create_directories(Native(folder));
    c.make(Native(folder));
    RecordingControls fresh;
    TFormMain window(fresh, Path(folder + "/quillora"));
    EXPECT_EQ(window.HelpFile(), c.found ? Path(folder + "/quillora.CHM") : u"");
  }

  // Looked for once, at start: a help file that appears later is not picked up.
  RecordingControls fresh;
  TFormMain window(fresh, Path("app/quillora"));
  WriteFile("app/quillora.CHM", "help");
  EXPECT_TRUE(window.HelpFile().empty());
  window.ActionHelpHelpExecute();
  EXPECT_EQ(fresh.warnings, std::vector<std::u16string>{u"ヘルプファイルが見つかりません。"});
  EXPECT_TRUE(fresh.helpOpened.empty());
}

TEST_F(WindowTest, HelpCommandOpensTheHelpFileOrWarns) {
  WriteFile("app/quillora.CHM", "help");
  Open();
  form->ActionHelpHelpExecute();
  EXPECT_EQ(controls.helpOpened, std::vector<std::u16string>{Path("app/quillora.CHM")});
  EXPECT_TRUE(controls.warnings.empty());

  controls.helpOpens = false;
  form->ActionHelpHelpExecute();
  EXPECT_EQ(controls.warnings, std::vector<std::u16string>{u"ヘルプファイルを開けません。"});
}

// This test program carries no version resource: the command fails as the box's reader does,
// and no box is shown, every time.
TEST_F(WindowTest, VersionCommandWithoutAResourceShowsNoBox) {
  Open();
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      form->ActionHelpVersionExecute();
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"バージョン情報を取得できません");
    }
  }
  EXPECT_TRUE(controls.aboutBoxes.empty());
}

TEST_F(WindowTest, ThreeFilesAreConvertedInOneRun) {
  Open();
  controls.settings.CharsetFrom = 1;  // Shift_JIS to Shift_JIS: a copy
  const std::string odd("\x82\xa0\x00\xff\x80", 5);
  WriteFile("a.txt", odd);
  WriteFile("b.txt", "b");
  WriteFile("empty.txt", "");
  Drop({"a.txt", "b.txt", "empty.txt"});
  // The begin handler ran inside the drop, on this thread.
  EXPECT_EQ(controls.statusLog, (std::vector<std::u16string>{kDropped, kBegin}));
  EXPECT_EQ(controls.statusRedraws, 1);  // the drop's text is drawn at once
  EXPECT_FALSE(controls.settingsEnabled);
  EXPECT_TRUE(controls.panelShown);
  EXPECT_EQ(controls.maximum, 3);
  EXPECT_EQ(controls.position, 0);
  ASSERT_TRUE(RunToEnd());

  EXPECT_EQ(controls.statusLog, (std::vector<std::u16string>{kDropped, kBegin, kFinish}));
  EXPECT_EQ(Read("s-a.txt"), odd);
  EXPECT_EQ(Read("s-b.txt"), "b");
  EXPECT_EQ(Read("s-empty.txt"), "");
  EXPECT_EQ(controls.position, 3);
  EXPECT_EQ(controls.maximum, 3);
  EXPECT_EQ(controls.rowCount, 0);
  EXPECT_FALSE(controls.panelShown);
  EXPECT_TRUE(controls.settingsEnabled);
  EXPECT_TRUE(controls.questions.empty());
  EXPECT_EQ(controls.Begins(), 1);
  EXPECT_EQ(LiveDropHandles(), 0);
}

// The run converts with the settings as they stood when it began.
TEST_F(WindowTest, ARunTakesTheSettingsAtItsStart) {
  Open();
  controls.settings.NameMode = TNameMode::SubFolder;
  controls.settings.DirText = u"out";
  controls.settings.CharsetTo = 3;
  WriteFile("a.txt", "x");
  Drop({"a.txt"});
  controls.settings.DirText = u"later";
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(Exists("out/a.txt"));
  EXPECT_FALSE(Exists("later"));
  EXPECT_EQ(Read("out/a.txt"), "[w]x");  // the stand-in's "conversion": its options, the bytes
}

TEST_F(WindowTest, ARefusedDropTouchesNothing) {
  struct Case {
    TNameMode mode;
    std::u16string nameText;
    std::u16string dirText;
    const char16_t* warning;
  };
  const Case cases[] = {
      {TNameMode::AddText, u"s*", u"ok", kBadFileName},
      {TNameMode::AddText, u"?", u"ok", kBadFileName},
      {TNameMode::AddText, u"a/b", u"ok", kBadFileName},
      {TNameMode::AddText, u"a:", u"ok", kBadFileName},
      {TNameMode::AddText, u"a\tb", u"ok", kBadFileName},
      {TNameMode::AddText, u"\"", u"|", kBadFileName},
      {TNameMode::SubFolder, u"*", u"x|y", kBadFolderName},
      {TNameMode::SubFolder, u"", u"a\\b", kBadFolderName},
  };
  Open();
  WriteFile("a.txt", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.nameText + u" " + c.dirText));
    controls.warnings.clear();
    controls.settings.NameMode = c.mode;
    controls.settings.NameText = c.nameText;
    controls.settings.DirText = c.dirText;
    Drop({"a.txt"});
    EXPECT_EQ(controls.warnings, std::vector<std::u16string>{c.warning});
    EXPECT_TRUE(controls.statusLog.empty());
    EXPECT_EQ(form->PendingCount(), 0);
    EXPECT_EQ(controls.panelShows, 0);
    EXPECT_EQ(controls.rowCount, -1);
    EXPECT_EQ(controls.progressUpdates, 0);
    EXPECT_FALSE(form->Converting());
    EXPECT_EQ(LiveDropHandles(), 0);
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "app"}));
}

// Only the chosen mode's text counts, and the empty text is a usable one.
TEST_F(WindowTest, TheOtherModesTextMayHoldAnything) {
  Open();
  controls.settings.NameText = u"";
  controls.settings.DirText = u"<>|";
  WriteFile("a.txt", "x");
  Drop({"a.txt"});
  EXPECT_TRUE(controls.warnings.empty());
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(Exists("a(2).txt"));

  controls.settings.NameMode = TNameMode::SubFolder;
  controls.settings.NameText = u"*?";
  controls.settings.DirText = u"変換済み";
  Drop({"a.txt"});
  EXPECT_TRUE(controls.warnings.empty());
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(Exists("変換済み/a.txt"));
}

TEST_F(WindowTest, FoldersAreSkippedAndDuplicatesQueuedOnce) {
  Open();
  std::filesystem::create_directories(Native("sub"));
  Drop({"sub", "gone.txt"});
  EXPECT_EQ(controls.statusLog, std::vector<std::u16string>{kDropped});
  EXPECT_EQ(controls.panelShows, 0);
  EXPECT_EQ(controls.rowCount, -1);
  EXPECT_EQ(controls.progressUpdates, 0);
  EXPECT_FALSE(form->Converting());
  EXPECT_EQ(LiveDropHandles(), 0);

  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  Drop({"a.txt", "sub", "b.txt", "a.txt"});
  EXPECT_EQ(controls.maximum, 2);
  EXPECT_EQ(controls.rowCount, 2);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"a.txt", "app", "b.txt", "s-a.txt", "s-b.txt", "sub"}));
}

// While the worker waits for an answer, the window still takes drops: they join the run under
// way, a path still pending is not queued again, a file taken already is queued again, and a
// file deleted while it waits is skipped without a word or a step.
TEST_F(WindowTest, DropsDuringARunJoinIt) {
  Open();
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"})
    WriteFile(n, "x");
  std::filesystem::create_directories(Native("s-a.txt"));  // a's save fails: a question
  controls.onQuestion = [&](size_t n) {
    if (n != 1)
      return;
    Drop({"b.txt", "c.txt", "b.txt"});
    Drop({"c.txt", "d.txt", "a.txt"});
    EXPECT_EQ(form->PendingCount(), 4);
    EXPECT_EQ(controls.status, kDropped);
    EXPECT_EQ(controls.maximum, 4);
    EXPECT_EQ(controls.position, 0);
    EXPECT_EQ(controls.rowCount, 4);
    std::filesystem::remove(Native("c.txt"));
  };
  Drop({"a.txt"});
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(controls.Begins(), 1);
  ASSERT_EQ(controls.questions.size(), 2u);  // a twice: its output's place is taken by a folder
  const std::u16string output = Path("s-a.txt");
  EXPECT_TRUE(StartsWith(controls.questions[0], u"ファイルの保存に失敗しました。\n" + output +
                                                    u"\nファイル \"" + output +
                                                    u"\" を作成できません。"));
  EXPECT_TRUE(controls.questions[0].ends_with(u"\n処理を続行しますか？"));
  EXPECT_TRUE(Exists("s-b.txt"));
  EXPECT_FALSE(Exists("s-c.txt"));
  EXPECT_TRUE(Exists("s-d.txt"));
  EXPECT_EQ(controls.position, 3);  // b, d and a again; c was gone
  EXPECT_EQ(controls.statusLog.back(), kFinish);
}

// No on the second of five keeps the last three pending; the next drop converts them first,
// with the settings of the new run.
TEST_F(WindowTest, ANoKeepsTheRestForTheNextDrop) {
  Open();
  for (int i = 1; i <= 6; ++i)
    WriteFile(std::to_string(i) + ".txt", "x");
  std::filesystem::create_directories(Native("s-2.txt"));
  controls.answers = {TAnswer::No};
  Drop({"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"});
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(controls.questions.size(), 1u);
  EXPECT_TRUE(Exists("s-1.txt"));
  EXPECT_FALSE(Exists("s-3.txt"));
  EXPECT_EQ(form->PendingCount(), 3);
  EXPECT_EQ(form->PendingAt(0), Path("3.txt"));
  EXPECT_EQ(controls.status, kFinish);
  EXPECT_TRUE(controls.posted.empty());  // a stopped run does not start again by itself

  controls.settings.NameText = u"t-";
  Drop({"6.txt"});
  EXPECT_EQ(controls.maximum, 4);
  ASSERT_TRUE(RunToEnd());
  for (const char* n : {"t-3.txt", "t-4.txt", "t-5.txt", "t-6.txt"})
    EXPECT_TRUE(Exists(n)) << n;
  EXPECT_EQ(controls.Begins(), 2);
}

// A file dropped again after its run was stopped is pending already: it is not appended, but
// the drop still starts a run that converts what waits.
TEST_F(WindowTest, ADropOfPathsAllPendingStillStartsARun) {
  Open();
  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  std::filesystem::create_directories(Native("s-a.txt"));
  controls.answers = {TAnswer::Cancel};
  Drop({"a.txt", "b.txt"});
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(form->PendingCount(), 1);
  Drop({"b.txt"});
  EXPECT_EQ(controls.rowCount, 1);  // the run may have taken it already: look at what shows
  EXPECT_EQ(controls.maximum, 1);
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(Exists("s-b.txt"));
  EXPECT_EQ(controls.Begins(), 2);
}

TEST_F(WindowTest, AConversionFailureAsksAndCancelEndsTheRun) {
  UseLibrary("nkf_huge.dll");
  Open();
  WriteFile("a.txt", "x");
  WriteFile("b.txt", "y");
  controls.answers = {TAnswer::Cancel};
  Drop({"a.txt", "b.txt"});
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(controls.questions,
            std::vector<std::u16string>{u"文字コードの変換に失敗しました。\n"
                                        u"memory allocation erorr.(get_buffer_pointer)\n"
                                        u"処理を続行しますか？"});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "app", "b.txt"}));
  EXPECT_EQ(form->PendingCount(), 1);
}

#ifndef _WIN32
// On Windows a name may hold any 16-bit unit but a zero, which the drop refuses: no folder
// name that passes the drop is unusable as a path there.
// A folder name that is no usable path (a lone surrogate cannot be written to a Linux name):
// the folder question, and Yes leads to the save question for the same file.
TEST_F(WindowTest, AnUnusableFolderAsksAndYesLeadsToTheSaveQuestion) {
  Open();
  controls.settings.NameMode = TNameMode::SubFolder;
  controls.settings.DirText = std::u16string(1, char16_t(0xD800));
  WriteFile("a.txt", "x");
  controls.answers = {TAnswer::Yes, TAnswer::No};
  Drop({"a.txt"});
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(controls.questions.size(), 2u);
  EXPECT_TRUE(StartsWith(controls.questions[0], u"エラーが発生しました。\n"));
  EXPECT_TRUE(StartsWith(controls.questions[1], u"ファイルの保存に失敗しました。\n"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "app"}));
}
#endif

// Cancel empties the queue and stops the run; the file whose question is open has it answered,
// and whatever the answer the run ends. The list shows the empty queue at once.
TEST_F(WindowTest, CancelStopsTheRun) {
  for (const TAnswer answer : {TAnswer::Yes, TAnswer::No}) {
    SCOPED_TRACE(static_cast<int>(answer));
    form.reset();
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(Native("app"));
    UseLibrary("nkf_record.dll");
    controls = RecordingControls();
    Open();
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
      WriteFile(n, "x");
    std::filesystem::create_directories(Native("s-a.txt"));
    controls.answers = {answer};
    controls.onQuestion = [&](size_t) {
      EXPECT_TRUE(controls.panelShown);
      form->BtnCancelClick();
      EXPECT_EQ(controls.rowCount, 0);
      EXPECT_EQ(form->PendingCount(), 0);
    };
    Drop({"a.txt", "b.txt", "c.txt"});
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(controls.questions.size(), 1u);
    EXPECT_FALSE(Exists("s-b.txt"));
    EXPECT_FALSE(Exists("s-c.txt"));
    EXPECT_EQ(controls.status, kFinish);
    EXPECT_TRUE(controls.settingsEnabled);
  }
}

// Cancel while a file's progress step is on screen, before its conversion starts: that file
// is dropped without conversion.
TEST_F(WindowTest, CancelBeforeAFileStartsDropsIt) {
  Open();
  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  controls.onProgress = [&](int position) {
    if (position == 1 && form->Converting())
      form->BtnCancelClick();
  };
  Drop({"a.txt", "b.txt"});
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.txt", "app", "b.txt"}));
  EXPECT_EQ(form->PendingCount(), 0);
  EXPECT_EQ(controls.status, kFinish);
}

// Closing the window during a run: the file in hand is saved whole, the finish handler shows
// the run's end while the controls still exist, and nothing further starts.
TEST_F(WindowTest, ClosingDuringARunEndsItAfterTheFileInHand) {
  Open();
  WriteFile("a.txt", "a");
  WriteFile("b.txt", "b");
  bool saved = false;
  controls.onRows = [&](int) { saved = saved || Exists("s-a.txt"); };
  Drop({"a.txt", "b.txt"});
  ASSERT_TRUE(Serve([&] { return saved; }));
  form.reset();
  EXPECT_EQ(Read("s-a.txt"), "[s]a");
  EXPECT_FALSE(Exists("s-b.txt"));
  EXPECT_EQ(controls.status, kFinish);
  EXPECT_FALSE(controls.panelShown);
  EXPECT_TRUE(controls.settingsEnabled);
}

// Paths dropped after the run last found the queue empty but before its finish handler ran
// find a run still listed and start none; the finished run then starts the next, so they are
// converted all the same.
TEST_F(WindowTest, ALateDropIsStillConverted) {
  Open();
  WriteFile("a.txt", "a");
  WriteFile("late.txt", "b");
  Drop({"a.txt"});
  ASSERT_TRUE(ServeRequest(1));   // a's progress step
  ASSERT_TRUE(ServeRequest(2));   // a's list refresh
  ASSERT_TRUE(wakes.WaitFor(3));  // the run's end, waiting for this thread
  ASSERT_TRUE(form->Converting());
  Drop({"late.txt"});
  EXPECT_EQ(controls.Begins(), 1);
  EXPECT_EQ(form->PendingCount(), 1);
  ASSERT_TRUE(RunToEnd());
  EXPECT_TRUE(Exists("s-late.txt"));
  EXPECT_EQ(controls.Begins(), 2);
  EXPECT_EQ(form->PendingCount(), 0);
  EXPECT_EQ(controls.statusLog.back(), kFinish);
}

// A restart that comes after the window has gone does nothing.
TEST_F(WindowTest, ARestartPostedBeforeTheWindowCloses) {
  Open();
  WriteFile("a.txt", "a");
  WriteFile("late.txt", "b");
  Drop({"a.txt"});
  ASSERT_TRUE(ServeRequest(1));
  ASSERT_TRUE(ServeRequest(2));
  ASSERT_TRUE(wakes.WaitFor(3));
  Drop({"late.txt"});
  ASSERT_TRUE(testing::ServeUntil([&] { return !form->Converting(); }));
  ASSERT_EQ(controls.posted.size(), 1u);
  form.reset();
  EXPECT_TRUE(controls.RunPosted());
  EXPECT_FALSE(Exists("s-late.txt"));
}

#ifndef _WIN32
// Windows has no file-size limit of the process to stop a save part-way.
// A file-size limit stops the save part-way: the question names the output, and nothing of it
// is left on disk.
TEST_F(WindowTest, ASaveThatCannotBeCompletedLeavesNothing) {
  Open();
  controls.settings.CharsetFrom = 1;  // a copy: the output is as large as the input
  WriteFile("big.txt", std::string(200000, 'x'));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  Drop({"big.txt"});
  const bool ended = RunToEnd();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  ASSERT_TRUE(ended);
  ASSERT_EQ(controls.questions.size(), 1u);
  EXPECT_TRUE(StartsWith(controls.questions[0],
                         u"ファイルの保存に失敗しました。\n" + Path("s-big.txt") + u"\n"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"app", "big.txt"}));
}
#endif

TEST_F(WindowTest, ProgressResetsAndSteps) {
  Open();
  form->ResetProgress();
  EXPECT_EQ(controls.position, 0);
  EXPECT_EQ(controls.maximum, 0);
  for (const char* n : {"a", "b", "c"})
    WriteFile(n);
  controls.onQuestion = [&](size_t) {
    // Held at the maximum, and restarted over the new count when more files join.
    form->ResetProgress();
    EXPECT_EQ(controls.maximum, 2);
    for (int i = 0; i < 4; ++i)
      form->StepProgress();
    EXPECT_EQ(controls.position, 2);
    form->ResetProgress();
    EXPECT_EQ(controls.position, 0);
  };
  std::filesystem::create_directories(Native("s-a"));
  controls.answers = {TAnswer::No};
  Drop({"a", "b", "c"});
  EXPECT_EQ(controls.maximum, 3);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(controls.questions.size(), 1u);
}

TEST_F(WindowTest, FileListRowsFollowTheQueue) {
  Open();
  for (const char* n : {"a.txt", "sub dir/b c.txt", "変換.txt"})
    WriteFile(n);
  std::filesystem::create_directories(Native("s-a.txt"));
  controls.answers = {TAnswer::No};
  controls.onQuestion = [&](size_t) {
    // a was taken: the rows shown still count three until the next refresh, and those past
    // the queue's end draw empty.
    EXPECT_EQ(controls.rowCount, 3);
    EXPECT_EQ(form->ListViewFileNameData(0), u"b c.txt");
    EXPECT_EQ(form->ListViewFileNameData(1), u"変換.txt");
    EXPECT_EQ(form->ListViewFileNameData(2), u"");
    EXPECT_EQ(form->ListViewFileNameData(-1), u"");
    form->RefreshFileList();
    EXPECT_EQ(controls.rowCount, 2);
  };
  Drop({"a.txt", "sub dir/b c.txt", "変換.txt"});
  EXPECT_EQ(controls.rowCount, 3);
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(controls.rowCount, 2);
}

#ifndef _WIN32  // Linux names are bytes; Windows hands over UTF-16
// Names that are not UTF-8 (Shift_JIS, EUC-JP, broken bytes), in a folder whose name is
// Shift_JIS too: each is converted under its own bytes, and the list and the question show
// them as they read, not as the escapes they travel in.
TEST_F(WindowTest, NamesInAnyBytesAreConvertedAndShownAsTheyRead) {
  Open();
  const std::string folder = "\x8C\xC3\x82\xA2/";  // 古い
  const std::string names[] = {"\x95\xF1\x8D\x90\x8F\x91-cp932.txt", "\xBB\xF1\xCE\xC1-euc_jp.txt",
                               "broken-\xFF\xFE.txt"};
  std::vector<std::u16string> paths;
  for (const std::string& n : names) {
    WriteFile(folder + n, n);
    paths.push_back(FromNativePath(Native(folder + n).string()));
  }
  // The first one's output is taken by a folder: its question names it.
  std::filesystem::create_directories(Native(folder + "s-" + names[0]));
  std::vector<std::u16string> rows;
  controls.onQuestion = [&](size_t) {
    for (int i = 0; i < 2; ++i)
      rows.push_back(form->ListViewFileNameData(i));
  };
  form->WMDropFiles(MakeDropHandle(paths));
  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(controls.questions.size(), 1u);
  const std::u16string shownFolder = FromUtf8(root_.string()) + u"/古い/";
  EXPECT_TRUE(StartsWith(controls.questions[0], u"ファイルの保存に失敗しました。\n" + shownFolder +
                                                    u"s-報告書-cp932.txt\n"))
      << ToUtf8(controls.questions[0]);
  EXPECT_EQ(rows, (std::vector<std::u16string>{u"資料-euc_jp.txt", u"broken-\\xFF\\xFE.txt"}));
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(Read(folder + "s-" + names[i]), "[s]" + names[i]) << i;  // the stand-in's output
  }
}
#endif

TEST_F(WindowTest, ColumnFillsTheListAfterResizeAndRefresh) {
  Open();
  controls.clientWidth = 377;
  form->ListViewFileNameResize();
  EXPECT_EQ(controls.columnWidth, 375);
  controls.clientWidth = 200;  // a scroll bar came with the rows
  form->RefreshFileList();
  EXPECT_EQ(controls.columnWidth, 198);
  EXPECT_EQ(controls.listRedraws, 1);
}

// During a run the display is brought up to date at once unless that was done within the
// frame (16 ms), and otherwise when the frame ends; outside a run every update shows at once.
TEST_F(WindowTest, DuringARunTheDisplayKeepsToTheFrame) {
  Open();
  holdClock = true;
  form->RefreshFileList();
  form->RefreshFileList();
  EXPECT_EQ(controls.listRedraws, 2);  // no run: at once
  EXPECT_FALSE(controls.frameTimer);

  for (const char* n : {"a", "b", "c", "d"})
    WriteFile(n);
  std::filesystem::create_directories(Native("s-a"));
  controls.answers = {TAnswer::No};
  controls.onQuestion = [&](size_t) {
    // a's step came within the drop's frame: it waits for the timer.
    EXPECT_EQ(controls.position, 0);
    ASSERT_EQ(controls.frameTimer, 16);
    form->FrameTimerElapsed();
    EXPECT_EQ(controls.position, 1);
    now += 1s;
    const int redraws = controls.listRedraws;
    form->RefreshFileList();  // the frame's first: shown
    EXPECT_EQ(controls.listRedraws, redraws + 1);
    now += 5ms;
    form->RefreshFileList();  // within the frame: waits for its end
    form->StepProgress();
    form->StepProgress();
    EXPECT_EQ(controls.listRedraws, redraws + 1);
    EXPECT_EQ(controls.position, 1);
    ASSERT_EQ(controls.frameTimer, 11);
    form->FrameTimerElapsed();
    EXPECT_EQ(controls.listRedraws, redraws + 2);
    EXPECT_EQ(controls.position, 3);  // both steps, in one update
    now += 16ms;
    form->StepProgress();  // a frame later: at once
    EXPECT_EQ(controls.position, 4);
  };
  Drop({"a", "b", "c", "d"});
  ASSERT_TRUE(RunToEnd());
  EXPECT_EQ(controls.questions.size(), 1u);

  // What waits when the run ends is shown by the finish handler, and the timer is stopped.
  controls.onQuestion = [&](size_t) {
    form->RefreshFileList();
    EXPECT_TRUE(controls.frameTimer);
    EXPECT_EQ(controls.position, 0);
    EXPECT_EQ(controls.rowCount, 3);
  };
  std::filesystem::create_directories(Native("s-b"));
  controls.answers = {TAnswer::No};
  Drop({"b"});
  ASSERT_TRUE(RunToEnd());
  EXPECT_FALSE(controls.frameTimer);
  EXPECT_EQ(controls.position, 1);
  EXPECT_EQ(controls.rowCount, 2);
}

}  // namespace
}  // namespace quillora
