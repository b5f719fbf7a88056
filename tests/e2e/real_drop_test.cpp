// Files dragged from a file manager and dropped on the real window, over the X server's own
// drag-and-drop protocol: a GTK drag source (desktop.py) offers a text/uri-list and plain text,
// and xdotool moves the pointer as a user's hand would. Runs under a private X server.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <memory>

#include "app/UnitFormMain.h"
#include "app/qt/Application.h"
#include "app/qt/MainWindow.h"

namespace quillora {
namespace {

// The program's own path: its component, help file and help pages are found beside it.
const QString kExeInBin = QStringLiteral(QUILLORA_BIN_DIR "/quillora");
const QString kDesktop = QStringLiteral(QUILLORA_E2E_DIR "/desktop.py");
const QString kShots = QStringLiteral(QUILLORA_SHOT_DIR);

// "日本語のテキストです。" with CR LF, in the three codes the names come in.
const QByteArray kSjis(
    "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67\x82\xc5"
    "\x82\xb7\x81\x42\r\n");
const QByteArray kEuc(
    "\xc6\xfc\xcb\xdc\xb8\xec\xa4\xce\xa5\xc6\xa5\xad\xa5\xb9\xa5\xc8\xa4\xc7"
    "\xa4\xb9\xa1\xa3\r\n");
const QByteArray kUtf8(
    "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad"
    "\xe3\x82\xb9\xe3\x83\x88\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\r\n");

// A name's bytes and its text, as old archives unpacked on Linux give them.
struct File {
  QByteArray name;  // the bytes of the name
  QByteArray bytes;
};
const File kFiles[] = {
    {"\x95\xf1\x8d\x90\x8f\x91-cp932.txt", kSjis},  // 報告書 in Shift_JIS
    {"\xbb\xf1\xce\xc1-euc_jp.txt", kEuc},          // 資料 in EUC-JP
    {"\xe6\x99\xae\xe9\x80\x9a-utf-8.txt", kUtf8},  // 普通 in UTF-8
    {"broken-\xff\xfe.txt", kSjis},                 // bytes that are no name in any code
};

QByteArray PercentEncoded(const QByteArray& bytes) {
  return bytes.toPercentEncoding("/");
}

}  // namespace

class TestRealDrop : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  std::unique_ptr<TMainWindow> form_;
  QByteArray folder_;  // a native folder whose name is Shift_JIS bytes
  QByteArray plain_;   // a native folder whose name is ASCII
  QStringList warnings_;

