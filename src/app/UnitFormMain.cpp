#include "app/UnitFormMain.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/UnitFormAboutBox.h"
#include "platform/DisplayName.h"
#include "platform/FileSystem.h"

namespace quillora {
namespace {

// Releases a drop handle on every way out of the drop, exactly once.
class DropHandleOwner {
 public:
  explicit DropHandleOwner(HDROP drop) : drop_(drop) {}
  ~DropHandleOwner() { Release(); }
  DropHandleOwner(const DropHandleOwner&) = delete;
  DropHandleOwner& operator=(const DropHandleOwner&) = delete;
  void Release() {
    if (drop_ != nullptr)
      DragFinish(std::exchange(drop_, nullptr));
  }

 private:
  HDROP drop_;
};

constexpr char16_t kDefaultNameText[] = u"s-";
constexpr char16_t kDefaultDirText[] = u"変換済み";
constexpr char16_t kDroppedText[] = u"ファイルがドロップされました。";
constexpr char16_t kBeginText[] = u"変換処理を実行します。";
constexpr char16_t kFinishText[] = u"変換しました。";

}  // namespace

bool HoldsInvalidFileNameCharacter(std::u16string_view text) {
  for (const char16_t c : text) {
    if (c < 0x20)
      return true;
    switch (c) {
      case u'"':
      case u'*':
      case u'/':
      case u':':
      case u'<':
      case u'>':
      case u'?':
      case u'\\':
      case u'|':
        return true;
      default:
        break;
    }
  }
  return false;
}

std::u16string HelpFilePathFor(std::u16string_view exePath, const PathSyntax& syntax) {
  std::u16string path(exePath.substr(0, exePath.size() - syntax.Extension(exePath).size()));
  path += u".CHM";
  return path;
}

std::u16string LibraryPathFor(std::u16string_view exePath, const PathSyntax& syntax) {
  const std::u16string folder = syntax.DirectoryPart(exePath);
  // Never a bare name: that would let the loader search its own path list.
  std::u16string path =
      syntax.WithTrailingDelimiter(folder.empty() ? std::u16string_view(u".") : folder);
  path.append(u"nkf32.dll");
  return path;
}

std::u16string FileNamePart(std::u16string_view path, const PathSyntax& syntax) {
  return syntax.FileNamePart(path);
}

TFormMain::TFormMain(TFormMainControls& controls, std::u16string exePath,
                     std::function<Clock::time_point()> now)
    : Controls_(controls), ExePath_(std::move(exePath)), Now_(std::move(now)) {
  // The queue, the display lock and the adapter (nothing loaded yet) are members, built before
  // this body runs, after the controls that the toolkit built first.
  JvThreadConvert = std::make_unique<TJvThread>();
  JvThreadConvert->Exclusive = true;
  JvThreadConvert->MaxCount = 0;
  JvThreadConvert->RunOnCreate = true;
  JvThreadConvert->FreeOnTerminate = true;
  JvThreadConvert->OnBegin = [this](TJvThread* sender) { JvThreadConvertBegin(sender); };
  JvThreadConvert->OnExecute = [this](TJvBaseThread* sender, void* params) {
    JvThreadConvertExecute(sender, params);
  };
  JvThreadConvert->OnFinish = [this](TJvBaseThread* sender) { JvThreadConvertFinish(sender); };
  Worker_ = std::make_unique<TConvertWorker>(FileNameList, Nkf, *JvThreadConvert, *this);

  // The help file is looked for once, here; links are followed.
  const std::u16string help = HelpFilePathFor(ExePath_);
  if (FileExists(help))
    HelpFile_ = help;

  SetDefaultSettings();
}

TFormMain::~TFormMain() {
  // Before anything else: a running conversion is asked to stop and waited for, its
  // synchronised calls and its finish handler served, while the controls, the adapter and the
  // queue still exist. The file in hand is still saved; the paths still pending are dropped.
  JvThreadConvert.reset();
  Worker_.reset();
  // Then the members go in reverse order of declaration: Nkf (unloading the component),
  // DisplayLock, FileNameList.
}

void TFormMain::SetDefaultSettings() {
  TConvertSettings defaults;
  defaults.CharsetFrom = 0;
  defaults.CharsetTo = 0;
  defaults.NameMode = TNameMode::AddText;
  defaults.NamePos = 0;
  defaults.NameText = kDefaultNameText;
  defaults.DirText = kDefaultDirText;
  Controls_.WriteSettings(defaults);
  Controls_.ShowConvertPanel(false);
}

void TFormMain::FirstIdle() {
  if (!FirstIdleAttached_)
    return;
  // Detached before anything else, so that it runs once whatever its outcome.
  FirstIdleAttached_ = false;
  LibraryLoaded_ = Nkf.load_library(LibraryPathFor(ExePath_)) != -1;
  if (!LibraryLoaded_) {
    Controls_.ShowWarning(DisplayText(Nkf.get_error_message()));
    Controls_.Close();
  }
}

void TFormMain::ResetProgress() {
  TLock lock(DisplayLock);
  PendingSteps_ = 0;  // steps from before the reset count no more
  ProgressPosition_ = 0;
  ProgressMaximum_ = FileNameList.Count();
  Controls_.SetProgress(ProgressPosition_, ProgressMaximum_);
}

void TFormMain::StepProgress() {
  if (DisplayThrottled()) {
    ++PendingSteps_;
    return;
  }
  AdvanceProgress(1);
}

void TFormMain::AdvanceProgress(int steps) {
  // Stops at the maximum rather than starting over.
  const int position = std::min(ProgressPosition_ + steps, ProgressMaximum_);
  if (position > ProgressPosition_) {
    ProgressPosition_ = position;
    Controls_.SetProgress(ProgressPosition_, ProgressMaximum_);
  }
}

void TFormMain::RefreshFileList() {
  TLock lock(DisplayLock);
  if (DisplayThrottled()) {
    ListPending_ = true;
    return;
  }
  ShowFileListNow();
}

bool TFormMain::DisplayThrottled() {
  // While a run goes on the worker steps the progress and refreshes the list for every file,
  // thousands of times a second for small files, and each redraw costs more than converting
  // such a file. So during a run the display is brought up to date at once unless that was
  // done within the last frame, and else at the frame's end: the user sees every frame's
  // state, and the worker does not wait for drawing that no screen could show.
  constexpr auto kFrame = std::chrono::milliseconds(16);
  const Clock::time_point now = Now_();
  const auto since = now - LastDisplay_;
  if (Converting() && Displayed_ && since < kFrame) {
    if (!FrameTimerActive_) {
      FrameTimerActive_ = true;
      Controls_.StartFrameTimer(static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(kFrame - since).count()));
    }
    return true;
  }
  Displayed_ = true;
  LastDisplay_ = now;
  return false;
}

