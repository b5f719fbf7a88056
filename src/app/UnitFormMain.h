#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/FormMainControls.h"
#include "conv/Tnkf.h"
#include "job/ConvertWorker.h"
#include "job/TJvThread.h"
#include "job/TThreadFileNameList.h"
#include "platform/DropFiles.h"
#include "platform/PathSyntax.h"

namespace quillora {

// The application's title: the window's caption, the taskbar's name and the About box's
// product name.
inline constexpr char16_t kApplicationTitle[] = u"Quillora";

// The help file that belongs to the executable at exePath: its path with the extension of the
// file name replaced by ".CHM", or with ".CHM" appended when the name has none.
std::u16string HelpFilePathFor(std::u16string_view exePath,
                               const PathSyntax& syntax = PathSyntax::Native());

// The conversion component's path: the executable's folder, one delimiter, "nkf32.dll".
std::u16string LibraryPathFor(std::u16string_view exePath,
                              const PathSyntax& syntax = PathSyntax::Native());

// The file-name part of a path as the file list shows it.
std::u16string FileNamePart(std::u16string_view path,
                            const PathSyntax& syntax = PathSyntax::Native());

// True when the text holds a character that no file name may hold: the controls U+0000 to
// U+001F and " * / : < > ? \ |. Output names stay portable, so the set is the same everywhere.
bool HoldsInvalidFileNameCharacter(std::u16string_view text);

// What the main window does, whatever toolkit draws it: it owns the queue of pending files,
// the adapter over the conversion component and the worker-thread component, takes dropped
// files in, runs the conversions and answers the window's commands. It reaches its controls
// only through TFormMainControls; the toolkit's window forwards its events to the operations
// below. Everything here runs on the user-interface thread, except JvThreadConvertExecute.
class TFormMain : public TConvertView {
 public:
  using Clock = std::chrono::steady_clock;

  // exePath is where the window looks for its help file and the conversion component. The
  // controls must outlive the window's behaviour: its destructor still shows a run's end.
  TFormMain(TFormMainControls& controls, std::u16string exePath,
            std::function<Clock::time_point()> now = &Clock::now);
  ~TFormMain() override;
  TFormMain(const TFormMain&) = delete;
  TFormMain& operator=(const TFormMain&) = delete;

  void SetDefaultSettings();

  // Loads the conversion component, once, at the first idle moment with the window on screen;
  // on failure warns with the adapter's text and closes the window.
  void FirstIdle();
  // Whether FirstIdle is still to run; the toolkit detaches it when the window closes before
  // its first idle moment.
  bool FirstIdleAttached() const { return FirstIdleAttached_; }
  void DetachFirstIdle() { FirstIdleAttached_ = false; }
  bool LibraryLoaded() const { return LibraryLoaded_; }

  void ResetProgress();
  void StepProgress() override;
  void RefreshFileList() override;
  // The caption of the file list's row at index: the file-name part of that pending path,
  // empty when the queue has no entry there any more.
  std::u16string ListViewFileNameData(int index);
  void ListViewFileNameResize();
  // The frame timer has run out: the display catches up with what waited for the frame's end.
  void FrameTimerElapsed();

  // The drop of files from the desktop: every dropped file that exists joins the queue and a
  // run starts when none is going. Releases the handle on every way out.
  void WMDropFiles(HDROP drop);
  // True, after the warning of the chosen naming mode, when its text cannot be part of a name.
  bool IsNameTextInvalid();

  void JvThreadConvertBegin(TJvThread* Sender);
  void JvThreadConvertExecute(TJvBaseThread* Sender, void* Params);
  void JvThreadConvertFinish(TJvBaseThread* Sender);
  void BtnCancelClick();
  void ActionHelpHelpExecute();
  void ActionHelpVersionExecute();

  TAnswer AskToContinue(const std::u16string& text) override;

  // For the toolkit's window and the tests: what is to be seen, never a way to change it.
  // The help file picked at start, empty when there is none.
  const std::u16string& HelpFile() const { return HelpFile_; }
  int32_t PendingCount() { return FileNameList.Count(); }
  std::u16string PendingAt(int32_t index) { return FileNameList.Get(index); }
  // Whether a conversion run is listed.
  bool Converting() const { return JvThreadConvert != nullptr && JvThreadConvert->Count() > 0; }

 private:
  // During a run the display is brought up to date at most once a frame.
  bool DisplayThrottled();
  void AdvanceProgress(int steps);
  void ShowPendingDisplay();
  // Brings the file list up to the queue and redraws it at once.
  void ShowFileListNow();
  void StartRun();

  TFormMainControls& Controls_;
  const std::u16string ExePath_;
  const std::function<Clock::time_point()> Now_;
  std::u16string HelpFile_;
  bool FirstIdleAttached_ = true;
  bool LibraryLoaded_ = false;

  // Declared in the order they are built; C++ releases them in reverse, which is the order
  // the window must let go of them: the adapter, then the lock, then the queue.
  TThreadFileNameList FileNameList;
  TLockObject DisplayLock;
  TNkf Nkf;

  // The worker-thread component that runs the conversions, one run at a time; destroyed first
  // of all, so that a run still going has everything it uses.
  std::unique_ptr<TJvThread> JvThreadConvert;
  // The settings of the current run, copied from the controls when it begins.
  TConvertSettings ConvertSettings;
  std::unique_ptr<TConvertWorker> Worker_;

  // What the display shows and what waits for the frame's end.
  int ProgressPosition_ = 0;
  int ProgressMaximum_ = 0;
  int PendingSteps_ = 0;
  bool ListPending_ = false;
  bool FrameTimerActive_ = false;
  bool Displayed_ = false;
  Clock::time_point LastDisplay_;
  // Calls posted to the event loop hold this weakly: one that comes after the window has gone
  // does nothing.
  std::shared_ptr<TFormMain*> Self_ = std::make_shared<TFormMain*>(this);
};

}  // namespace quillora
