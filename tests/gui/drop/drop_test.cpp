// The whole job through the Qt window: real drop events, the real cancel button and the real
// question box, and what the controls show of a run. What the window decides (refused drops,
// duplicates, questions and answers, late drops) is tested without a display in
// tests/unit/app.
#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/UnitFormMain.h"
#include "app/qt/CategoryPanel.h"
#include "app/qt/MainWindow.h"
#include "app/qt/RadioGroup.h"
#include "platform/DropFiles.h"

namespace quillora {
namespace {

// Beside the real conversion component, so the window loads it as the program does.
const QString kExeInBin = QStringLiteral(QUILLORA_BIN_DIR "/quillora-drop-test");
const QString kHugeLibrary = QStringLiteral(QUILLORA_TEST_LIB_DIR "/nkf_huge.dll");

// 日本語 in Shift_JIS and in UTF-8.
const QByteArray kSjisText("\x93\xfa\x96\x7b\x8c\xea\r\n", 8);
const QByteArray kUtf8Text("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n", 11);

constexpr int kRunTimeout = 20000;

class Window {
 public:
  explicit Window(const QString& exe = kExeInBin)
      : form(std::make_unique<TMainWindow>(nullptr, exe.toStdU16String())) {
    form->SetWarningPresenter(
        [this](const std::u16string& t) { warnings << QString::fromStdU16String(t); });
    form->SetQuestionPresenter([this](const std::u16string& t) {
      questions << QString::fromStdU16String(t);
      if (on_question)
        on_question(questions.size());
      if (answers.isEmpty())
        return TAnswer::Yes;
      return answers.takeFirst();
    });
  }

