#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/FormMainControls.h"
#include "app/UnitFormMain.h"

#include <windows.h>
// The system's macros would rename the program's own functions of these names.
#undef FormatMessage
#undef DragQueryFile

namespace quillora {

class TFormMain;

// The main window on Windows: native controls for the naming and code settings, the drop
// prompt, the conversion panel with its owner-data list, progress bar and cancel button, the
// status bar and the toolbar with the Help and Version commands. It builds the controls, shows
// what TFormMain asks through TFormMainControls and forwards the user's actions and the shell's
// drops to it; what the window does is TFormMain's.
class TMainWindow : public TFormMainControls {
 public:
  // Makes the window, centred on its screen and not yet shown, and the behaviour behind it.
  // Throws Exception when a window cannot be made.
  explicit TMainWindow(std::u16string exePath);
  ~TMainWindow() override;
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  HWND Handle() const { return Window_; }
  // The Alt+Z and Alt+Y keys of the toolbar's buttons.
  HACCEL Accelerators() const { return Accelerators_; }
  // Whether the first idle moment is still to come; RunFirstIdle lets it come.
  bool FirstIdlePending() const;
  void RunFirstIdle();

  // TFormMainControls.
  TConvertSettings ReadSettings() const override;
  void WriteSettings(const TConvertSettings& settings) override;
  void EnableSettings(bool enabled) override;
  void ShowConvertPanel(bool shown) override;
  void SetProgress(int position, int maximum) override;
  void SetFileListRowCount(int count) override;
  void RedrawFileListNow() override;
  int FileListClientWidth() const override;
  void SetFileListColumnWidth(int width) override;
  void ShowWarning(const std::u16string& text) override;
  TAnswer AskQuestion(const std::u16string& text) override;
  void ShowAboutBox(const TAboutBoxTexts& texts) override;
  bool OpenHelp(const std::u16string& helpFile) override;
  void SetStatusText(const std::u16string& text, bool redrawNow) override;
  void Close() override;
  void StartFrameTimer(int milliseconds) override;
  void StopFrameTimer() override;
  void Post(std::function<void()> call) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ColumnProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleColumn(HWND column, UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(int id, int code);
  LRESULT OnNotify(const NMHDR& header);
  void OnClose();

  void CreateControls();
  void MakeFonts();
  void ApplyFonts();
  // Pixels at the window's DPI for a length at 96 dots per inch.
  int S(int length) const;
  void Layout();
  void LayoutColumn();
  void ScrollColumn(int position);
  void ToggleCategory(int index);
  bool OnSplitter(POINT point, int* which) const;

  HWND Window_ = nullptr;
  HACCEL Accelerators_ = nullptr;
  UINT Dpi_ = 96;
  HFONT Font_ = nullptr;
  HFONT PromptFont_ = nullptr;
  HICON CancelIcon_ = nullptr;
  HMODULE HtmlHelp_ = nullptr;

  // The controls, named as in the window's description.
  HWND ActionToolBar1 = nullptr;
  HWND CategoryPanelGroupConfig = nullptr;
  HWND CategoryHeaders_[2] = {};
  bool CategoryExpanded_[2] = {true, true};
  HWND RadioButtonFileNamePos = nullptr;
  HWND ComboBoxFileNamePos = nullptr;
  HWND EditFileNameText = nullptr;
  HWND Label2 = nullptr;
  HWND RadioButtonFileNameDir = nullptr;
  HWND Label3 = nullptr;
  HWND EditFileNameDirText = nullptr;
  HWND RadioGroupCharsetFrom = nullptr;
  HWND CharsetFromButtons_[5] = {};
  HWND RadioGroupCharsetTo = nullptr;
  HWND CharsetToButtons_[4] = {};
  HWND LabelDragDrop = nullptr;
  HWND ListViewFileName = nullptr;
  HWND ProgressBar1 = nullptr;
  HWND BtnCancel = nullptr;
  HWND StatusBar1 = nullptr;

  // The splitters' positions in pixels at the current DPI, and the column's scroll position.
  int ColumnWidth_ = 0;
  int ConvertHeight_ = 0;
  int ColumnScroll_ = 0;
  int Dragging_ = 0;  // 1 the vertical splitter, 2 the horizontal one
  bool ConvertShown_ = false;
  bool FirstIdlePending_ = true;
  // The text of the row the list asked for last: it must live until the list has drawn it.
  std::wstring RowText_;
  std::deque<std::function<void()>> Posted_;
  std::unique_ptr<TFormMain> Form_;
};

// Runs fn and shows whatever it throws in a box, as the program's exception report: for
// handlers that the system calls, which exceptions must not cross.
void Guarded(const std::function<void()>& fn) noexcept;
void ShowException(std::exception_ptr error) noexcept;

}  // namespace quillora
