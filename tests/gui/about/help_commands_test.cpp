// The main window's Version and Help commands with the real About box and help viewer. Built
// twice: once carrying the version resource like the program, once without it.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "app/UnitFormMain.h"
#include "app/qt/Application.h"
#include "app/qt/HelpViewer.h"
#include "app/qt/MainWindow.h"
#include "app/qt/UnitFormAboutBox.h"

namespace quillora {
namespace {

// Set by the build: each build runs only one of the two Version tests and skips the other, so both
// outcomes are covered across the two builds.
constexpr bool kHasResource = QUILLORA_HAS_VERSION_RESOURCE;

// What was on screen while the Version command ran.
struct SeenBox {
  QWidget* owner;
  bool modal;
  QString version;
};

// Counts every About box still alive among all of the application's widgets, so zero shows that
// the box was destroyed and not merely hidden after closing.
int LiveAboutBoxes() {
  int count = 0;
  for (QWidget* w : QApplication::allWidgets())
    count += qobject_cast<TFormAboutBox*>(w) != nullptr;
  return count;
}

}  // namespace

class HelpCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // A program folder of its own: the build's help file and a loadable conversion component
  // beside where the executable would be, so the window loads and stays open.
  void initTestCase() {
    // initTestCase runs once, so the copies go into a fresh folder and never need to overwrite a
    // file.
    QVERIFY(folder_.isValid());
    QVERIFY(QFile::copy(QStringLiteral(QUILLORA_HELP_FILE), folder_.filePath("quillora.CHM")));
    QVERIFY(QFile::copy(QStringLiteral(QUILLORA_LOADABLE_NKF32), folder_.filePath("nkf32.dll")));
    // The executable itself is never created; only its folder matters, because the window looks
    // beside this path for the help file and the component.
    exePath_ = folder_.filePath(QStringLiteral("quillora")).toStdU16String();
  }

  void init() {
    // Each test gets a new window, and the presenters collect texts into lists instead of opening
    // boxes that would block the test.
    form_ = std::make_unique<TMainWindow>(nullptr, exePath_);
    form_->SetWarningPresenter(
        [this](const std::u16string& text) { warnings_ << QString::fromStdU16String(text); });
    TApplication::Instance()->SetExceptionPresenter(
        [this](const std::u16string& text) { reported_ << QString::fromStdU16String(text); });
    // The lists are cleared after the presenters are installed, so nothing from a previous test
    // counts.
    warnings_.clear();
    reported_.clear();
    seen_.clear();
  }
  void cleanup() {
    // The application outlives every test, so its presenter is removed before the window and the
    // lambda's `this` can be called no longer.
    TApplication::Instance()->SetExceptionPresenter(nullptr);
    form_.reset();
  }

  void versionCommandShowsTheBoxModallyAndDestroysIt() {
    if (!kHasResource)
      QSKIP("this build carries no version resource");
    QVERIFY(form_->ActionHelpVersion->isEnabled());
    QTimer answer;
    // The box runs modally, so the test's own code stays blocked until the box closes; only this
    // timer callback can read the box and press OK while it is open.
    connect(&answer, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<TFormAboutBox*>(QApplication::activeModalWidget());
      if (box == nullptr)
        return;
      seen_.push_back({box->parentWidget(), box->isModal(),
                       box->findChild<QLabel*>(QStringLiteral("Version"))->text()});
      box->findChild<QWidget*>(QStringLiteral("OKButton"))->setFocus();
      QTest::keyClick(box, Qt::Key_Return);
    });
    answer.start(10);

    // Waiting for the first idle means the window has finished loading before the access key is
    // sent to it.
    QSignalSpy loaded(form_.get(), &TMainWindow::FirstIdleFinished);
    form_->show();
    QVERIFY(loaded.wait(5000));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // The toolbar's access key; the button clicks itself a moment later.
    QTest::keyClick(form_.get(), Qt::Key_Y, Qt::AltModifier);
    // Polled, because the access key only schedules the button's click.
    QTRY_COMPARE(seen_.size(), 1u);
    QTRY_COMPARE(LiveAboutBoxes(), 0);
    // trigger returns only after the modal box has been answered, which is why the checks that
    // follow need no waiting.
    form_->ActionHelpVersion->trigger();  // again: a new box, read afresh
    QCOMPARE(seen_.size(), 2u);
    QCOMPARE(LiveAboutBoxes(), 0);
    for (const SeenBox& box : seen_) {
      QCOMPARE(box.owner, form_.get());
      QVERIFY(box.modal);
      QCOMPARE(box.version, QStringLiteral("バージョン 0.1.0.0"));
    }
    QVERIFY(reported_.isEmpty());
  }

  void missingResourceIsReportedAndNoBoxShows() {
    if (kHasResource)
      QSKIP("this build carries the version resource");
    // Closes any box that does appear, so a wrong build fails the check on seen_ instead of
    // hanging inside a modal loop.
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [this] {
      if (auto* box = qobject_cast<TFormAboutBox*>(QApplication::activeModalWidget())) {
        seen_.push_back({box->parentWidget(), true, QString()});
        box->reject();
      }
    });
    watch.start(5);
    form_->show();
    // Two attempts show that the failure is reported on every trigger and that the window stays
    // usable after each one.
    for (int attempt = 0; attempt < 2; ++attempt) {
      form_->ActionHelpVersion->trigger();
      QTest::qWait(20);
    }
    // One report per trigger, with nothing else reported.
    QCOMPARE(reported_, QStringList(2, QStringLiteral("バージョン情報を取得できません")));
    QVERIFY(seen_.empty());
    QCOMPARE(LiveAboutBoxes(), 0);
    QVERIFY(form_->isVisible() && form_->isEnabled());
  }

  void helpCommandShowsOurViewer() {
    // The help file is looked for beside the executable: for folder/quillora, the path is
    // folder/quillora.CHM.
    QCOMPARE(QString::fromStdU16String(form_->Form().HelpFile()), folder_.filePath("quillora.CHM"));
    form_->ActionHelpHelp->trigger();
    // Triggered twice, yet only one viewer exists as a child of the window: the second trigger
    // reuses the first viewer.
    form_->ActionHelpHelp->trigger();
    const auto viewers = form_->findChildren<THelpViewer*>();
    QCOMPARE(viewers.size(), 1);
    QVERIFY(viewers.front()->isVisible());
    QVERIFY(viewers.front()->Contents()->topLevelItemCount() > 0);
    QVERIFY(warnings_.isEmpty());
    QVERIFY(reported_.isEmpty());
  }

  // A window of its own over a folder whose help file holds plain text; the failure reaches the
  // warning presenter, and no viewer is left behind.
  void aBrokenHelpFileIsAWarning() {
    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("quillora.CHM")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    QVERIFY(broken.write("not a help file") > 0);
    broken.close();
    TMainWindow form(nullptr, dir.filePath(QStringLiteral("quillora")).toStdU16String());
    QStringList warnings;
    form.SetWarningPresenter(
        [&warnings](const std::u16string& text) { warnings << QString::fromStdU16String(text); });
    form.ActionHelpHelp->trigger();
    QCOMPARE(warnings, QStringList{QStringLiteral("ヘルプファイルを開けません。")});
    QVERIFY(form.findChildren<THelpViewer*>().isEmpty());
  }

 private:
  QTemporaryDir folder_;
  std::u16string exePath_;
  std::unique_ptr<TMainWindow> form_;
  QStringList warnings_;
  QStringList reported_;
  std::vector<SeenBox> seen_;
};

}  // namespace quillora

int main(int argc, char** argv) {
  quillora::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  quillora::HelpCommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "help_commands_test.moc"