void TFormMain::FrameTimerElapsed() {
  FrameTimerActive_ = false;
  ShowPendingDisplay();
}

void TFormMain::ShowPendingDisplay() {
  if (std::exchange(FrameTimerActive_, false))
    Controls_.StopFrameTimer();
  if (PendingSteps_ > 0)
    AdvanceProgress(std::exchange(PendingSteps_, 0));
  if (std::exchange(ListPending_, false))
    ShowFileListNow();
  Displayed_ = true;
  LastDisplay_ = Now_();
}

void TFormMain::ShowFileListNow() {
  TLock lock(DisplayLock);
  Controls_.SetFileListRowCount(FileNameList.Count());
  ListViewFileNameResize();
  // At once, not at the next paint: the user-interface thread may stay busy for a while.
  Controls_.RedrawFileListNow();
}

std::u16string TFormMain::ListViewFileNameData(int index) {
  // A name that is not UTF-8 is shown as it reads, not as the escapes it travels in.
  return DisplayText(FileNamePart(FileNameList.Get(index)));
}

void TFormMain::ListViewFileNameResize() {
  // The one column fills the list.
  Controls_.SetFileListColumnWidth(Controls_.FileListClientWidth() - 2);
}

bool TFormMain::IsNameTextInvalid() {
  const TConvertSettings settings = Controls_.ReadSettings();
  if (settings.NameMode == TNameMode::AddText) {
    if (!HoldsInvalidFileNameCharacter(settings.NameText))
      return false;
    Controls_.ShowWarning(u"ファイル名に使用できない文字が含まれています。");
  } else {
    if (!HoldsInvalidFileNameCharacter(settings.DirText))
      return false;
    Controls_.ShowWarning(u"フォルダ名に使用できない文字が含まれています。");
  }
  return true;
}

