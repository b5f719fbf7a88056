/*
 * A help window for compiled help files. THelpFile opens the file through chm_lib, reads its
 * #SYSTEM texts once and hands out whole entries by name. THelpPage serves those entries to its
 * text browser under the viewer's own scheme. THelpViewer builds a contents tree from the contents
 * file and opens pages through Open, which first checks that the entry exists, then keeps the
 * tree's selection on the page shown. The viewer and its page share one THelpFile.
 */
#include "app/qt/HelpViewer.h"

#include <chm_lib.h>

#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "app/qt/AppIcon.h"
#include "app/qt/HelpFileFormat.h"
#include "app/qt/QtText.h"
#include "platform/DisplayName.h"
#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace quillora {
namespace {

// No page of a help file comes near this; a larger entry is a damaged file.
constexpr LONGUINT64 kMaxEntrySize = 64u << 20;

// When opening fails, FormatMessage fills the %s with the help file's path.
constexpr char16_t kCannotOpen[] = u"ヘルプファイル %s を開けません。";
constexpr char16_t kDefaultTitle[] = u"ヘルプ";

// A name inside the help file, from a contents entry or a link: "page.html",
// "other.chm::/page.html" or "/page.html" all become "/page.html".
QString EntryName(QString local) {
  if (const qsizetype at = local.indexOf(QLatin1String("::")); at >= 0)
    local = local.mid(at + 2);
  // Backslashes become slashes, so "sub\page.htm" is looked up as "/sub/page.htm".
  local.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!local.startsWith(QLatin1Char('/')))
    local.prepend(QLatin1Char('/'));
  return local;
}

QUrl PageAddress(const QString& local) {
  // The entry name becomes the path of an address in kScheme, the scheme that loadResource and
  // Open accept.
  QUrl url(QString::fromLatin1(THelpViewer::kScheme) + QLatin1Char(':') + EntryName(local));
  return url;
}

}  // namespace

namespace {

// The library takes the path's bytes: a folder whose name is not UTF-8 keeps its own.
chmFile* OpenChm(const std::u16string& path) {
  std::string native;
  // A path that cannot be turned into native bytes counts as a file that cannot be opened.
  return ToNativePath(path, native) ? chm_open(native.c_str()) : nullptr;
}

}  // namespace

THelpFile::THelpFile(const std::u16string& path) : file_(OpenChm(path)) {
  // A file that could not be opened throws here, so every other member can use file_ without
  // checking it.
  if (file_ == nullptr)
    throw Exception(FormatMessage(kCannotOpen, {DisplayText(path)}));
  ReadSystem();
}

THelpFile::~THelpFile() {
  chm_close(file_);
}

std::optional<QByteArray> THelpFile::Read(const QString& name) const {
  chmUnitInfo info{};
  const QByteArray path = name.toUtf8();
  if (chm_resolve_object(file_, path.constData(), &info) != CHM_RESOLVE_SUCCESS) {
    return std::nullopt;
  }
  // Entries above 64 << 20 bytes (64 MiB) are refused before any buffer is allocated.
  if (info.length > kMaxEntrySize)
    return std::nullopt;
  QByteArray bytes(static_cast<qsizetype>(info.length), '\0');
  const LONGINT64 got =
      chm_retrieve_object(file_, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                          static_cast<LONGINT64>(info.length));
  if (got != static_cast<LONGINT64>(info.length))
    return std::nullopt;
  return bytes;
}

void THelpFile::ReadSystem() {
  const auto system = Read(QStringLiteral("/#SYSTEM"));
  if (!system)
    return;
  THelpSystem parsed =
      ParseHelpSystem(std::string_view(system->constData(), static_cast<size_t>(system->size())));
  contentsFile_ = std::move(parsed.ContentsFile);
  defaultTopic_ = std::move(parsed.DefaultTopic);
  title_ = std::move(parsed.Title);
}

THelpPage::THelpPage(std::shared_ptr<const THelpFile> file, QWidget* parent)
    : QTextBrowser(parent), file_(std::move(file)) {}

QVariant THelpPage::loadResource(int type, const QUrl& name) {
  if (name.scheme() != QLatin1String(THelpViewer::kScheme))
    return {};
  const auto bytes = file_->Read(EntryName(name.path(QUrl::FullyDecoded)));
  if (!bytes)
    return {};
  // HTML is decoded in its declared character set and style sheets as UTF-8. Anything else, such
  // as images, is returned as raw bytes.
  switch (type) {
    case QTextDocument::HtmlResource:
      return DecodeHelpHtml(
          std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())));
    case QTextDocument::StyleSheetResource:
      return QString::fromUtf8(*bytes);
    default:
      return *bytes;
  }
}

