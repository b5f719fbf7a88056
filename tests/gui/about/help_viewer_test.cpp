/*
 * Checks THelpViewer against the help file the build compiled: its contents tree and title, pages
 * shown under chm:/ addresses, entries and links followed inside the window, pages it refuses, the
 * file's own stylesheet, reuse of one window, and files that are not help files. Titles and
 * LinkPosition read the tree and the laid-out page, so the tests can check what is shown and click
 * where a user would. init gives each test a fresh owner widget, and cleanup destroys it together
 * with any viewer that was made its child.
 */
#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>
#include <memory>

#include "app/qt/HelpViewer.h"
#include "platform/Exception.h"

using quillora::Exception;
using quillora::THelpViewer;

namespace {

// The help file the build compiled from help/.
const std::u16string kHelpFile = QStringLiteral(QUILLORA_HELP_FILE).toStdU16String();

// Only the direct children of `parent` are listed, in tree order, by the text of column 0;
// grandchildren do not appear.
QStringList Titles(const QTreeWidgetItem* parent) {
  QStringList titles;
  for (int i = 0; i < parent->childCount(); ++i)
    titles << parent->child(i)->text(0);
  return titles;
}

// Where on the page's viewport the link to `href` is drawn, found in the laid-out document.
QPoint LinkPosition(const THelpViewer& viewer, const QString& href) {
  // The match on anchorHref is exact, so the caller passes the link as the page writes it
  // ("charset.html"), not the resolved chm:/ address.
  QTextDocument* document = viewer.Page()->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().anchorHref() != href)
        continue;
      QTextCursor cursor(document);
      // The position one past the fragment's start puts the cursor after the link's first
      // character, so the centre of its rectangle lies on the link text and not on the boundary
      // with whatever comes before it.
      cursor.setPosition(fragment.position() + 1);
      return viewer.Page()->cursorRect(cursor).center();
    }
  }
  // (-1, -1) means no fragment links to `href`; callers check x() >= 0 before clicking.
  return QPoint(-1, -1);
}

}  // namespace

class HelpViewerTest : public QObject {
  Q_OBJECT

 private slots:
  // A plain widget owns the viewers, so findChildren on it can count how many viewers exist.
  void init() { owner_ = std::make_unique<QWidget>(); }
  void cleanup() { owner_.reset(); }

  void listsTheContentsAndShowsTheFirstPage() {
    // The viewer is never shown here, so the file is read and the first page is laid out when the
    // viewer is constructed.
    THelpViewer viewer(owner_.get(), kHelpFile);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("Quillora ヘルプ"));
    QTreeWidget* tree = viewer.Contents();
    QCOMPARE(tree->topLevelItemCount(), 1);
    const QTreeWidgetItem* top = tree->topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("Quillora ヘルプ"));
    QCOMPARE(
        Titles(top),
        (QStringList{QStringLiteral("ファイルを変換する"), QStringLiteral("保存するファイルの名前"),
                     QStringLiteral("文字コードと自動認識"), QStringLiteral("表示されるメッセージ"),
                     QStringLiteral("上書きしないしくみ")}));
    // The default page opens under the chm: scheme, and its entry is made the tree's current item.
    QCOMPARE(viewer.Page()->source(), QUrl(QStringLiteral("chm:/index.html")));
    QCOMPARE(viewer.Page()->documentTitle(), QStringLiteral("Quillora ヘルプ"));
    QCOMPARE(tree->currentItem(), top);
  }

  void clickingAnEntryOpensItsPage() {
    THelpViewer viewer(owner_.get(), kHelpFile);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTreeWidget* tree = viewer.Contents();
    // The second entry under the top entry, which opens naming.html.
    QTreeWidgetItem* naming = tree->topLevelItem(0)->child(1);
    // Clicks go to the tree's viewport at the item's visual rectangle, which needs the window
    // shown and exposed first.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(naming).center());
    QCOMPARE(viewer.Page()->source(), QUrl(QStringLiteral("chm:/naming.html")));
    QCOMPARE(viewer.Page()->documentTitle(), QStringLiteral("保存するファイルの名前"));
    QVERIFY(viewer.Page()->toPlainText().contains(QStringLiteral("report(2).txt")));
  }

  void linksAreFollowedInsideTheWindow() {
    THelpViewer viewer(owner_.get(), kHelpFile);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    const QPoint link = LinkPosition(viewer, QStringLiteral("charset.html"));
    QVERIFY(link.x() >= 0);
    QTest::mouseClick(viewer.Page()->viewport(), Qt::LeftButton, {}, link);
    QCOMPARE(viewer.Page()->source(), QUrl(QStringLiteral("chm:/charset.html")));
    QCOMPARE(viewer.Page()->documentTitle(), QStringLiteral("文字コードと自動認識"));
    // Following a link also moves the tree's current item to the entry for the new page.
    QCOMPARE(viewer.Contents()->currentItem()->text(0), QStringLiteral("文字コードと自動認識"));

    // Back to the contents through the page's own link.
    QTest::mouseClick(viewer.Page()->viewport(), Qt::LeftButton, {},
                      LinkPosition(viewer, QStringLiteral("index.html")));
    QCOMPARE(viewer.Page()->source(), QUrl(QStringLiteral("chm:/index.html")));
  }

  void aPageTheFileLacksLeavesTheCurrentOne() {
    THelpViewer viewer(owner_.get(), kHelpFile);
    // Open resolves a bare name inside the help file and reports success; a name the file lacks,
    // or an address outside it, returns false and leaves the shown page unchanged.
    QVERIFY(viewer.Open(QUrl(QStringLiteral("drop.html"))));
    QVERIFY(!viewer.Open(QUrl(QStringLiteral("missing.html"))));
    QVERIFY(!viewer.Open(QUrl(QStringLiteral("file:///etc/passwd"))));
    QCOMPARE(viewer.Page()->source(), QUrl(QStringLiteral("chm:/drop.html")));
  }

  void theStyleSheetComesFromTheFile() {
    THelpViewer viewer(owner_.get(), kHelpFile);
    // style.css colours the headings; without it they would be black.
    const QTextBlock heading = viewer.Page()->document()->begin();
    QCOMPARE(heading.text(), QStringLiteral("Quillora ヘルプ"));
    QCOMPARE(heading.begin().fragment().charFormat().foreground().color(),
             QColor(QStringLiteral("#1b4f9c")));
  }

  void showingAgainReusesTheWindow() {
    // A second call with the same owner returns the same window instead of making another, so the
    // owner has exactly one viewer.
    THelpViewer* first = THelpViewer::ShowContents(owner_.get(), kHelpFile);
    QVERIFY(first->isVisible());
    QCOMPARE(THelpViewer::ShowContents(owner_.get(), kHelpFile), first);
    QCOMPARE(owner_->findChildren<THelpViewer*>().size(), 1);
  }

  void aFileThatIsNoHelpFileIsRefused() {
    // The running test executable is a file that exists but is not a help file; the second path
    // does not exist at all; both constructors throw.
    const std::u16string notHelp = QApplication::applicationFilePath().toStdU16String();
    QVERIFY_THROWS_EXCEPTION(Exception, THelpViewer(owner_.get(), notHelp));
    QVERIFY_THROWS_EXCEPTION(Exception, THelpViewer(owner_.get(), u"/nonexistent/q.CHM"));
    // The viewers whose construction failed leave no child behind on the owner.
    QCOMPARE(owner_->findChildren<THelpViewer*>().size(), 0);
  }

 private:
  std::unique_ptr<QWidget> owner_;
};

QTEST_MAIN(HelpViewerTest)
#include "help_viewer_test.moc"