  bool ExistsNative(const QByteArray& path) const {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
  }
  QByteArray ReadNative(const QByteArray& path) const {
    QByteArray out;
    if (FILE* in = std::fopen(path.constData(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        out.append(buffer, static_cast<qsizetype>(n));
      std::fclose(in);
    }
    return out;
  }
  QString WriteUriList(const QByteArray& folder, const QList<QByteArray>& names) const {
    QByteArray list = "# from a file manager\r\n";
    for (const QByteArray& n : names)
      list += "file://" + PercentEncoded(folder + "/" + n) + "\r\n";
    const QString path = dir_.filePath(QStringLiteral("list.txt"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
      f.write(list);
    return path;
  }

  // Drags the listed files from the drag source to the middle of target, as a user would.
  bool DragTo(const QString& list, QWidget* target) {
    QProcess source;
    source.start(QStringLiteral("/usr/bin/python3"), {kDesktop, QStringLiteral("drag"), list,
                                                      QStringLiteral("10"), QStringLiteral("10")});
    if (!QTest::qWaitFor([&] { return source.canReadLine(); }, 10000))
      return false;
    source.readLine();
    const QPoint to = target->mapToGlobal(target->rect().center());
    QStringList moves{
        QStringLiteral("mousemove"), QStringLiteral("40"),    QStringLiteral("40"),
        QStringLiteral("sleep"),     QStringLiteral("0.3"),   QStringLiteral("mousedown"),
        QStringLiteral("1"),         QStringLiteral("sleep"), QStringLiteral("0.3")};
    // Several steps, as a hand moves: the protocol follows the pointer from window to window.
    for (int i = 1; i <= 8; ++i) {
      const QPoint p = QPoint(40, 40) + (to - QPoint(40, 40)) * i / 8;
      moves << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
            << QStringLiteral("sleep") << QStringLiteral("0.15");
    }
    moves << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mouseup")
          << QStringLiteral("1");
    QProcess hand;
    hand.start(QStringLiteral("xdotool"), moves);
    // The window answers the protocol from its own event loop, which runs while we wait.
    if (!QTest::qWaitFor([&] { return hand.state() == QProcess::NotRunning; }, 20000))
      return false;
    return QTest::qWaitFor([&] { return source.state() == QProcess::NotRunning; }, 10000);
  }

  // The title the X server holds for a window: what a window manager draws in its title bar.
  static QString XTitle(QWidget* window) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("getwindowname"), QString::number(window->winId())});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
  }
  static void Shot(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(kShots + QLatin1Char('/') + name);
  }

  bool WaitIdle() {
    return QTest::qWaitFor(
        [&] {
          return !form_->Form().Converting() &&
                 form_->StatusBar1->currentMessage() == QStringLiteral("変換しました。");
        },
        20000);
  }

 private slots:
  // Each case starts from the start-up texts, so that one that fails leaves nothing behind.
  void init() {
    form_->EditFileNameText->setText(QStringLiteral("s-"));
    form_->EditFileNameDirText->setText(QStringLiteral("変換済み"));
    warnings_.clear();
  }
  void cleanup() { QCOMPARE(warnings_, QStringList()); }

  void cleanupTestCase() {
    form_.reset();
    // QDir cannot name what is no UTF-8; the file system's own paths are bytes.
    std::error_code ignored;
    std::filesystem::remove_all(folder_.toStdString(), ignored);
  }

  void initTestCase() {
    QVERIFY2(QGuiApplication::platformName() == QStringLiteral("xcb"), "needs an X server");
    QVERIFY(dir_.isValid());
    folder_ = QFile::encodeName(dir_.path()) + "/\x8c\xc3\x82\xa2";  // 古い in Shift_JIS
    QVERIFY(::mkdir(folder_.constData(), 0777) == 0);
    plain_ = QFile::encodeName(dir_.path()) + "/plain";
    QVERIFY(::mkdir(plain_.constData(), 0777) == 0);
    QDir().mkpath(kShots);
    SetUpApplication();
    form_ = std::make_unique<TMainWindow>(nullptr, kExeInBin.toStdU16String());
    form_->SetWarningPresenter(
        [this](const std::u16string& text) { warnings_ << QString::fromStdU16String(text); });
    form_->move(300, 200);
    QSignalSpy loaded(form_.get(), &TMainWindow::FirstIdleFinished);
    form_->show();
    QVERIFY(loaded.wait(5000) && loaded.at(0).at(0).toBool());
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }

  // Every file of the drop is converted, whatever the bytes of its name: its output is "s-"
  // and the input's name bytes, beside it.
  void namesInAnyBytesAreConverted() {
    QList<QByteArray> names;
    for (const File& f : kFiles) {
      FILE* file = std::fopen((folder_ + "/" + f.name).constData(), "wb");
      QVERIFY(file != nullptr);
      std::fwrite(f.bytes.constData(), 1, static_cast<size_t>(f.bytes.size()), file);
      std::fclose(file);
      names << f.name;
    }
    QVERIFY(DragTo(WriteUriList(folder_, names), form_->LabelDragDrop));
    QVERIFY(WaitIdle());
    for (const File& f : kFiles) {
      const QByteArray output = folder_ + "/s-" + f.name;
      QVERIFY2(ExistsNative(output), output.toPercentEncoding("/").constData());
      // Text in any code becomes Shift_JIS; the broken name's bytes are Shift_JIS already.
      QCOMPARE(ReadNative(output), kSjis);
    }
  }

  // The real question box over the real list while the run waits: both show the names as they
  // read, and the box's buttons are Japanese.
  void theQuestionAndTheListShowNamesAsTheyRead() {
    const QByteArray names[] = {"\x95\xf1\x8d\x90\x8f\x91-q.txt", "\xbb\xf1\xce\xc1-q.txt",
                                "\x95\x5c\x83\x5c-q.txt", "broken-\xff\xfe-q.txt"};
    for (const QByteArray& n : names) {
      FILE* file = std::fopen((folder_ + "/" + n).constData(), "wb");
      QVERIFY(file != nullptr);
      std::fwrite(kSjis.constData(), 1, static_cast<size_t>(kSjis.size()), file);
      std::fclose(file);
    }
    QVERIFY(::mkdir((folder_ + "/s-" + names[0]).constData(), 0777) == 0);
    QString text;
    QStringList buttons;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible())
        return;
      poll.stop();
      QTest::qWait(500);  // drawn
      Shot(QStringLiteral("question.png"));
      text = box->text();
      for (QAbstractButton* b : box->buttons())
        buttons << b->text();
      box->button(QMessageBox::Yes)->click();
    });
    poll.start(50);
    QVERIFY(DragTo(WriteUriList(folder_, QList<QByteArray>(std::begin(names), std::end(names))),
                   form_->LabelDragDrop));
    QVERIFY(QTest::qWaitFor([&] { return !text.isEmpty(); }, 20000));
    QVERIFY(WaitIdle());
    QVERIFY2(text.contains(QStringLiteral("/古い/s-報告書-q.txt")), qPrintable(text));
    QStringList expected{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"),
                         QStringLiteral("キャンセル")};
    buttons.sort();
    expected.sort();
    QCOMPARE(buttons, expected);
    for (int i = 1; i < 4; ++i)
      QVERIFY(ExistsNative(folder_ + "/s-" + names[i]));
  }

  // The titles the desktop shows: the windows' own captions, nothing appended.
  void windowTitles() {
    QCOMPARE(XTitle(form_.get()), QStringLiteral("Quillora"));
    QString about;
    QTimer::singleShot(300, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr)
        return;
      QTest::qWait(300);
      about = XTitle(box);
      Shot(QStringLiteral("about.png"));
      box->close();
    });
    form_->Form().ActionHelpVersionExecute();
    QCOMPARE(about, QStringLiteral("バージョン情報"));
    form_->Form().ActionHelpHelpExecute();
    QWidget* viewer = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
          for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form_.get() && w->isVisible() && w->windowTitle().contains(u"ヘルプ"))
              viewer = w;
          return viewer != nullptr;
        },
        5000));
    QCOMPARE(XTitle(viewer), QStringLiteral("Quillora ヘルプ"));
    viewer->close();
  }

  // A drop anywhere on the window is a file drop: on the two name boxes too, which would
  // otherwise take the plain text the drag also offers.
  void everyPartOfTheWindowTakesTheDrop_data() {
    QTest::addColumn<QString>("part");
    for (const char* part : {"EditFileNameText", "EditFileNameDirText", "ComboBoxFileNamePos",
                             "RadioGroupCharsetTo", "ActionToolBar1", "StatusBar1"})
      QTest::newRow(part) << QString::fromLatin1(part);
  }
  void everyPartOfTheWindowTakesTheDrop() {
    QFETCH(QString, part);
    QWidget* target = form_->findChild<QWidget*>(part);
    QVERIFY(target != nullptr);
    // A plain name in a plain folder: only where the drop lands is tried here.
    const QByteArray name = part.toLatin1() + ".txt";
    FILE* file = std::fopen((plain_ + "/" + name).constData(), "wb");
    QVERIFY(file != nullptr);
    std::fwrite(kSjis.constData(), 1, static_cast<size_t>(kSjis.size()), file);
    std::fclose(file);
    QVERIFY(DragTo(WriteUriList(plain_, {name}), target));
    QVERIFY(WaitIdle());
    QVERIFY(ExistsNative(plain_ + "/s-" + name));
    QCOMPARE(form_->EditFileNameText->text(), QStringLiteral("s-"));
    QCOMPARE(form_->EditFileNameDirText->text(), QStringLiteral("変換済み"));
  }
};

}  // namespace quillora

QTEST_MAIN(quillora::TestRealDrop)
#include "real_drop_test.moc"
