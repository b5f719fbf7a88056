#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

#include "app/Tkappinfo.h"
#include "app/qt/Application.h"
#include "app/qt/UnitFormAboutBox.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"

using quillora::Exception;
using quillora::TFormAboutBox;
using quillora::TkAppInfo;

namespace {

const QString kFixtures = QStringLiteral(VERSION_FIXTURES);
// Expected both in the Comments label and as the resource's Comments and FileDescription strings.
const QString kDescription = QStringLiteral(
    "テキストファイルの文字コード (Shift_JIS・JIS・EUC-JP・UTF-8) をまとめて変換します");

// The box and the reader take paths as the program's UTF-16 strings.
std::u16string Path(const QString& path) {
  return path.toStdU16String();
}

// A missing label yields a placeholder naming it rather than a null dereference, so the failing
// comparison shows which label was not found.
QString LabelText(const QWidget& box, const char* name) {
  const auto* label = box.findChild<QLabel*>(QString::fromLatin1(name));
  return label != nullptr ? label->text() : QStringLiteral("<no label %1>").arg(name);
}

// Counts every live about box in the application, so a case can prove that a failed construction
// left none behind.
int AboutBoxes() {
  int count = 0;
  for (QWidget* w : QApplication::allWidgets()) {
    if (qobject_cast<TFormAboutBox*>(w) != nullptr)
      ++count;
  }
  return count;
}

}  // namespace

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    quillora::SetUpApplication();
    // owner_ outlives each case and is the parent of every box made; its child count is checked
    // after failed constructions.
    owner_ = std::make_unique<QWidget>();
  }

  // This test program carries the real resource, as the program does.
  void showsTheResourceOfTheRunningExecutable() {
    TFormAboutBox box(owner_.get());
    QCOMPARE(box.windowTitle(), QStringLiteral("バージョン情報"));
    QCOMPARE(box.objectName(), QStringLiteral("FormAboutBox"));
    QCOMPARE(box.parentWidget(), owner_.get());
    // The title comes from the application, not from the resource's empty ProductName.
    QCOMPARE(LabelText(box, "ProductName"), QStringLiteral("Quillora"));
    // FileVersion, not ProductVersion "1.0.0.0" nor the numeric version.
    QCOMPARE(LabelText(box, "Version"), QStringLiteral("バージョン 0.1.0.0"));
    QCOMPARE(LabelText(box, "Copyright"), QStringLiteral("(C) 2026 Quillora Project"));
    QCOMPARE(LabelText(box, "Comments"), kDescription);
    // The help pages installed beside the program, shortened to the label's width.
    const QString url =
        QUrl::fromLocalFile(QApplication::applicationDirPath() + QStringLiteral("/help/index.html"))
            .toString(QUrl::FullyEncoded);
    const auto* link = box.findChild<QLabel*>(QStringLiteral("LabelUrl"));
    // The tooltip holds the whole address; the shown text is the same address cut in the middle to
    // the label's 256 pixels, so both ends stay readable.
    QCOMPARE(link->toolTip(), url);
    QCOMPARE(link->text(), link->fontMetrics().elidedText(url, Qt::ElideMiddle, 256));
    QVERIFY(link->text().endsWith(QStringLiteral("/help/index.html")));
    QVERIFY(link->text().startsWith(QStringLiteral("file:///")));
  }

  // Qt's own texts follow the program's language: the buttons of the question box with the
  // access keys users know, and the edit boxes' menu.
  void qtsOwnTextsAreJapanese() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quillora"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // Only the text before a tab is kept, dropping the shortcut shown after it: "貼り付け(&P)\tCtrl+V"
    // is compared as "貼り付け(&P)".
    for (const QAction* action : menu->actions())
      texts << action->text().section(QLatin1Char('\t'), 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("貼り付け(&P)")), qPrintable(texts.join(u',')));
    QVERIFY2(texts.contains(QStringLiteral("元に戻す(&U)")), qPrintable(texts.join(u',')));
    // The name alone names the program: no display name is appended to the windows' titles.
    QCOMPARE(QGuiApplication::applicationName(), QStringLiteral("Quillora"));
  }

  void layoutFollowsTheWindowDescription() {
    TFormAboutBox box(owner_.get());
    QCOMPARE(box.size(), QSize(298, 213));
    // Equal minimum and maximum sizes and no minimize or maximize buttons: the box cannot be
    // resized.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(!(box.windowFlags() & Qt::WindowMinMaxButtonsHint));

    struct Placed {
      const char* name;
      QRect geometry;  // an empty size: sized to its text
      const char* parent;
    };
    // Positions are relative to the named parent, so the labels' coordinates are inside Panel1,
    // not the box.
    const Placed placed[] = {
        {"Panel1", QRect(8, 8, 281, 161), "FormAboutBox"},
        {"ProgramIcon", QRect(8, 8, 64, 64), "Panel1"},
        {"ProductName", QRect(88, 16, 0, 0), "Panel1"},
        {"Version", QRect(88, 40, 0, 0), "Panel1"},
        {"Copyright", QRect(8, 80, 0, 0), "Panel1"},
        {"Comments", QRect(8, 118, 265, 35), "Panel1"},
        {"OKButton", QRect(111, 180, 75, 25), "FormAboutBox"},
        {"LabelUrl", QRect(8, 99, 0, 0), "Panel1"},
    };
    for (const Placed& p : placed) {
      const auto* w = box.findChild<QWidget*>(QString::fromLatin1(p.name));
      QVERIFY2(w != nullptr, p.name);
      QCOMPARE(w->parentWidget()->objectName(), QString::fromLatin1(p.parent));
      QCOMPARE(w->pos(), p.geometry.topLeft());
      if (QByteArrayView(p.name) == "LabelUrl") {
        // 256 x 13, grown to the font's line when that is taller, up to the description.
        QCOMPARE(w->width(), 256);
        QVERIFY(w->height() >= 13 && w->height() >= w->sizeHint().height());
        // bottom() is the last row the label covers, so staying below 118 keeps the link clear of
        // Comments, which starts at y 118.
        QVERIFY(w->geometry().bottom() < 118);
      } else if (!p.geometry.isEmpty()) {
        QCOMPARE(w->size(), p.geometry.size());
      } else {
        const auto* label = qobject_cast<const QLabel*>(w);
        // A label given no size must be exactly as large as its text asks.
        QCOMPARE(label->size(), label->sizeHint());
      }
    }
    const auto* comments = box.findChild<QLabel*>(QStringLiteral("Comments"));
    QVERIFY(comments->wordWrap());
    const auto* icon = box.findChild<QLabel*>(QStringLiteral("ProgramIcon"));
    QVERIFY(icon->hasScaledContents());
    QCOMPARE(icon->pixmap().size(), QSize(64, 64));
    // An opaque centre pixel shows that a real icon was drawn, not an empty transparent pixmap.
    QVERIFY(icon->pixmap().toImage().pixelColor(32, 32).alpha() > 0);
    const auto* link = box.findChild<QLabel*>(QStringLiteral("LabelUrl"));
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    const auto* ok = box.findChild<QPushButton*>(QStringLiteral("OKButton"));
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());
  }

  void enterClosesTheModalBoxWithOk() {
    TFormAboutBox box(owner_.get());
    // A zero-delay timer fires only once exec's own event loop runs, so the key reaches the shown
    // modal box; Return presses the default OK button and exec answers Accepted.
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Return); });
    QCOMPARE(box.exec(), static_cast<int>(QDialog::Accepted));
  }

  // The link leads to the help pages beside the program, whole however the label shortens
  // it, with a folder whose name is no UTF-8 kept byte for byte.
  void clickingTheLinkOpensTheHelpPagesAndKeepsTheBoxOpen() {
    QTemporaryDir dir;
    // A Shift_JIS name with a space and a 0xFF byte, no valid UTF-8; the expected address carries
    // these bytes as %8C%C3%82%A2%20%FF.
    const QByteArray folder = QFile::encodeName(dir.path()) + "/\x8c\xc3\x82\xa2 \xff";
    QVERIFY(::mkdir(folder.constData(), 0777) == 0);
    const QByteArray exe = folder + "/quillora";
    // QFile copies under an ASCII name; ::rename then moves the copy to the byte path that QFile
    // cannot name.
    QVERIFY(QFile::copy(QApplication::applicationFilePath(), dir.filePath(QStringLiteral("copy"))));
    QVERIFY(::rename(QFile::encodeName(dir.filePath(QStringLiteral("copy"))).constData(),
                     exe.constData()) == 0);
    // The box reads this copy, so its help link points into the copy's folder.
    TFormAboutBox box(owner_.get(), quillora::FromNativePath(exe.toStdString()));
    // The whole address, not the shortened text the label shows.
    const QString expected =
        QStringLiteral("file://") +
        QString::fromLatin1(QFile::encodeName(dir.path()).toPercentEncoding("/")) +
        QStringLiteral("/%8C%C3%82%A2%20%FF/help/index.html");
    QStringList opened;
    // The hook stands in for the real opener and records every address it is asked to open.
    box.OpenLink = [&opened](const std::u16string& address) {
      opened << QString::fromStdU16String(address);
      return false;  // as when no browser can be started: nothing is shown
    };
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* link = box.findChild<QLabel*>(QStringLiteral("LabelUrl"));
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opened, QStringList{expected});
    // A refused opening leaves the box shown.
    QVERIFY(box.isVisible());
    QTest::mouseClick(box.findChild<QLabel*>(QStringLiteral("Copyright")), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);  // only the link opens anything
    ::unlink(exe.constData());
    ::rmdir(folder.constData());
  }

  void missingStringsShowThePrefixAlone() {
    TFormAboutBox box(owner_.get(), Path(kFixtures + "/no_copyright.elf"));
    QCOMPARE(LabelText(box, "Copyright"), QStringLiteral("(C) "));
    QCOMPARE(LabelText(box, "Version"), QStringLiteral("バージョン 0.1.0.0"));
  }

  void unreadableResourceMakesNoBox_data() {
    QTest::addColumn<QString>("executable");
    // Each row must make the constructor throw: an executable without a resource, one without a
    // translation, and a path with no file.
    QTest::newRow("no resource") << QStringLiteral(VERSION_HOST);
    QTest::newRow("no translation") << kFixtures + "/no_translation.elf";
    QTest::newRow("no file") << kFixtures + "/absent";
  }
  void unreadableResourceMakesNoBox() {
    QFETCH(QString, executable);
    const int before = AboutBoxes();
    for (int attempt = 0; attempt < 2; ++attempt) {  // the next attempt fails the same way
      try {
        TFormAboutBox box(owner_.get(), Path(executable));
        QFAIL("the box was made");
      } catch (const Exception& e) {
        QCOMPARE(e.Message(), std::u16string(u"バージョン情報を取得できません"));
      }
      // The throwing constructor leaves no box and no child of owner_ behind, so nothing
      // half-built stays on screen.
      QCOMPARE(AboutBoxes(), before);
      QCOMPARE(owner_->findChildren<QWidget*>().size(), 0);
    }
  }

  // Nothing is kept between openings: a changed file shows at the next opening.
  void everyOpeningReadsTheFileAgain() {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("quillora"));
    QVERIFY(QFile::copy(QApplication::applicationFilePath(), exe));
    {
      TFormAboutBox box(owner_.get(), Path(exe));
      QCOMPARE(LabelText(box, "Copyright"), QStringLiteral("(C) 2026 Quillora Project"));
    }
    QVERIFY(QFile::remove(exe));
    QVERIFY(QFile::copy(kFixtures + "/no_copyright.elf", exe));
    {
      TFormAboutBox box(owner_.get(), Path(exe));
      QCOMPARE(LabelText(box, "Copyright"), QStringLiteral("(C) "));
    }
    QVERIFY(QFile::remove(exe));
    // With the file gone, construction fails instead of showing what was read before.
    QVERIFY_THROWS_EXCEPTION(Exception, TFormAboutBox(owner_.get(), Path(exe)));
  }

  void readerAnswersByIndex() {
    const TkAppInfo info;
    // The translation is the one the resource declares, compared as its raw 32-bit value.
    QCOMPARE(info.Translation(), 0x03A40411u);
    struct Expected {
      int index;
      std::u16string value;
    };
    const Expected expected[] = {
        {TkAppInfo::kComments, kDescription.toStdU16String()},
        {TkAppInfo::kCompanyName, u"Quillora Project"},
        {TkAppInfo::kFileDescription, kDescription.toStdU16String()},
        {TkAppInfo::kFileVersion, u"0.1.0.0"},
        {TkAppInfo::kInternalName, u""},
        {TkAppInfo::kLegalCopyright, u"2026 Quillora Project"},
        {TkAppInfo::kLegalTradeMarks, u""},
        {TkAppInfo::kOriginalFilename, u""},
        {TkAppInfo::kPrivateBuild, u""},
        {TkAppInfo::kProductName, u""},
        {TkAppInfo::kProductVersion, u"1.0.0.0"},
        {-1, u""},
        {TkAppInfo::kKeyCount, u""},
    };
    for (const Expected& e : expected) {
      QCOMPARE(QString::fromStdU16String(info.GetInfo(e.index)),
               QString::fromStdU16String(e.value));
    }
  }

 private:
  std::unique_ptr<QWidget> owner_;
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
