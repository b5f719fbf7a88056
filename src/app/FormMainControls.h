#pragma once

#include <functional>
#include <string>

#include "job/ConvertWorker.h"

namespace quillora {

struct TAboutBoxTexts;

// What the main window's behaviour (TFormMain) needs of the controls that show it. A toolkit
// implements these on the user-interface thread; every call comes from that thread. They say
// what the window does, not how a toolkit does it, so that one behaviour serves every toolkit
// and the unit tests, which record the calls instead of drawing.

// The settings column: how output files are named and from which code to which.
class TSettingsControls {
 public:
  virtual ~TSettingsControls() = default;
  // The choices as the controls show them now.
  virtual TConvertSettings ReadSettings() const = 0;
  // Puts the choices into the controls, in the order of the fields.
  virtual void WriteSettings(const TConvertSettings& settings) = 0;
  // Off for the whole of a run, so that the controls and the run's copy of them agree.
  virtual void EnableSettings(bool enabled) = 0;
};

// The conversion panel: the list of pending files, the progress bar and the cancel button.
class TConvertPanelControls {
 public:
  virtual ~TConvertPanelControls() = default;
  virtual void ShowConvertPanel(bool shown) = 0;
  virtual void SetProgress(int position, int maximum) = 0;
  // The list holds no rows of its own, only their count; it asks TFormMain::ListViewFileNameData
  // for the text of each row it draws.
  virtual void SetFileListRowCount(int count) = 0;
  // Draws the list now, not at the next paint: the user-interface thread may stay busy.
  virtual void RedrawFileListNow() = 0;
  virtual int FileListClientWidth() const = 0;
  virtual void SetFileListColumnWidth(int width) = 0;
};

// Boxes that wait for the user.
class TMessageControls {
 public:
  virtual ~TMessageControls() = default;
  // A warning with a single OK button; returns when it is closed.
  virtual void ShowWarning(const std::u16string& text) = 0;
  // A confirmation with Yes, No and Cancel; closing it counts as Cancel.
  virtual TAnswer AskQuestion(const std::u16string& text) = 0;
  // The About box with these texts, modal and owned by the window; returns when it is closed.
  virtual void ShowAboutBox(const TAboutBoxTexts& texts) = 0;
  // Shows the help file's table of contents; false when the file cannot be shown.
  virtual bool OpenHelp(const std::u16string& helpFile) = 0;
};

// The window itself and its event loop.
class TWindowControls {
 public:
  virtual ~TWindowControls() = default;
  // The status bar's one text; redrawNow draws it before the call returns.
  virtual void SetStatusText(const std::u16string& text, bool redrawNow) = 0;
  // Closes the window, which ends the program.
  virtual void Close() = 0;
  // A one-shot timer that calls TFormMain::FrameTimerElapsed after `milliseconds`; starting
  // it again replaces the earlier start.
  virtual void StartFrameTimer(int milliseconds) = 0;
  virtual void StopFrameTimer() = 0;
  // Runs call on this thread once every event already waiting has been handled.
  virtual void Post(std::function<void()> call) = 0;
};

class TFormMainControls : public TSettingsControls,
                          public TConvertPanelControls,
                          public TMessageControls,
                          public TWindowControls {};

}  // namespace quillora
