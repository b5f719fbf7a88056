#include "app/qt/MainWindow.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "app/UnitFormMain.h"
#include "app/qt/Application.h"
#include "app/qt/CategoryPanel.h"
#include "app/qt/FileNameListModel.h"
#include "app/qt/HelpViewer.h"
#include "app/qt/QtText.h"
#include "app/qt/RadioGroup.h"
#include "app/qt/SyncBridge.h"
#include "app/qt/UnitFormAboutBox.h"
#include "platform/DropFiles.h"
#include "platform/Exception.h"
#include "platform/UriList.h"

namespace quillora {
namespace {

// The local files among the dropped items; what is not a file of this machine cannot be
// converted and is not offered to the window. The URI list is read as the bytes it is and
// decoded here, byte for byte: Qt's own reading turns a name that is not UTF-8 into another
// name, and the file would not be found.
// The drag's "text/uri-list", empty when it offers none.
std::string_view UriList(const QMimeData* data, QByteArray& holder) {
  static const QString kUriList = QStringLiteral("text/uri-list");
  if (data == nullptr || !data->hasFormat(kUriList))
    return {};
  holder = data->data(kUriList);
  return std::string_view(holder.constData(), static_cast<size_t>(holder.size()));
}

std::vector<std::u16string> DroppedLocalPaths(const QMimeData* data) {
  QByteArray holder;
  return LocalPathsFromUriList(UriList(data, holder));
}

bool AnyDroppedLocalPath(const QMimeData* data) {
  QByteArray holder;
  return UriListHasLocalPath(UriList(data, holder));
}

}  // namespace

TMainWindow::TMainWindow(QWidget* owner, std::u16string exePath) : QMainWindow(owner) {
  // Calls from the conversion runs reach this thread through the event loop.
  Sync_ = std::make_unique<SyncBridge>();
  BuildForm();
  FrameTimer_ = new QTimer(this);
  FrameTimer_->setSingleShot(true);
  connect(FrameTimer_, &QTimer::timeout, this,
          [this] { Guarded([this] { Form_->FrameTimerElapsed(); }); });
  connect(BtnCancel, &QPushButton::clicked, this,
          [this] { Guarded([this] { Form_->BtnCancelClick(); }); });
  SetWarningPresenter(nullptr);
  SetQuestionPresenter(nullptr);
  SetHelpOpener(nullptr);

  // The queue, the adapter and the rest of what the window does; it puts the start values
  // into the controls.
  Form_ = std::make_unique<TFormMain>(*this, std::move(exePath));

  // Files dropped from the desktop are the program's only input, wherever on the window they
  // land: no control takes a drop for itself (an edit box would take the text a file manager
  // offers beside the files, and type the file's address into the name), so every drop comes
  // to the window.
  for (QWidget* child : findChildren<QWidget*>())
    child->setAcceptDrops(false);
  setAcceptDrops(true);
}

TMainWindow::~TMainWindow() {
  // A run still going ends while the controls it shows its end on still exist.
  Form_.reset();
  // No row is drawn from here on.
  ListModel_->SetRowTextFunction(nullptr);
  ListViewFileName->viewport()->removeEventFilter(this);
  if (WatchedWindow_ != nullptr)
    WatchedWindow_->removeEventFilter(this);
}

void TMainWindow::SetWarningPresenter(WarningPresenter presenter) {
  ShowWarning_ = presenter ? std::move(presenter) : [this](const std::u16string& text) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), Q(text),
                    QMessageBox::Ok, this);
    box.exec();
  };
}

void TMainWindow::SetQuestionPresenter(QuestionPresenter presenter) {
  Ask_ = presenter ? std::move(presenter) : [this](const std::u16string& text) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), Q(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    switch (box.exec()) {
      case QMessageBox::Yes:
        return TAnswer::Yes;
      case QMessageBox::No:
        return TAnswer::No;
      default:
        return TAnswer::Cancel;
    }
  };
}

void TMainWindow::SetHelpOpener(HelpOpener opener) {
  OpenHelp_ = opener ? std::move(opener) : [this](const std::u16string& path) {
    try {
      return THelpViewer::ShowContents(this, path) != nullptr;
    } catch (const Exception&) {
      return false;  // the file is there but is no help file that can be read
    }
  };
}

void TMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The first idle moment counts only once the window is on screen: watch for its exposure.
  if (Form_->FirstIdleAttached() && WatchedWindow_ == nullptr && windowHandle() != nullptr) {
    WatchedWindow_ = windowHandle();
    WatchedWindow_->installEventFilter(this);
  }
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListViewFileName->viewport() && event->type() == QEvent::Resize) {
    if (Form_ != nullptr)
      Form_->ListViewFileNameResize();
  } else if (watched == WatchedWindow_ && event->type() == QEvent::Expose &&
             WatchedWindow_->isExposed() && Form_->FirstIdleAttached() && !FirstIdleQueued_) {
    FirstIdleQueued_ = true;
    // A zero-time timer fires once every event already waiting has been handled.
    QTimer::singleShot(0, this, [this] { Guarded([this] { FirstIdle(); }); });
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainWindow::FirstIdle() {
  if (!Form_->FirstIdleAttached())
    return;
  if (WatchedWindow_ != nullptr) {
    WatchedWindow_->removeEventFilter(this);
    WatchedWindow_ = nullptr;
  }
  // Closed before its first idle moment: the program is ending, and a box now would be an
  // orphan.
  if (!isVisible()) {
    Form_->DetachFirstIdle();
    return;
  }
  Form_->FirstIdle();
  emit FirstIdleFinished(Form_->LibraryLoaded());
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // Only files can be converted: anything else is refused before it is dropped.
  if (AnyDroppedLocalPath(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TMainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (AnyDroppedLocalPath(event->mimeData()))
    event->acceptProposedAction();
  else
    event->ignore();
}

void TMainWindow::dropEvent(QDropEvent* event) {
  std::vector<std::u16string> paths = DroppedLocalPaths(event->mimeData());
  if (paths.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  Form_->WMDropFiles(MakeDropHandle(std::move(paths)));
}

TConvertSettings TMainWindow::ReadSettings() const {
  TConvertSettings settings;
  settings.CharsetFrom = RadioGroupCharsetFrom->ItemIndex();
  settings.CharsetTo = RadioGroupCharsetTo->ItemIndex();
  settings.NameMode =
      RadioButtonFileNamePos->isChecked() ? TNameMode::AddText : TNameMode::SubFolder;
  settings.NamePos = ComboBoxFileNamePos->currentIndex();
  settings.NameText = U(EditFileNameText->text());
  settings.DirText = U(EditFileNameDirText->text());
  return settings;
}

void TMainWindow::WriteSettings(const TConvertSettings& settings) {
  RadioGroupCharsetFrom->SetItemIndex(settings.CharsetFrom);
  RadioGroupCharsetTo->SetItemIndex(settings.CharsetTo);
  (settings.NameMode == TNameMode::AddText ? RadioButtonFileNamePos : RadioButtonFileNameDir)
      ->setChecked(true);
  ComboBoxFileNamePos->setCurrentIndex(settings.NamePos);
  EditFileNameText->setText(Q(settings.NameText));
  EditFileNameDirText->setText(Q(settings.DirText));
}

void TMainWindow::EnableSettings(bool enabled) {
  CategoryPanelGroupConfig->setEnabled(enabled);
}

void TMainWindow::ShowConvertPanel(bool shown) {
  PanelConvert->setVisible(shown);
}

void TMainWindow::SetProgress(int position, int maximum) {
  // Qt draws a bar whose range is 0..0 as busy, moving for as long as it stays so: when the
  // worker took the just-dropped file before the reset, the whole run would show no progress.
  // Nothing to count shows as an empty bar instead.
  ProgressBar1->setMaximum(std::max(maximum, 1));
  ProgressBar1->setValue(position);
}

void TMainWindow::SetFileListRowCount(int count) {
  ListModel_->SetRowCount(count);
}

void TMainWindow::RedrawFileListNow() {
  // The rows' layout now, before the paint, rather than from the view's own timer afterwards:
  // that would paint the list a second time, once per frame of a run.
  ListViewFileName->doItemsLayout();
  ListViewFileName->viewport()->repaint();
}

int TMainWindow::FileListClientWidth() const {
  return ListViewFileName->viewport()->width();
}

void TMainWindow::SetFileListColumnWidth(int width) {
  ListViewFileName->header()->resizeSection(0, width);
}

void TMainWindow::ShowWarning(const std::u16string& text) {
  ShowWarning_(text);
}

TAnswer TMainWindow::AskQuestion(const std::u16string& text) {
  return Ask_(text);
}

void TMainWindow::ShowAboutBox(const TAboutBoxTexts& texts) {
  // On the stack: the box is destroyed when it closes, and also when showing it throws.
  TFormAboutBox box(this, texts);
  box.exec();
}

bool TMainWindow::OpenHelp(const std::u16string& helpFile) {
  return OpenHelp_(helpFile);
}

void TMainWindow::SetStatusText(const std::u16string& text, bool redrawNow) {
  StatusBar1->showMessage(Q(text));
  if (redrawNow)
    StatusBar1->repaint();
}

void TMainWindow::Close() {
  close();
}

void TMainWindow::StartFrameTimer(int milliseconds) {
  FrameTimer_->start(milliseconds);
}

void TMainWindow::StopFrameTimer() {
  FrameTimer_->stop();
}

void TMainWindow::Post(std::function<void()> call) {
  QTimer::singleShot(0, this, [call = std::move(call)] { Guarded(call); });
}

}  // namespace quillora
