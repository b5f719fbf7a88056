#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

#include "app/FormMainControls.h"
#include "platform/Process.h"

class QAction;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeView;
class QWidget;
class QWindow;

namespace quillora {

class SyncBridge;
class TCategoryPanel;
class TCategoryPanelGroup;
class TFileNameListModel;
class TFormMain;
class TRadioGroup;

// The main window on Linux: Qt's controls for the naming and code settings, the drop prompt,
// the conversion panel with the pending files, progress and cancel, the status bar, and the
// Help and Version commands. It builds the controls, shows what TFormMain asks through
// TFormMainControls and forwards the user's actions to it; what the window does is TFormMain's.
class TMainWindow : public QMainWindow, public TFormMainControls {
  Q_OBJECT

 public:
  // How a warning is shown: a box with one OK button that returns when it is closed.
  using WarningPresenter = std::function<void(const std::u16string& text)>;
  // How a continue-or-stop question is asked: Yes, No or Cancel.
  using QuestionPresenter = std::function<TAnswer(const std::u16string& text)>;
  // How the Help command hands the help file to its viewer; false when it could not.
  using HelpOpener = std::function<bool(const std::u16string& path)>;

  // exePath is where the window looks for its help file and the conversion component.
  explicit TMainWindow(QWidget* owner = nullptr, std::u16string exePath = ExecutablePath());
  ~TMainWindow() override;

  // What the window does, for the tests that look at it through the window.
  TFormMain& Form() { return *Form_; }

  // Replace the real boxes and the help viewer (tests answer them this way); empty restores
  // the window's own.
  void SetWarningPresenter(WarningPresenter presenter);
  void SetQuestionPresenter(QuestionPresenter presenter);
  void SetHelpOpener(HelpOpener opener);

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

  // The controls, in the order of the window's description.
  TCategoryPanelGroup* CategoryPanelGroupConfig;
  TCategoryPanel* CategoryPanelCharSet;
  TCategoryPanel* CategoryPanelFileName;
  QRadioButton* RadioButtonFileNamePos;
  QComboBox* ComboBoxFileNamePos;
  QRadioButton* RadioButtonFileNameDir;
  QWidget* PanelMain;
  QLabel* LabelDragDrop;
  QWidget* PanelStatus;
  QPushButton* BtnCancel;
  QProgressBar* ProgressBar1;
  QLineEdit* EditFileNameText;
  QLabel* Label2;
  QSplitter* Splitter1;
  QLineEdit* EditFileNameDirText;
  QLabel* Label3;
  QObject* ActionManager1;
  QWidget* PanelConvert;
  QSplitter* Splitter2;
  QAction* ActionHelpHelp;
  QAction* ActionHelpVersion;
  QTreeView* ListViewFileName;
  QWidget* GridPanel1;
  TRadioGroup* RadioGroupCharsetFrom;
  TRadioGroup* RadioGroupCharsetTo;
  QStatusBar* StatusBar1;
  QToolBar* ActionToolBar1;

 signals:
  // The first idle moment has come and gone; loaded tells whether the conversion component
  // is ready.
  void FirstIdleFinished(bool loaded);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // MainWindowLayout.cpp: the controls and where they sit.
  void BuildForm();
  void BuildSettingsColumn();
  void BuildMainPanel();
  void BuildToolBar();
  void FirstIdle();

  // Serves the worker's synchronised calls from this thread's event loop; outlives Form_.
  std::unique_ptr<SyncBridge> Sync_;
  TFileNameListModel* ListModel_ = nullptr;
  QTimer* FrameTimer_ = nullptr;
  QWindow* WatchedWindow_ = nullptr;
  bool FirstIdleQueued_ = false;
  WarningPresenter ShowWarning_;
  QuestionPresenter Ask_;
  HelpOpener OpenHelp_;
  std::unique_ptr<TFormMain> Form_;
};

}  // namespace quillora
