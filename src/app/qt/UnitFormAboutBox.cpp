#include "app/qt/UnitFormAboutBox.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "app/UnitFormAboutBox.h"
#include "app/UnitFormMain.h"
#include "app/qt/AppIcon.h"
#include "app/qt/QtText.h"
#include "platform/Shell.h"

namespace quillora {
namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  return label;
}

}  // namespace

TFormAboutBox::TFormAboutBox(QWidget* owner)
    : TFormAboutBox(owner, TAboutBoxTexts::OfRunningProgram(kApplicationTitle)) {}

TFormAboutBox::TFormAboutBox(QWidget* owner, const std::u16string& executable)
    : TFormAboutBox(owner, TAboutBoxTexts::OfExecutable(kApplicationTitle, executable)) {}

TFormAboutBox::TFormAboutBox(QWidget* owner, const TAboutBoxTexts& texts)
    : QDialog(owner), OpenLink(&OpenWithDesktop) {
  BuildControls();
  ShowTexts(texts);
}

void TFormAboutBox::BuildControls() {
  setObjectName(QStringLiteral("FormAboutBox"));
  setWindowTitle(Q(TAboutBoxTexts::kCaption));
  // A dialog border: a title and a close button, no resizing, no minimise or maximise.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(298, 213);
  // The window colour of a dialog is the button face colour of the desktop's palette.
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK JP")});
  font.setPointSize(8);
  setFont(font);

  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 281, 161);
  // A lowered outer bevel around a raised inner one: the etched frame.
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(8, 8, 64, 64);
  ProgramIcon->setScaledContents(true);
  ProgramIcon->setPixmap(QuilloraIcon64());

  ProductName = MakeLabel(Panel1, "ProductName", 88, 16);
  Version = MakeLabel(Panel1, "Version", 88, 40);
  Copyright = MakeLabel(Panel1, "Copyright", 8, 80);

  Comments = new QLabel(Panel1);
  Comments->setObjectName(QStringLiteral("Comments"));
  Comments->setGeometry(8, 118, 265, 35);
  Comments->setWordWrap(true);
  Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(111, 180, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  LabelUrl = MakeLabel(Panel1, "LabelUrl", 8, 99);
  LabelUrl->resize(256, 13);
  QPalette blue = LabelUrl->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  LabelUrl->setPalette(blue);
  QFont underlined = LabelUrl->font();
  underlined.setUnderline(true);
  LabelUrl->setFont(underlined);
  LabelUrl->setCursor(Qt::PointingHandCursor);
  LabelUrl->installEventFilter(this);

  // Centred on the screen, as the dialog opens.
  if (QScreen* screen =
          parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

void TFormAboutBox::ShowTexts(const TAboutBoxTexts& texts) {
  ProductName->setText(Q(texts.ProductName));
  ProductName->adjustSize();
  Version->setText(Q(texts.Version));
  Version->adjustSize();
  Copyright->setText(Q(texts.Copyright));
  Copyright->adjustSize();
  Comments->setText(Q(texts.Comments));
  // The address of the help pages beside the program is longer than the label wherever the
  // program is installed: the label shows its start and end, the tooltip all of it, and a
  // click opens the whole address.
  Url_ = texts.Url;
  LabelUrl->setText(LabelUrl->fontMetrics().elidedText(Q(Url_), Qt::ElideMiddle, 256));
  LabelUrl->setToolTip(Q(Url_));
  // 13 pixels is the line of the small bitmap font the layout was drawn for; the outline
  // fonts here need a little more, or the underline is cut off. The description below
  // starts at 118, so up to 19 pixels fit.
  LabelUrl->resize(256, std::max(13, LabelUrl->sizeHint().height()));
}

bool TFormAboutBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LabelUrl && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    LabelUrlClick(LabelUrl);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TFormAboutBox::LabelUrlClick(QObject* sender) {
  if (sender != LabelUrl || !OpenLink)
    return;
  static_cast<void>(OpenLink(Url_));
}

}  // namespace quillora
