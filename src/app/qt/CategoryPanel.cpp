/*
 * Collapsible panels and the scrolling column that stacks them. A panel's header is a checkable
 * button whose checked state drives SetExpanded, which shows or hides the surface and switches the
 * panel's fixed height between the expanded height and the header height. The group inserts each
 * panel above a trailing stretch so the panels stay packed at the top.
 */
#include "app/qt/CategoryPanel.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillora {

TCategoryPanel::TCategoryPanel(const QString& caption, int expandedHeight, QWidget* parent)
    : QWidget(parent),
      Header_(new QToolButton(this)),
      Surface_(new QWidget(this)),
      ExpandedHeight_(expandedHeight) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  Header_->setObjectName(QStringLiteral("Header"));
  Header_->setText(caption);
  Header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Header_->setArrowType(Qt::DownArrow);
  Header_->setFixedHeight(kHeaderHeight);
  Header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  Header_->setCheckable(true);
  Header_->setChecked(true);
  // Tab reaches the header, but a mouse click on it does not take focus.
  Header_->setFocusPolicy(Qt::TabFocus);
  Header_->setAccessibleName(caption);
  connect(Header_, &QToolButton::toggled, this, &TCategoryPanel::SetExpanded);

  Surface_->setObjectName(QStringLiteral("Surface"));
  layout->addWidget(Header_);
  layout->addWidget(Surface_, 1);

  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The height is fixed, and the surface is the only stretched item, so with an expanded height of
  // 120 the surface gets 120 - 24 = 96 pixels.
  setFixedHeight(ExpandedHeight_);
}

QString TCategoryPanel::Caption() const {
  return Header_->text();
}

void TCategoryPanel::SetExpanded(bool expanded) {
  if (expanded == Expanded_) {
    return;
  }
  // Set before setChecked, because setChecked's toggled signal calls back into this method, and
  // that call then stops at the equality check above.
  Expanded_ = expanded;
  Header_->setChecked(expanded);
  Header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  Surface_->setVisible(expanded);
  setFixedHeight(expanded ? ExpandedHeight_ : kHeaderHeight);
  emit ExpandedChanged(expanded);
}

TCategoryPanelGroup::TCategoryPanelGroup(QWidget* parent)
    : QScrollArea(parent), Column_(new QWidget), Layout_(new QVBoxLayout(Column_)) {
  Layout_->setContentsMargins(0, 0, 0, 0);
  Layout_->setSpacing(0);
  Layout_->addStretch(1);
  setWidget(Column_);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  // Tab goes to the panels' controls, which the column scrolls into view; the column itself
  // is no stop.
  setFocusPolicy(Qt::NoFocus);
}

void TCategoryPanelGroup::AddPanel(TCategoryPanel* panel) {
  // Before the stretch, which keeps the panels at the top when they leave space below.
  Layout_->insertWidget(Layout_->count() - 1, panel);
}

}  // namespace quillora
