/*
 * Qt Test suite for the main window. Each slot builds a window in a temporary folder through
 * Fixture, which records warnings and help-open requests in lists instead of showing anything. The
 * slots then check object names, captions, layout, start values, keyboard and accessibility
 * behaviour, and how exceptions are reported. Whether nkf32.dll loads at the first idle moment
 * depends on whether CopyLibraryInto put a library beside the executable path given to the window.
 * wholeProgram instead starts a separate probe executable as a child process and compares its
 * standard output lines with the expected rows.
 */
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/UnitFormMain.h"
#include "app/qt/Application.h"
#include "app/qt/CategoryPanel.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtText.h"
#include "app/qt/RadioGroup.h"
#include "conv/Tnkf.h"
#include "platform/Exception.h"
#include "platform/Text.h"

namespace quillora {
namespace {

// Path of a loadable library; CopyLibraryInto copies it into a test folder under the name
// nkf32.dll.
const QString kLoadableLibrary = QStringLiteral(QUILLORA_LOADABLE_NKF32);
// Probe executable that wholeProgram copies into its folder and runs; its output lines are what
// the rows of wholeProgram_data expect.
const QString kProbe = QStringLiteral(QUILLORA_PROBE);

// A window whose warnings and help requests are recorded instead of shown.
struct Fixture {
  // The executable path handed to the window is folder + '/' + exeName, e.g. "<tmp>/quillora". The
  // tests expect nkf32.dll and quillora.CHM to be looked for beside that path, so they place those
  // files in the same folder.
  explicit Fixture(const QString& folder, const QString& exeName = QStringLiteral("quillora"))
      : form(std::make_unique<TMainWindow>(nullptr, U(folder + QLatin1Char('/') + exeName))) {
    // Both lambdas capture this, so a Fixture must stay where it was built; moving it would leave
    // the window calling into the old object.
    form->SetWarningPresenter([this](const std::u16string& text) { warnings << Q(text); });
    form->SetHelpOpener([this](const std::u16string& path) {
      opened << Q(path);
      // The returned flag tells the window whether the viewer opened the file; helpCommand sets it
      // to false to make the window warn.
      return helpOpens;
    });
  }

  std::unique_ptr<TMainWindow> form;
  QStringList warnings;
  QStringList opened;
  bool helpOpens = true;
};

// Shows the window and waits until its first idle moment has come and gone.
bool ShowAndPassFirstIdle(TMainWindow& form) {
  // The spy is attached before show() so that an emission triggered by showing cannot be missed.
  QSignalSpy done(&form, &TMainWindow::FirstIdleFinished);
  form.show();
  // Returns false if nothing arrives within 5 seconds; callers wrap this in QVERIFY so a timeout
  // fails the test.
  return done.wait(5000);
}

bool CopyLibraryInto(const QString& folder) {
  // QFile::copy does not overwrite an existing file and returns false then, so each call needs a
  // folder without nkf32.dll.
  return QFile::copy(kLoadableLibrary, folder + QStringLiteral("/nkf32.dll"));
}

// The toolbar's buttons, left to right.
QList<QToolButton*> ToolBarButtons(const TMainWindow& form) {
  QList<QToolButton*> buttons;
  for (QAction* action : form.ActionToolBar1->actions()) {
    // Actions whose widget is not a QToolButton, such as separators, are skipped, so indexes in
    // the result count only buttons.
    if (auto* button = qobject_cast<QToolButton*>(form.ActionToolBar1->widgetForAction(action))) {
      buttons << button;
    }
  }
  return buttons;
}

QStringList ToolBarCaptions(const TMainWindow& form) {
  QStringList captions;
  for (QToolButton* button : ToolBarButtons(form)) {
    captions << button->text();
  }
  return captions;
}

// A receiver whose every event handler throws the value it was given.
template <typename Thrown>
class Thrower : public QObject {
 public:
  explicit Thrower(Thrown value) : value_(std::move(value)) {}
  // Every event delivered to this object throws a copy of value_, including events Qt sends on its
  // own, so these objects must only exist inside the exception test.
  bool event(QEvent*) override { throw value_; }

 private:
  Thrown value_;
};

}  // namespace

// Qt Test runs these private slots in declaration order; wholeProgram_data supplies the rows that
// wholeProgram is run once for.
class TestFormMain : public QObject {
  Q_OBJECT