  bool Start() {
    QSignalSpy done(form.get(), &TMainWindow::FirstIdleFinished);
    form->show();
    return done.wait(5000) && done.at(0).at(0).toBool();
  }
  void Drop(const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths)
      urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    // As a real drag: the enter makes the window the drop's target, then the drop lands.
    QDragEnterEvent enter(QPoint(300, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QDropEvent event(QPointF(300, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &event);
  }
  // A drop as a file manager offers it: the URI list's own bytes, and the same list as text,
  // sent where Qt sends a drop that lands on `part` of the window: to the nearest widget, from
  // part up, that takes drops.
  void DropUriList(const QByteArray& list, QWidget* part = nullptr) {
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), list);
    mime.setData(QStringLiteral("text/plain"), list);
    QWidget* target = part != nullptr ? part : form.get();
    while (target != nullptr && !target->acceptDrops() && !target->isWindow())
      target = target->parentWidget();
    QVERIFY(target != nullptr && target->acceptDrops());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  QString Status() const { return form->StatusBar1->currentMessage(); }
  bool Idle() const {
    return !form->Form().Converting() && Status() == QStringLiteral("変換しました。");
  }

  std::unique_ptr<TMainWindow> form;
  QStringList warnings;
  QStringList questions;
  QList<TAnswer> answers;
  std::function<void(qsizetype)> on_question;
};

class TestDrop : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  QString In(const QString& name) const { return dir_.filePath(name); }
  void Write(const QString& name, const QByteArray& bytes) const {
    QDir().mkpath(QFileInfo(In(name)).absolutePath());
    QFile f(In(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray Read(const QString& name) const {
    QFile f(In(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  bool Exists(const QString& name) const { return QFileInfo::exists(In(name)); }
  // Every entry left in the folder, so a temporary file left behind shows.
  QStringList Entries(const QString& folder = QString()) const {
    return QDir(In(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
  }

  void threeFilesAreConvertedEndToEnd() {
    Window w;
    QVERIFY(w.Start());
    w.form->RadioGroupCharsetTo->SetItemIndex(3);
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
      Write(n, kSjisText);
    w.Drop({In("a.txt"), In("b.txt"), In("c.txt")});
    // The begin handler has run inside the drop, on this thread.
    QCOMPARE(w.Status(), QStringLiteral("変換処理を実行します。"));
    QVERIFY(!w.form->CategoryPanelGroupConfig->isEnabled());
    QVERIFY(w.form->PanelConvert->isVisibleTo(w.form.get()));
    QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), kRunTimeout);
    for (const char* n : {"s-a.txt", "s-b.txt", "s-c.txt"})
      QCOMPARE(Read(n), kUtf8Text);
    QCOMPARE(Read("a.txt"), kSjisText);
    QCOMPARE(w.form->ProgressBar1->value(), 3);
    QCOMPARE(w.form->ProgressBar1->maximum(), 3);
    QVERIFY(!w.form->PanelConvert->isVisibleTo(w.form.get()));
    QVERIFY(w.form->CategoryPanelGroupConfig->isEnabled());
    QVERIFY(w.questions.isEmpty());
    QCOMPARE(Entries().size(), 6);
    QCOMPARE(LiveDropHandles(), 0);
  }

  void aRefusedDropTouchesNothing_data() {
    QTest::addColumn<bool>("folderMode");
    QTest::addColumn<QString>("nameText");
    QTest::addColumn<QString>("dirText");
    QTest::addColumn<QString>("warning");
    const QString file = QStringLiteral("ファイル名に使用できない文字が含まれています。");
    const QString folder = QStringLiteral("フォルダ名に使用できない文字が含まれています。");
    QTest::newRow("asterisk") << false << "s*"
                              << "ok" << file;
    QTest::newRow("folder bar") << true << "*"
                                << "x|y" << folder;
  }
  void aRefusedDropTouchesNothing() {
    QFETCH(bool, folderMode);
    QFETCH(QString, nameText);
    QFETCH(QString, dirText);
    QFETCH(QString, warning);
    Window w;
    QVERIFY(w.Start());
    (folderMode ? w.form->RadioButtonFileNameDir : w.form->RadioButtonFileNamePos)
        ->setChecked(true);
    w.form->EditFileNameText->setText(nameText);
    w.form->EditFileNameDirText->setText(dirText);
    Write("a.txt", "x");
    w.Drop({In("a.txt")});
    QCOMPARE(w.warnings, QStringList{warning});
    QCOMPARE(w.Status(), QString());
    QCOMPARE(w.form->Form().PendingCount(), 0);
    QVERIFY(!w.form->PanelConvert->isVisibleTo(w.form.get()));
    QCOMPARE(LiveDropHandles(), 0);
    QTest::qWait(50);
    QCOMPARE(Entries(), QStringList{"a.txt"});
  }

  void foldersAreSkippedAndNonFileDropsRefused() {
    Window w;
    QVERIFY(w.Start());
    QDir().mkpath(In("sub"));
    w.Drop({In("sub")});
    QCOMPARE(w.Status(), QStringLiteral("ファイルがドロップされました。"));
    QVERIFY(!w.form->PanelConvert->isVisibleTo(w.form.get()));

    Write("a.txt", "a");
    Write("b.txt", "b");
    w.Drop({In("a.txt"), In("sub"), In("b.txt"), In("a.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), kRunTimeout);
    QCOMPARE(Entries(), (QStringList{"a.txt", "b.txt", "s-a.txt", "s-b.txt", "sub"}));

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.form.get(), &enter);
    QVERIFY(!enter.isAccepted());
  }

  // The cancel button empties the queue and stops the run; the file whose question is open
  // still has its question answered, and whatever the answer the run ends.
  void cancelStopsTheRun() {
    Window w;
    QVERIFY(w.Start());
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
      Write(n, "x");
    QDir().mkpath(In("s-a.txt"));
    w.on_question = [&](qsizetype) {
      QVERIFY(w.form->BtnCancel->isVisible());
      w.form->BtnCancel->click();
      // The list shows at once that nothing more will be converted.
      QCOMPARE(w.form->ListViewFileName->model()->rowCount(), 0);
    };
    w.Drop({In("a.txt"), In("b.txt"), In("c.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), kRunTimeout);
    QCOMPARE(w.questions.size(), 1);
    QCOMPARE(w.form->Form().PendingCount(), 0);
    QVERIFY(!Exists("s-b.txt"));
    QVERIFY(!Exists("s-c.txt"));
  }

  // Cancel while a large file converts: that file is saved whole, no other starts.
  void cancelDuringAFileSavesIt() {
    Window w;
    QVERIFY(w.Start());
    w.form->RadioGroupCharsetTo->SetItemIndex(3);
    Write("big.txt", kSjisText.repeated(3'000'000));
    Write("next.txt", kSjisText);
    w.Drop({In("big.txt"), In("next.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(w.form->ProgressBar1->value() == 1, kRunTimeout);
    w.form->BtnCancel->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), kRunTimeout);
    QCOMPARE(Read("s-big.txt"), kUtf8Text.repeated(3'000'000));
    QVERIFY(!Exists("s-next.txt"));
    QCOMPARE(Entries().size(), 3);
  }

  // Closing the window during a run: the file in hand is saved whole, the finish handler runs,
  // nothing further starts.
  void closingTheWindowDuringARunEndsIt() {
    auto w = std::make_unique<Window>();
    QVERIFY(w->Start());
    Write("big.txt", kSjisText.repeated(3'000'000));
    Write("next.txt", kSjisText);
    w->Drop({In("big.txt"), In("next.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(w->form->ProgressBar1->value() == 1, kRunTimeout);
    QString lastStatus;
    connect(w->form->StatusBar1, &QStatusBar::messageChanged,
            [&lastStatus](const QString& text) { lastStatus = text; });
    w->form->close();
    w->form.reset();
    QCOMPARE(lastStatus, QStringLiteral("変換しました。"));  // shown before the controls went
    w.reset();
    QCOMPARE(Read("s-big.txt"), Read("big.txt"));
    QVERIFY(!Exists("s-next.txt"));
    QCOMPARE(Entries().size(), 3);
  }

  // Names in Shift_JIS, EUC-JP and broken bytes, dropped as a file manager sends them (the
  // URI list's percent-escaped bytes): each is converted under its own bytes, and the list and
  // the question show the names as they read.
  void namesInAnyBytesAreConvertedAndShownAsTheyRead() {
    Window w;
    QVERIFY(w.Start());
    w.form->RadioGroupCharsetTo->SetItemIndex(3);
    const QByteArray folder = QFile::encodeName(dir_.path()) + "/\x8c\xc3\x82\xa2";  // 古い
    QVERIFY(::mkdir(folder.constData(), 0777) == 0);
    const QByteArray names[] = {"\x95\xf1\x8d\x90\x8f\x91-cp932.txt", "\xbb\xf1\xce\xc1-euc_jp.txt",
                                "broken-\xff\xfe.txt"};
    QByteArray list;
    for (const QByteArray& n : names) {
      std::FILE* f = std::fopen((folder + "/" + n).constData(), "wb");
      QVERIFY(f != nullptr);
      std::fwrite(kSjisText.constData(), 1, static_cast<size_t>(kSjisText.size()), f);
      std::fclose(f);
      list += "file://" + (folder + "/" + n).toPercentEncoding("/") + "\r\n";
    }
    // The first one's output is taken by a folder: a question names it.
    QVERIFY(::mkdir((folder + "/s-" + names[0]).constData(), 0777) == 0);
    QStringList rows;
    w.on_question = [&](qsizetype) {
      // The first file is taken: the two still pending lead the list.
      const QAbstractItemModel* model = w.form->ListViewFileName->model();
      for (int i = 0; i < 2 && i < model->rowCount(); ++i)
        rows << model->index(i, 0).data().toString();
    };
    w.DropUriList(list);
    QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), kRunTimeout);
    QCOMPARE(w.questions.size(), 1);
    QVERIFY2(w.questions[0].startsWith(QStringLiteral("ファイルの保存に失敗しました。\n") +
                                       dir_.path() + QStringLiteral("/古い/s-報告書-cp932.txt\n")),
             qPrintable(w.questions[0]));
    QCOMPARE(rows, (QStringList{QStringLiteral("資料-euc_jp.txt"),
                                QStringLiteral("broken-\\xFF\\xFE.txt")}));
    for (int i = 1; i < 3; ++i) {
      std::FILE* f = std::fopen((folder + "/s-" + names[i]).constData(), "rb");
      QVERIFY2(f != nullptr, names[i].constData());
      char buffer[64] = {};
      const size_t n = std::fread(buffer, 1, sizeof buffer, f);
      std::fclose(f);
      QCOMPARE(QByteArray(buffer, static_cast<qsizetype>(n)), kUtf8Text);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder.toStdString(), ignored);
  }

  // A file manager offers plain text beside the files; an edit box would take that text and
  // type the file's address into the name. Wherever the drop lands, the window takes it as
  // files and the boxes keep their texts.
  void aDropOnAnyPartIsAFileDrop_data() {
    QTest::addColumn<QString>("part");
    for (const char* part : {"EditFileNameText", "EditFileNameDirText", "ComboBoxFileNamePos",
                             "RadioGroupCharsetFrom", "LabelDragDrop", "StatusBar1"})
      QTest::newRow(part) << QString::fromLatin1(part);
  }
  void aDropOnAnyPartIsAFileDrop() {
    QFETCH(QString, part);
    Window w;
    QVERIFY(w.Start());
    Write("a.txt", kSjisText);
    QWidget* target = w.form->findChild<QWidget*>(part);
    QVERIFY(target != nullptr);
    w.DropUriList("file://" + QFile::encodeName(In("a.txt")).toPercentEncoding("/") + "\r\n",
                  target);
    QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), kRunTimeout);
    QVERIFY(Exists("s-a.txt"));
    QCOMPARE(w.form->EditFileNameText->text(), QStringLiteral("s-"));
    QCOMPARE(w.form->EditFileNameDirText->text(), QStringLiteral("変換済み"));
    QVERIFY(w.warnings.isEmpty());
  }

  // Nothing to count (the worker took the just-dropped file before the reset) is an empty bar,
  // not Qt's busy bar, which would move for the whole run.
  void theProgressBarStaysDeterminate() {
    Window w;
    QVERIFY(w.Start());
    w.form->SetProgress(0, 0);
    QVERIFY(w.form->ProgressBar1->maximum() > w.form->ProgressBar1->minimum());
    QCOMPARE(w.form->ProgressBar1->value(), 0);
    w.form->SetProgress(2, 5);
    QCOMPARE(w.form->ProgressBar1->maximum(), 5);
    QCOMPARE(w.form->ProgressBar1->value(), 2);
  }

  // Once through the real message box: Yes, No and Cancel, its text, and No stops the run.
  void theRealQuestionBox() {
    Window w;
    QVERIFY(w.Start());
    w.form->SetQuestionPresenter(nullptr);  // the window's own box, as the program shows it
    Write("a.txt", "x");
    Write("b.txt", "x");
    QDir().mkpath(In("s-a.txt"));
    QString seen;
    QMessageBox::StandardButtons buttons;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr)
        return;
      seen = box->text();
      buttons = box->standardButtons();
      box->button(QMessageBox::No)->click();
    });
    poll.start(20);
    w.Drop({In("a.txt"), In("b.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(w.Idle(), kRunTimeout);
    QVERIFY(seen.startsWith(QStringLiteral("ファイルの保存に失敗しました。\n")));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY(!Exists("s-b.txt"));
  }
};

}  // namespace
}  // namespace quillora

QTEST_MAIN(quillora::TestDrop)
#include "drop_test.moc"