void TFormMain::WMDropFiles(HDROP drop) {
  DropHandleOwner handle(drop);
  if (IsNameTextInvalid())
    return;
  Controls_.SetStatusText(kDroppedText, true);

  std::vector<std::u16string> kept;
  const uint32_t count = DragQueryFile(drop, kDragQueryCount, nullptr, 0);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t length = DragQueryFile(drop, i, nullptr, 0);
    std::u16string path(length + 1, u'\0');
    DragQueryFile(drop, i, path.data(), length + 1);
    path.resize(length);
    // Folders, and items gone since the drop, are passed over without a word.
    if (FileExists(path))
      kept.push_back(std::move(path));
  }
  handle.Release();
  if (kept.empty())
    return;

  FileNameList.AddFiles(kept);
  StartRun();
}

// The list and the progress bar take in what the queue holds now, and a run starts unless one
// is going: a run going on takes the new paths from the queue itself.
void TFormMain::StartRun() {
  RefreshFileList();
  ResetProgress();
  if (JvThreadConvert->Count() == 0)
    JvThreadConvert->Execute(nullptr);
}

void TFormMain::JvThreadConvertBegin(TJvThread*) {
  ConvertSettings = Controls_.ReadSettings();
  ResetProgress();
  Controls_.EnableSettings(false);
  Controls_.ShowConvertPanel(true);
  Controls_.SetStatusText(kBeginText, false);
}

void TFormMain::JvThreadConvertExecute(TJvBaseThread*, void*) {
  Worker_->Execute(ConvertSettings);
}

void TFormMain::JvThreadConvertFinish(TJvBaseThread*) {
  ShowPendingDisplay();
  Controls_.ShowConvertPanel(false);
  Controls_.EnableSettings(true);
  Controls_.SetStatusText(kFinishText, false);
  // Paths dropped after the run last found the queue empty, but before it ended, found a run
  // still listed and started none: they start one now, once this run has left the list. A run
  // stopped by cancel or a declined question leaves its paths for the next drop.
  if (Worker_->EndedOnEmptyQueue() && !FileNameList.IsEmpty()) {
    Controls_.Post([self = std::weak_ptr<TFormMain*>(Self_)] {
      const auto alive = self.lock();
      if (alive == nullptr)
        return;
      TFormMain& form = **alive;
      if (form.JvThreadConvert && form.JvThreadConvert->Count() == 0 &&
          !form.FileNameList.IsEmpty())
        form.StartRun();
    });
  }
}

void TFormMain::BtnCancelClick() {
  FileNameList.Clear();
  JvThreadConvert->Terminate();
  // The file in hand is still finished, which for a large one takes a while: the emptied
  // list shows at once that nothing else will be converted.
  ShowFileListNow();
}

void TFormMain::ActionHelpHelpExecute() {
  if (HelpFile_.empty()) {
    Controls_.ShowWarning(u"ヘルプファイルが見つかりません。");
    return;
  }
  if (!Controls_.OpenHelp(HelpFile_))
    Controls_.ShowWarning(u"ヘルプファイルを開けません。");
}

void TFormMain::ActionHelpVersionExecute() {
  // Read afresh at every opening; when the resource cannot be read no box is shown and the
  // failure goes on to the caller.
  Controls_.ShowAboutBox(TAboutBoxTexts::OfRunningProgram(kApplicationTitle));
}

TAnswer TFormMain::AskToContinue(const std::u16string& text) {
  // The question names the file; its name is shown as it reads.
  return Controls_.AskQuestion(DisplayText(text));
}

}  // namespace quillora