 private slots:
  void controlsCarryTheirNamesTextsAndStartValues();
  void layoutAtStart();
  void setDefaultSettingsPutsBackTheStartValues();
  void categoryPanelCollapsesToItsHeader();
  void firstIdleWaitsForTheWindowOnScreen();
  void loadFailureWarnsOnceAndCloses();
  void loadSuccessShowsNothing();
  void loadFailureThroughTheRealMessageBox();
  void wholeProgram_data();
  void wholeProgram();
  void helpCommand();
  void columnFillsTheListAfterResizeAndRefresh();
  void escapePressesCancelOnlyWhileItIsShown();
  void accessibleNames();
  void tabFollowsTheRows();
  void exceptionsFromHandlersAreShownAndTheLoopGoesOn();
};

void TestFormMain::controlsCarryTheirNamesTextsAndStartValues() {
  QTemporaryDir dir;
  Fixture f(dir.path());
  TMainWindow& w = *f.form;

  // Each expected object name is paired with the member pointer the window exposes for it.
  const std::pair<const char*, QObject*> members[] = {
      {"CategoryPanelGroupConfig", w.CategoryPanelGroupConfig},
      {"CategoryPanelCharSet", w.CategoryPanelCharSet},
      {"CategoryPanelFileName", w.CategoryPanelFileName},
      {"RadioButtonFileNamePos", w.RadioButtonFileNamePos},
      {"ComboBoxFileNamePos", w.ComboBoxFileNamePos},
      {"RadioButtonFileNameDir", w.RadioButtonFileNameDir},
      {"PanelMain", w.PanelMain},
      {"LabelDragDrop", w.LabelDragDrop},
      {"PanelStatus", w.PanelStatus},
      {"BtnCancel", w.BtnCancel},
      {"ProgressBar1", w.ProgressBar1},
      {"EditFileNameText", w.EditFileNameText},
      {"Label2", w.Label2},
      {"Splitter1", w.Splitter1},
      {"EditFileNameDirText", w.EditFileNameDirText},
      {"Label3", w.Label3},
      {"ActionManager1", w.ActionManager1},
      {"PanelConvert", w.PanelConvert},
      {"Splitter2", w.Splitter2},
      {"ActionHelpHelp", w.ActionHelpHelp},
      {"ActionHelpVersion", w.ActionHelpVersion},
      {"ListViewFileName", w.ListViewFileName},
      {"GridPanel1", w.GridPanel1},
      {"RadioGroupCharsetFrom", w.RadioGroupCharsetFrom},
      {"RadioGroupCharsetTo", w.RadioGroupCharsetTo},
      {"StatusBar1", w.StatusBar1},
      {"ActionToolBar1", w.ActionToolBar1},
  };
  // findChild searches all descendants. Comparing the result with the member fails both when the
  // name is absent and when it resolves to a different object than the member.
  for (const auto& [name, member] : members) {
    QObject* found = w.findChild<QObject*>(QLatin1String(name));
    QVERIFY2(found != nullptr, name);
    QCOMPARE(found, member);
  }
  QCOMPARE(w.objectName(), QStringLiteral("FormMain"));
  QCOMPARE(w.windowTitle(), QStringLiteral("Quillora"));

  // The toolbar's buttons carry their own captions with access keys; the actions keep theirs.
  QCOMPARE(ToolBarCaptions(w),
           QStringList({QStringLiteral("ヘルプ(&Z)"), QStringLiteral("バージョン情報(&Y)")}));
  QCOMPARE(w.ActionHelpHelp->text(), QStringLiteral("ヘルプ"));
  QCOMPARE(w.ActionHelpVersion->text(), QStringLiteral("バージョン情報"));
  QCOMPARE(w.ActionHelpHelp->property("category").toString(), QStringLiteral("ヘルプ"));
  QCOMPARE(w.ActionHelpVersion->property("category").toString(), QStringLiteral("ヘルプ"));
  QVERIFY(w.ActionHelpHelp->isEnabled());
  QVERIFY(w.ActionHelpVersion->isEnabled());
  QVERIFY(ToolBarButtons(w).at(0)->isEnabled());
  QVERIFY(ToolBarButtons(w).at(1)->isEnabled());

  QCOMPARE(w.CategoryPanelFileName->Caption(), QStringLiteral("ファイル名"));
  QCOMPARE(w.CategoryPanelCharSet->Caption(), QStringLiteral("文字コード"));
  QVERIFY(w.CategoryPanelFileName->Expanded());
  QVERIFY(w.CategoryPanelCharSet->Expanded());
  QCOMPARE(w.RadioButtonFileNamePos->text(), QStringLiteral("ファイル名の"));
  QCOMPARE(w.RadioButtonFileNameDir->text(), QStringLiteral("フォルダを作ってその中に保存"));
  QCOMPARE(w.ComboBoxFileNamePos->count(), 2);
  QCOMPARE(w.ComboBoxFileNamePos->itemText(0), QStringLiteral("前に"));
  QCOMPARE(w.ComboBoxFileNamePos->itemText(1), QStringLiteral("後ろに"));
  QVERIFY(!w.ComboBoxFileNamePos->isEditable());
  QCOMPARE(w.Label2->text(), QStringLiteral("をつけて保存"));
  QCOMPARE(w.Label3->text(), QStringLiteral("フォルダ名"));
  QCOMPARE(w.RadioGroupCharsetFrom->title(), QStringLiteral("変換元"));
  QCOMPARE(w.RadioGroupCharsetFrom->Items(),
           QStringList({QStringLiteral("自動認識"), QStringLiteral("Shift_JIS"),
                        QStringLiteral("JIS"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8")}));
  QCOMPARE(w.RadioGroupCharsetTo->title(), QStringLiteral("変換先"));
  QCOMPARE(w.RadioGroupCharsetTo->Items(),
           QStringList({QStringLiteral("Shift_JIS"), QStringLiteral("JIS"),
                        QStringLiteral("EUC-JP"), QStringLiteral("UTF-8")}));

  QCOMPARE(w.LabelDragDrop->text(),
           QStringLiteral("ファイルをここにドラッグ&ドロップしてください。"));
  QCOMPARE(w.LabelDragDrop->textFormat(), Qt::PlainText);
  QVERIFY(w.LabelDragDrop->wordWrap());
  QCOMPARE(w.LabelDragDrop->font().pixelSize(), 21);
  QVERIFY(w.LabelDragDrop->alignment() & Qt::AlignVCenter);
  QCOMPARE(w.BtnCancel->text(), QStringLiteral("キャンセル"));
  QVERIFY(!w.BtnCancel->icon().isNull());
  QVERIFY(w.StatusBar1->currentMessage().isEmpty());

  // At start the list has one titled column, no rows and a 300-pixel section.
  // columnFillsTheListAfterResizeAndRefresh checks how that width changes once the window is
  // shown.
  QAbstractItemModel* list = w.ListViewFileName->model();
  QCOMPARE(list->columnCount(), 1);
  QCOMPARE(list->rowCount(), 0);
  QCOMPARE(list->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ファイル名"));
  QCOMPARE(w.ListViewFileName->header()->sectionSize(0), 300);
  QCOMPARE(w.ListViewFileName->selectionBehavior(), QAbstractItemView::SelectRows);
  QCOMPARE(w.ListViewFileName->editTriggers(), QAbstractItemView::NoEditTriggers);

  // Start values.
  QCOMPARE(w.RadioGroupCharsetFrom->ItemIndex(), 0);
  QCOMPARE(w.RadioGroupCharsetTo->ItemIndex(), 0);
  QVERIFY(w.RadioButtonFileNamePos->isChecked());
  QVERIFY(!w.RadioButtonFileNameDir->isChecked());
  QCOMPARE(w.ComboBoxFileNamePos->currentIndex(), 0);
  QCOMPARE(w.EditFileNameText->text(), QStringLiteral("s-"));
  QCOMPARE(w.EditFileNameDirText->text(), QStringLiteral("変換済み"));
  QVERIFY(w.PanelConvert->isHidden());
  QVERIFY(f.warnings.isEmpty());
}

void TestFormMain::layoutAtStart() {
  QTemporaryDir dir;
  // The library is copied so the first idle moment succeeds and the window stays open; without it
  // the window closes, as loadFailureWarnsOnceAndCloses shows.
  QVERIFY(CopyLibraryInto(dir.path()));
  Fixture f(dir.path());
  TMainWindow& w = *f.form;
  QVERIFY(ShowAndPassFirstIdle(w));

  QCOMPARE(w.size(), QSize(517, 323));
  const QRect screen = w.screen()->availableGeometry();
  // A tolerance of one pixel allows for the halving of an odd difference between window and screen
  // sizes.
  QVERIFY(qAbs(w.geometry().center().x() - screen.center().x()) <= 1);
  QVERIFY(qAbs(w.geometry().center().y() - screen.center().y()) <= 1);

  // The toolbar spans the full 517-pixel width and is 23 high, which leaves 323 - 23 = 300 pixels
  // of height for the settings column below it.
  QCOMPARE(w.ActionToolBar1->geometry(), QRect(0, 0, 517, 23));
  QCOMPARE(w.CategoryPanelGroupConfig->width(), 241);
  QCOMPARE(w.CategoryPanelGroupConfig->height(), 323 - 23);
  // 145 + 152 = 297 fits in the 300-pixel column, which is why the next lines expect no vertical
  // scroll bar.
  QCOMPARE(w.CategoryPanelFileName->height(), 145);
  QCOMPARE(w.CategoryPanelCharSet->height(), 152);
  // Both panels fit, the file-name panel above the code panel, so nothing scrolls yet.
  QVERIFY(w.CategoryPanelFileName->y() < w.CategoryPanelCharSet->y());
  QVERIFY(!w.CategoryPanelGroupConfig->verticalScrollBar()->isVisible());
  QVERIFY(!w.PanelConvert->isVisible());
  // The prompt takes all of the main panel but the status bar.
  QCOMPARE(w.LabelDragDrop->height(), w.PanelMain->height() - w.StatusBar1->height());
  // QRect::bottom() is top + height - 1, so a status bar flush with the panel's bottom ends at
  // height - 1.
  QCOMPARE(w.StatusBar1->geometry().bottom(), w.PanelMain->height() - 1);

  // Row 1 and row 2: the drop-down and the edit box stretch, Label2 keeps to the right edge.
  const QWidget* surface = w.CategoryPanelFileName->Surface();
  // Distance from Label2's right edge to the surface's right edge; after the column widens it must
  // be unchanged, showing that Label2 is anchored right while the drop-down and edit box absorb
  // the extra width.
  const int labelGap = surface->width() - w.Label2->geometry().right();
  QVERIFY(w.ComboBoxFileNamePos->x() > w.RadioButtonFileNamePos->geometry().right());
  QVERIFY(w.EditFileNameText->x() > w.RadioButtonFileNamePos->x());
  QVERIFY(w.EditFileNameDirText->x() > w.Label3->geometry().right());
  const int comboWidth = w.ComboBoxFileNamePos->width();
  const int editWidth = w.EditFileNameText->width();
  // The right pane gets 517 - 320 minus the handle width, so the two panes plus the handle still
  // fill the 517-pixel window. QTRY_ is used because the re-layout happens in later events.
  w.Splitter1->setSizes({320, 517 - 320 - w.Splitter1->handleWidth()});
  QTRY_COMPARE(w.CategoryPanelGroupConfig->width(), 320);
  QTRY_VERIFY(w.ComboBoxFileNamePos->width() > comboWidth);
  QVERIFY(w.EditFileNameText->width() > editWidth);
  QCOMPARE(surface->width() - w.Label2->geometry().right(), labelGap);

  // The settings column keeps its width when the window grows; it scrolls when it is short.
  w.Splitter1->setSizes({241, 517 - 241 - w.Splitter1->handleWidth()});
  QTRY_COMPARE(w.CategoryPanelGroupConfig->width(), 241);
  // At 220 high the column gets 220 - 23 = 197 pixels, less than the 297 its panels need, so a
  // scroll bar must appear while the file-name panel keeps its 145 pixels.
  w.resize(700, 220);
  QTRY_COMPARE(w.size(), QSize(700, 220));
  QCOMPARE(w.CategoryPanelGroupConfig->width(), 241);
  QTRY_VERIFY(w.CategoryPanelGroupConfig->verticalScrollBar()->isVisible());
  QCOMPARE(w.CategoryPanelFileName->height(), 145);

  // The conversion panel, once shown: 126 high, the 28-high status row at its bottom.
  w.resize(517, 323);
  // PanelConvert is hidden at start (see controlsCarryTheirNamesTextsAndStartValues), so it has to
  // be shown before its geometry can be checked.
  w.PanelConvert->show();
  QTRY_COMPARE(w.PanelConvert->height(), 126);
  QCOMPARE(w.PanelStatus->height(), 28);
  QCOMPARE(w.PanelStatus->geometry().bottom(), w.PanelConvert->height() - 1);
  QCOMPARE(w.BtnCancel->width(), 84);
  QVERIFY(w.ProgressBar1->geometry().right() < w.BtnCancel->x());
  // The cancel button ends within 8 pixels of the status row's right edge.
  QVERIFY(w.BtnCancel->geometry().right() > w.PanelStatus->width() - 8);
  // The progress bar takes all of the row except the button's 84 pixels and less than 20 pixels of
  // margins and spacing.
  QVERIFY(w.ProgressBar1->width() > w.PanelStatus->width() - 84 - 20);
  QVERIFY(f.warnings.isEmpty());
}

// The settings go both ways between the controls and what the window reads and writes.
void TestFormMain::setDefaultSettingsPutsBackTheStartValues() {
  QTemporaryDir dir;
  Fixture f(dir.path());
  TMainWindow& w = *f.form;
  // Every control is moved away from its start value, so the reset below has something to undo.
  w.RadioGroupCharsetFrom->SetItemIndex(4);
  w.RadioGroupCharsetTo->SetItemIndex(3);
  w.RadioButtonFileNameDir->setChecked(true);
  w.ComboBoxFileNamePos->setCurrentIndex(1);
  w.EditFileNameText->setText(QStringLiteral("x"));
  w.EditFileNameDirText->setText(QStringLiteral("y"));
  w.PanelConvert->show();
  QVERIFY(!w.RadioButtonFileNamePos->isChecked());  // one group: exactly one is chosen
  // ReadSettings maps the controls to fields: From index 4, To index 3, the folder radio button
  // gives SubFolder, and drop-down index 1 gives NamePos 1.
  const TConvertSettings read = w.ReadSettings();
  QCOMPARE(read.CharsetFrom, 4);
  QCOMPARE(read.CharsetTo, 3);
  QVERIFY(read.NameMode == TNameMode::SubFolder);
  QCOMPARE(read.NamePos, 1);
  QCOMPARE(Q(read.NameText), QStringLiteral("x"));
  QCOMPARE(Q(read.DirText), QStringLiteral("y"));

  // Form() gives access to the form logic; SetDefaultSettings writes the start values back into
  // the controls and hides PanelConvert again.
  w.Form().SetDefaultSettings();
  QCOMPARE(w.RadioGroupCharsetFrom->ItemIndex(), 0);
  QCOMPARE(w.RadioGroupCharsetTo->ItemIndex(), 0);
  QVERIFY(w.RadioButtonFileNamePos->isChecked());
  QVERIFY(!w.RadioButtonFileNameDir->isChecked());
  QCOMPARE(w.ComboBoxFileNamePos->currentIndex(), 0);
  QCOMPARE(w.EditFileNameText->text(), QStringLiteral("s-"));
  QCOMPARE(w.EditFileNameDirText->text(), QStringLiteral("変換済み"));
  QVERIFY(w.PanelConvert->isHidden());
  // The file-name radio button, checked again, reads back as AddText, the counterpart of SubFolder
  // above.
  QVERIFY(w.ReadSettings().NameMode == TNameMode::AddText);
}

void TestFormMain::categoryPanelCollapsesToItsHeader() {
  QTemporaryDir dir;
  QVERIFY(CopyLibraryInto(dir.path()));
  Fixture f(dir.path());
  TMainWindow& w = *f.form;
  QVERIFY(ShowAndPassFirstIdle(w));
  TCategoryPanel* panel = w.CategoryPanelFileName;
  // The spy is created before the clicks so that both toggles are counted.
  QSignalSpy changed(panel, &TCategoryPanel::ExpandedChanged);

  QTest::mouseClick(panel->Header(), Qt::LeftButton);
  QVERIFY(!panel->Expanded());
  // A collapsed panel is exactly as high as its header.
  QCOMPARE(panel->height(), TCategoryPanel::kHeaderHeight);
  QVERIFY(!w.EditFileNameText->isVisible());
  // The panel below moves up to the collapsed header.
  QTRY_COMPARE(w.CategoryPanelCharSet->y(), panel->y() + TCategoryPanel::kHeaderHeight);

  QTest::mouseClick(panel->Header(), Qt::LeftButton);
  QVERIFY(panel->Expanded());
  QTRY_COMPARE(panel->height(), 145);
  QVERIFY(w.EditFileNameText->isVisible());
  // Two clicks give exactly two signals, carrying the new state: false after collapsing, then true
  // after expanding.
  QCOMPARE(changed.count(), 2);
  QCOMPARE(changed.at(0).at(0).toBool(), false);
  QCOMPARE(changed.at(1).at(0).toBool(), true);
}

void TestFormMain::firstIdleWaitsForTheWindowOnScreen() {
  QTemporaryDir dir;
  Fixture f(dir.path());
  QSignalSpy done(f.form.get(), &TMainWindow::FirstIdleFinished);
  // Without show() nothing happens within 100 ms: the first idle moment needs the window on
  // screen.
  QTest::qWait(100);
  QCOMPARE(done.count(), 0);
  QVERIFY(f.warnings.isEmpty());
  f.form->show();
  QVERIFY(done.wait(5000));

  // A window closed before its first idle moment loads nothing and shows nothing.
  Fixture closed(dir.path());
  QSignalSpy closedDone(closed.form.get(), &TMainWindow::FirstIdleFinished);
  closed.form->show();
  // Closing right after showing, before the event loop runs, must cancel the pending first idle,
  // so no signal and no warning follow in the next 100 ms.
  closed.form->close();
  QTest::qWait(100);
  QCOMPARE(closedDone.count(), 0);
  QVERIFY(closed.warnings.isEmpty());
}

void TestFormMain::loadFailureWarnsOnceAndCloses() {
  QTemporaryDir dir;  // no nkf32.dll in it
  Fixture f(dir.path());
  QSignalSpy done(f.form.get(), &TMainWindow::FirstIdleFinished);
  QVERIFY(ShowAndPassFirstIdle(*f.form));
  // Exactly one warning, with the window's own text for a library that cannot be found.
  QCOMPARE(f.warnings, QStringList{QStringLiteral("NKF32.DLLが見つかりません。")});
  QCOMPARE(done.count(), 1);
  // The signal's argument is false when the library was not loaded.
  QCOMPARE(done.at(0).at(0).toBool(), false);
  QVERIFY(!f.form->isVisible());

  // It ran once, whatever its outcome: showing the window again loads nothing.
  f.form->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
  QTest::qWait(100);
  QCOMPARE(done.count(), 1);
  QCOMPARE(f.warnings.size(), 1);
}

void TestFormMain::loadSuccessShowsNothing() {
  QTemporaryDir dir;
  QVERIFY(CopyLibraryInto(dir.path()));
  Fixture f(dir.path());
  QSignalSpy done(f.form.get(), &TMainWindow::FirstIdleFinished);
  QVERIFY(ShowAndPassFirstIdle(*f.form));
  QCOMPARE(done.at(0).at(0).toBool(), true);
  QVERIFY(f.warnings.isEmpty());
  QTest::qWait(50);
  QVERIFY(f.form->isVisible());
  QVERIFY(f.form->PanelConvert->isHidden());
  QVERIFY(f.form->StatusBar1->currentMessage().isEmpty());
  QCOMPARE(f.form->EditFileNameText->text(), QStringLiteral("s-"));
}

void TestFormMain::loadFailureThroughTheRealMessageBox() {
  QTemporaryDir dir;
  // No Fixture here, so no warning presenter is set and the window shows its own message box.
  auto form = std::make_unique<TMainWindow>(nullptr, U(dir.path() + QStringLiteral("/quillora")));
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  bool ownerVisible = false;
  // The box runs modally inside the wait in ShowAndPassFirstIdle, so a timer polling every 10 ms
  // is what inspects it and answers it.
  QTimer answer;
  connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The handler does nothing until a modal QMessageBox exists. Once text has been captured it
    // also does nothing, so it records and answers only one box.
    if (box == nullptr || !text.isEmpty()) {
      return;
    }
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    // Records whether the window was still visible while its box was up, checked further down.
    ownerVisible = form->isVisible();
    // Clicking OK ends the modal loop, so the first idle moment can finish and the window then
    // closes.
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(10);
  QVERIFY(ShowAndPassFirstIdle(*form));
  QCOMPARE(text, QStringLiteral("NKF32.DLLが見つかりません。"));
  QCOMPARE(icon, QMessageBox::Warning);
  QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(ownerVisible);  // the box comes with the window on screen
  QVERIFY(!form->isVisible());
}

void TestFormMain::wholeProgram_data() {
  QTest::addColumn<QString>("layout");
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("expected");
  const QString missing = QStringLiteral("box icon=2 onlyOk=1 text=NKF32.DLLが見つかりません。");
  QTest::newRow("no library beside it")
      << "empty" << QStringList() << QStringList({missing, QStringLiteral("first idle loaded=0")});
  // A file named nkf32.dll that is not a library must give the same box and result as having no
  // file at all.
  QTest::newRow("a file that is no library")
      << "garbage" << QStringList()
      << QStringList({missing, QStringLiteral("first idle loaded=0")});
  QTest::newRow("library beside it")
      << "library" << QStringList() << QStringList({QStringLiteral("first idle loaded=1")});
  QTest::newRow("started through a link from another folder")
      << "link" << QStringList() << QStringList({QStringLiteral("first idle loaded=1")});
  // With --fail-at-start, the probe expects a different box and no first-idle line at all.
  QTest::newRow("start-up throws")
      << "library" << QStringList({QStringLiteral("--fail-at-start")})
      << QStringList({QStringLiteral("box icon=3 onlyOk=1 text=起動できませんでした。")});
}

void TestFormMain::wholeProgram() {
  QFETCH(QString, layout);
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, expected);

  QTemporaryDir dir;
  // The program sits in a home subfolder so that the link row can place its launcher in a sibling
  // bin folder.
  const QString home = dir.path() + QStringLiteral("/home");
  QVERIFY(QDir().mkpath(home));
  QString program = home + QStringLiteral("/quillora");
  QVERIFY(QFile::copy(kProbe, program));
  // Writes plain text under the library's name to build the garbage layout.
  if (layout == QStringLiteral("garbage")) {
    QFile junk(home + QStringLiteral("/nkf32.dll"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a library\n");
  } else if (layout != QStringLiteral("empty")) {
    QVERIFY(CopyLibraryInto(home));
  }
  if (layout == QStringLiteral("link")) {
    // The launcher's folder holds no library: it must be found beside the real file.
    const QString bin = dir.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(bin));
    // The link in bin points at the program in home, and only home holds the library. The test
    // expects the library to be found beside the link's target, not beside the link.
    QVERIFY(QFile::link(program, bin + QStringLiteral("/quillora")));
    program = bin + QStringLiteral("/quillora");
  }

  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The offscreen platform lets the child process create windows without a display.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  // The working directory is the temporary root, which holds no library, so a library found there
  // cannot make a row pass.
  process.setWorkingDirectory(dir.path());
  process.start(program, arguments);
  QVERIFY(process.waitForFinished(30000));
  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), 0);
  // SkipEmptyParts drops the empty piece after the final newline. The whole list is compared, so
  // any extra or missing line fails the row.
  QCOMPARE(output.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

// The action and its button reach the help viewer with the help file (which file, and what
// happens without one, is the window's behaviour, tested without a display).
void TestFormMain::helpCommand() {
  QTemporaryDir dir;
  QVERIFY(CopyLibraryInto(dir.path()));
  // An empty help file beside the executable path; its contents do not matter because the opener
  // only records the path.
  const QString help = dir.path() + QStringLiteral("/quillora.CHM");
  {
    QFile file(help);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  Fixture f(dir.path());
  // Triggering the action works before the window is shown, and the opener receives the full path
  // of the help file.
  f.form->ActionHelpHelp->trigger();
  QCOMPARE(f.opened, QStringList{help});
  QVERIFY(f.warnings.isEmpty());

  // Alt+Z presses the Help button (Alt+Y, the Version button, is tested with the About box).
  QVERIFY(ShowAndPassFirstIdle(*f.form));
  // The Alt+Z shortcut is only delivered to an active window, so the test activates it and waits
  // for that first.
  f.form->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
  QTest::keyClick(f.form.get(), Qt::Key_Z, Qt::AltModifier);
  QTRY_COMPARE(f.opened.size(), 2);
  QVERIFY(f.warnings.isEmpty());

  // The window's warning, when the viewer cannot show the file, goes through the same seam.
  f.helpOpens = false;
  f.form->ActionHelpHelp->trigger();
  QCOMPARE(f.warnings, QStringList{QStringLiteral("ヘルプファイルを開けません。")});
}

void TestFormMain::columnFillsTheListAfterResizeAndRefresh() {
  QTemporaryDir dir;
  QVERIFY(CopyLibraryInto(dir.path()));
  Fixture f(dir.path());
  TMainWindow& w = *f.form;
  QTreeView* list = w.ListViewFileName;
  QVERIFY(ShowAndPassFirstIdle(w));
  w.PanelConvert->show();
  const auto fills = [list] {
    // The column "fills" when its section width equals the viewport width minus 2; this is checked
    // after showing, resizing, moving the splitter and the appearance of a scroll bar.
    return list->header()->sectionSize(0) == list->viewport()->width() - 2;
  };
  QTRY_VERIFY(list->isVisible());
  QTRY_VERIFY(fills());

  w.resize(800, 400);
  QTRY_COMPARE(w.width(), 800);
  QTRY_VERIFY(fills());
  w.Splitter1->setSizes({150, 800 - 150 - w.Splitter1->handleWidth()});
  QTRY_VERIFY(fills());

  // Enough rows for a vertical scroll bar: the column shrinks with the client area.
  const int before = list->viewport()->width();
  // 200 rows are more than the list can show, so a vertical scroll bar appears and narrows the
  // viewport.
  w.SetFileListRowCount(200);
  QTRY_VERIFY(list->verticalScrollBar()->isVisible());
  QTRY_VERIFY(list->viewport()->width() < before);
  QVERIFY(fills());
  // No horizontal scroll bar appears, showing the column never grows past the viewport.
  QVERIFY(!list->horizontalScrollBar()->isVisible());
}

void TestFormMain::escapePressesCancelOnlyWhileItIsShown() {
  QTemporaryDir dir;
  QVERIFY(CopyLibraryInto(dir.path()));
  Fixture f(dir.path());
  TMainWindow& w = *f.form;
  QSignalSpy clicked(w.BtnCancel, &QPushButton::clicked);
  QVERIFY(ShowAndPassFirstIdle(w));
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  w.EditFileNameText->setFocus();
  // While PanelConvert is hidden, Escape in an edit box must not click Cancel; the 50 ms wait
  // gives a wrongly delivered click time to arrive.
  QTest::keyClick(w.EditFileNameText, Qt::Key_Escape);
  QTest::qWait(50);
  QCOMPARE(clicked.count(), 0);

  w.PanelConvert->show();
  QTRY_VERIFY(w.BtnCancel->isVisible());
  // The same key in the same edit box reaches the cancel button once it is visible.
  QTest::keyClick(w.EditFileNameText, Qt::Key_Escape);
  QTRY_COMPARE(clicked.count(), 1);
}

void TestFormMain::accessibleNames() {
  QTemporaryDir dir;
  Fixture f(dir.path());
  TMainWindow& w = *f.form;
  // Each widget is paired with the name an accessibility client should read.
  const std::pair<QWidget*, QString> named[] = {
      {w.EditFileNameText, QStringLiteral("ファイル名に付ける文字")},
      {w.EditFileNameDirText, QStringLiteral("フォルダ名")},
      {w.ListViewFileName, QStringLiteral("変換待ちのファイル")},
      {w.ProgressBar1, QStringLiteral("進行状況")},
      // Those whose captions say what they are.
      {w.RadioButtonFileNamePos, QStringLiteral("ファイル名の")},
      {w.RadioButtonFileNameDir, QStringLiteral("フォルダを作ってその中に保存")},
      {w.BtnCancel, QStringLiteral("キャンセル")},
      {w.RadioGroupCharsetFrom, QStringLiteral("変換元")},
      {w.RadioGroupCharsetTo->Button(3), QStringLiteral("UTF-8")},
      {w.CategoryPanelCharSet->Header(), QStringLiteral("文字コード")},
  };
  for (const auto& [widget, name] : named) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // The widget's object name is used as the failure message, to tell which entry had no
    // interface.
    QVERIFY2(accessible != nullptr, qPrintable(widget->objectName()));
    QCOMPARE(accessible->text(QAccessible::Name), name);
  }

  // Qt on Linux names a drop-down by its current item; what it is comes from its label.
  QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(w.ComboBoxFileNamePos);
  QCOMPARE(w.ComboBoxFileNamePos->accessibleName(), QStringLiteral("付ける位置"));
#ifdef Q_OS_UNIX
  // On Unix the drop-down's own name is its current item, so the test checks for exactly one Label
  // relation whose name is the expected text.
  const auto labels = combo->relations(QAccessible::Label);
  QCOMPARE(labels.size(), 1);
  QCOMPARE(labels.front().first->text(QAccessible::Name), QStringLiteral("付ける位置"));
#else
  QCOMPARE(combo->text(QAccessible::Name), QStringLiteral("付ける位置"));
#endif
}

void TestFormMain::tabFollowsTheRows() {
  QTemporaryDir dir;
  QVERIFY(CopyLibraryInto(dir.path()));
  Fixture f(dir.path());
  TMainWindow& w = *f.form;
  QVERIFY(ShowAndPassFirstIdle(w));
  w.PanelConvert->show();
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  // What a focused control is called here: a radio group's buttons count as the group.
  const auto nameOf = [&w](QWidget* widget) -> QString {
    if (widget == nullptr) {
      return QStringLiteral("(none)");
    }
    if (widget == w.CategoryPanelFileName->Header()) {
      return QStringLiteral("header ファイル名");
    }
    if (widget == w.CategoryPanelCharSet->Header()) {
      return QStringLiteral("header 文字コード");
    }
    if (auto* group = qobject_cast<TRadioGroup*>(widget->parentWidget())) {
      return group->objectName();
    }
    return widget->objectName();
  };
  // Tab from the first control round to it again.
  const auto tabRound = [&] {
    w.CategoryPanelFileName->Header()->setFocus(Qt::TabFocusReason);
    QStringList seen = {nameOf(QApplication::focusWidget())};
    for (int i = 0; i < 20; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen << nameOf(QApplication::focusWidget());
      if (seen.back() == seen.front()) {
        break;
      }
    }
    return seen;
  };
  // The two naming radio buttons are one group with one Tab stop, the chosen one, in its row.
  const QStringList head = {QStringLiteral("header ファイル名")};
  const QStringList rows = {QStringLiteral("ComboBoxFileNamePos"),
                            QStringLiteral("EditFileNameText")};
  const QStringList tail = {
      QStringLiteral("EditFileNameDirText"),   QStringLiteral("header 文字コード"),
      QStringLiteral("RadioGroupCharsetFrom"), QStringLiteral("RadioGroupCharsetTo"),
      QStringLiteral("ListViewFileName"),      QStringLiteral("BtnCancel"),
      QStringLiteral("header ファイル名")};
  // Only the checked radio button is a Tab stop: the file-name radio button comes before the
  // drop-down, and the folder radio button does not appear.
  QCOMPARE(tabRound(), head + QStringList{QStringLiteral("RadioButtonFileNamePos")} + rows + tail);

  // The arrow keys move within the group, and the stop moves with the choice.
  w.RadioButtonFileNamePos->setFocus(Qt::TabFocusReason);
  // Down moves both focus and the choice to the folder radio button.
  QTest::keyClick(w.RadioButtonFileNamePos, Qt::Key_Down);
  QCOMPARE(QApplication::focusWidget(), w.RadioButtonFileNameDir);
  QVERIFY(w.RadioButtonFileNameDir->isChecked());
  // The single Tab stop now sits after the edit box, in the folder row, just before
  // EditFileNameDirText.
  QCOMPARE(tabRound(), head + rows + QStringList{QStringLiteral("RadioButtonFileNameDir")} + tail);

  // Within a radio group too.
  w.RadioGroupCharsetTo->Button(0)->setFocus(Qt::TabFocusReason);
  // Down inside a TRadioGroup changes its chosen index from 0 to 1.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QCOMPARE(w.RadioGroupCharsetTo->ItemIndex(), 1);
}

void TestFormMain::exceptionsFromHandlersAreShownAndTheLoopGoesOn() {
  // Instance() returns the application built in main before the tests run.
  TApplication* application = TApplication::Instance();
  QVERIFY(application != nullptr);
  QStringList shown;
  application->SetExceptionPresenter(
      [&shown](const std::u16string& message) { shown << Q(message); });

  Thrower<Exception> ours(Exception(u"壊れました"));
  Thrower<NkfException> adapter(NkfException(u"GetProcAddress(NkfConvert) error."));
  Thrower<std::runtime_error> foreign(std::runtime_error("not ours"));
  Thrower<int> value(42);
  QObject* receivers[] = {&ours, &adapter, &foreign, &value};
  for (QObject* receiver : receivers) {
    // Each posted event makes its receiver throw once, while the event is being delivered.
    QCoreApplication::postEvent(receiver, new QEvent(QEvent::User));
  }
  bool timerFired = false;
  // The zero-time timer is queued after the four events; its firing shows the loop kept running
  // past every throw.
  QTimer::singleShot(0, [&timerFired] { timerFired = true; });
  QTRY_VERIFY(timerFired);
  // Reports arrive in posting order: the messages of the two library exception types, then an
  // empty string for the std::runtime_error and for the int.
  QCOMPARE(shown, QStringList({QStringLiteral("壊れました"),
                               QStringLiteral("GetProcAddress(NkfConvert) error."), QString(),
                               QString()}));

  // A command's handler that throws reaches the same report.
  shown.clear();
  QTemporaryDir dir;
  // The temporary QFile creates an empty help file and is destroyed at the end of the statement;
  // open's result is not checked here.
  QFile(dir.path() + QStringLiteral("/quillora.CHM")).open(QIODevice::WriteOnly);
  Fixture f(dir.path());
  // This opener throws instead of returning, so the action's handler passes the exception on to
  // the application's presenter.
  f.form->SetHelpOpener(
      [](const std::u16string&) -> bool { throw Exception(u"ビューアが起動できません。"); });
  f.form->ActionHelpHelp->trigger();
  QCOMPARE(shown, QStringList{QStringLiteral("ビューアが起動できません。")});
  // The presenter is cleared so the application does not keep a lambda that refers to the local
  // list after this slot returns.
  application->SetExceptionPresenter(nullptr);
}

}  // namespace quillora

int main(int argc, char** argv) {
  // The application is built before any test object, because the tests create widgets and reach it
  // through TApplication::Instance.
  quillora::TApplication application(argc, argv);
  // Windows that close themselves after a load failure would otherwise end the application in the
  // middle of the run.
  application.setQuitOnLastWindowClosed(false);
  QTEST_SET_MAIN_SOURCE_PATH
  quillora::TestFormMain test;
  // Runs the private slots of TestFormMain in order and returns the number of failures as the exit
  // code.
  return QTest::qExec(&test, argc, argv);
}

#include "mainwindow_test.moc"