// file_ is created in the initialiser list, so a help file that will not open throws out of the
// constructor before any widget exists.
THelpViewer::THelpViewer(QWidget* owner, const std::u16string& helpFile)
    : QWidget(owner, Qt::Window),
      helpFile_(helpFile),
      file_(std::make_shared<THelpFile>(helpFile)) {
  setObjectName(QStringLiteral("HelpViewer"));
  setWindowTitle(file_->Title().isEmpty() ? Q(kDefaultTitle) : file_->Title());
  setWindowIcon(QuilloraIcon());
  resize(780, 540);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  contents_ = new QTreeWidget(splitter);
  contents_->setObjectName(QStringLiteral("HelpContents"));
  contents_->setHeaderHidden(true);
  contents_->setColumnCount(1);
  page_ = new THelpPage(file_, splitter);
  page_->setObjectName(QStringLiteral("HelpPage"));
  // The browser does not follow links itself; they reach FollowLink through anchorClicked.
  page_->setOpenLinks(false);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({230, 550});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter);

  LoadContents();
  connect(contents_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { Open(item->data(0, Qt::UserRole).toUrl()); });
  connect(contents_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { Open(item->data(0, Qt::UserRole).toUrl()); });
  connect(page_, &QTextBrowser::anchorClicked, this, &THelpViewer::FollowLink);

  // The first page is the default topic, or else the first top-level contents entry's page; with
  // neither, the page stays empty.
  const QString first = !file_->DefaultTopic().isEmpty() ? file_->DefaultTopic()
                        : contents_->topLevelItemCount() > 0
                            ? contents_->topLevelItem(0)->data(0, Qt::UserRole).toUrl().path()
                            : QString();
  if (!first.isEmpty())
    Open(PageAddress(first));
}

THelpViewer::~THelpViewer() = default;

THelpViewer* THelpViewer::ShowContents(QWidget* owner, const std::u16string& helpFile) {
  THelpViewer* viewer = nullptr;
  if (owner != nullptr) {
    // A viewer of this owner already showing the same help file is reused (the last match if there
    // are several), so each owner gets one window per file.
    for (auto* child : owner->findChildren<THelpViewer*>(Qt::FindDirectChildrenOnly)) {
      if (child->HelpFile() == helpFile)
        viewer = child;
    }
  }
  if (viewer == nullptr) {
    viewer = new THelpViewer(owner, helpFile);
    // The viewer is deleted when closed, so the next call builds a fresh one.
    viewer->setAttribute(Qt::WA_DeleteOnClose);
  }
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  viewer->contents_->setFocus();
  return viewer;
}

bool THelpViewer::Open(const QUrl& address) {
  // Relative addresses resolve against the page shown, so "b.html" from "kScheme:/dir/a.html"
  // becomes "kScheme:/dir/b.html".
  const QUrl target = page_->source().resolved(address);
  if (target.scheme() != QLatin1String(kScheme))
    return false;
  // The whole entry is read just to learn that it exists. A page the file lacks returns false and
  // leaves the current page in place.
  if (!file_->Read(EntryName(target.path(QUrl::FullyDecoded))))
    return false;
  page_->setSource(target, QTextDocument::HtmlResource);
  SelectContentsFor(target);
  return true;
}

void THelpViewer::FollowLink(const QUrl& link) {
  const QUrl target = page_->source().resolved(link);
  if (target.scheme() == QLatin1String(kScheme)) {
    Open(target);  // a page the file does not hold leaves the current one in place
  } else {
    OpenWithDesktop(U(target.toString()));
  }
}

void THelpViewer::LoadContents() {
  contents_->clear();
  if (file_->ContentsFile().isEmpty())
    return;
  const auto bytes = file_->Read(EntryName(file_->ContentsFile()));
  if (!bytes)
    return;
  std::vector<QTreeWidgetItem*> items;
  for (const THelpContentsEntry& entry : ParseHelpContents(
           std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())))) {
    // items[i] is the tree item of entry i, and a parent always comes before its children, so the
    // parent's item already exists.
    auto* item = entry.Parent >= 0 ? new QTreeWidgetItem(items[static_cast<size_t>(entry.Parent)])
                                   : new QTreeWidgetItem(contents_);
    item->setText(0, entry.Name);
    if (!entry.Local.isEmpty())
      item->setData(0, Qt::UserRole, PageAddress(entry.Local));
    items.push_back(item);
  }
  contents_->expandAll();
}

void THelpViewer::SelectContentsFor(const QUrl& address) {
  QUrl page = address;
  // Fragments are dropped on both sides, so "page.html#part" selects the entry for "page.html".
  page.setFragment(QString());
  for (QTreeWidgetItemIterator it(contents_); *it != nullptr; ++it) {
    QUrl entry = (*it)->data(0, Qt::UserRole).toUrl();
    entry.setFragment(QString());
    if (entry == page) {
      // The tree's signals are blocked while the selection moves, so setting the current item does
      // not reach its listeners.
      const QSignalBlocker quiet(contents_);
      contents_->setCurrentItem(*it);
      return;
    }
  }
}

}  // namespace quillora
