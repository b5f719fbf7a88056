// The main window's controls and where they sit; what they do is forwarded in MainWindow.cpp.
#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

#include "app/UnitFormMain.h"
#include "app/qt/AppIcon.h"
#include "app/qt/Application.h"
#include "app/qt/CategoryPanel.h"
#include "app/qt/FileNameListModel.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtText.h"
#include "app/qt/RadioGroup.h"

namespace quillora {
namespace {

// Pixel sizes for the window and its parts. The client width and height set both the window's
// starting geometry and the first sizes of the two splitters, so changing them moves all three.
constexpr int kClientWidth = 517;
constexpr int kClientHeight = 323;
constexpr int kToolBarHeight = 23;
constexpr int kSettingsColumnWidth = 241;
constexpr int kFileNamePanelHeight = 145;
constexpr int kCharSetPanelHeight = 152;
constexpr int kConvertPanelHeight = 126;
constexpr int kStatusRowHeight = 28;
constexpr int kCancelButtonWidth = 84;
constexpr int kFileListColumnWidth = 300;
constexpr int kDropPromptPixelHeight = 21;
// The indent of the rows that belong to the radio button above them.
constexpr int kRowIndent = 18;

// The window's typeface: Tahoma where it is installed, else a face that holds Japanese, so
// that no text depends on the fallback a machine happens to pick.
QString FormFontFamily() {
  // Checked once per call; BuildForm and BuildMainPanel each call this, so the form font and the
  // drop prompt always end up in the same family.
  const QString tahoma = QStringLiteral("Tahoma");
  return QFontDatabase::hasFamily(tahoma) ? tahoma : QStringLiteral("Noto Sans CJK JP");
}

}  // namespace

// Runs from the constructor before Form_ exists, so the lambdas connected here only reach Form_
// when an action fires, never while the controls are being built.
void TMainWindow::BuildForm() {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(Q(kApplicationTitle));
  setWindowIcon(QuilloraIcon());
  QFont font(FormFontFamily());
  // Point size, so it scales with the screen's DPI; the drop prompt below uses a pixel size
  // instead.
  font.setPointSize(8);
  setFont(font);

  // A plain QObject owned by the window that parents both actions; the actions must exist before
  // BuildToolBar, which makes a button for each.
  ActionManager1 = new QObject(this);
  ActionManager1->setObjectName(QStringLiteral("ActionManager1"));
  ActionHelpHelp = new QAction(QStringLiteral("ヘルプ"), ActionManager1);
  ActionHelpHelp->setObjectName(QStringLiteral("ActionHelpHelp"));
  ActionHelpHelp->setProperty("category", QStringLiteral("ヘルプ"));
  connect(ActionHelpHelp, &QAction::triggered, this,
          [this] { Guarded([this] { Form_->ActionHelpHelpExecute(); }); });
  ActionHelpVersion = new QAction(QStringLiteral("バージョン情報"), ActionManager1);
  ActionHelpVersion->setObjectName(QStringLiteral("ActionHelpVersion"));
  ActionHelpVersion->setProperty("category", QStringLiteral("ヘルプ"));
  connect(ActionHelpVersion, &QAction::triggered, this,
          [this] { Guarded([this] { Form_->ActionHelpVersionExecute(); }); });

  // The tool bar is added before the central widget, so it sits above the splitter in the main
  // window's top tool bar area.
  BuildToolBar();

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  // Set before setSizes below, because the second size subtracts handleWidth(): 517 - 241 - 3
  // gives the main panel 273 pixels.
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  setCentralWidget(Splitter1);

  BuildSettingsColumn();
  BuildMainPanel();

  // Both panels are made without a parent; adding them reparents them to the splitter as children
  // 0 and 1, the indexes the stretch factors and sizes below refer to.
  Splitter1->addWidget(CategoryPanelGroupConfig);
  Splitter1->addWidget(PanelMain);
  // Growing the window widens the main panel; the settings column keeps its width.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes(
      {kSettingsColumnWidth, kClientWidth - kSettingsColumnWidth - Splitter1->handleWidth()});

  // Tab follows the rows, top to bottom; a radio group is one stop, its arrows choose.
  QWidget* order[] = {CategoryPanelFileName->Header(),
                      RadioButtonFileNamePos,
                      ComboBoxFileNamePos,
                      EditFileNameText,
                      RadioButtonFileNameDir,
                      EditFileNameDirText,
                      CategoryPanelCharSet->Header(),
                      RadioGroupCharsetFrom->Button(0),
                      RadioGroupCharsetTo->Button(0),
                      ListViewFileName,
                      BtnCancel};
  // Links each widget to the next, so the 11 entries make 10 setTabOrder calls; the loop starts at
  // 1 because the first widget has no predecessor.
  for (size_t i = 1; i < std::size(order); ++i) {
    setTabOrder(order[i - 1], order[i]);
  }

  // The client area is 517 x 323, centred on the screen.
  const QRect screen =
      this->screen() != nullptr ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  // With no screen the fallback 1024 x 768 area centres the 517 x 323 client area at x 253, y 222
  // (integer halves of the leftover space).
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                  QSize(kClientWidth, kClientHeight), screen));
}

void TMainWindow::BuildToolBar() {
  ActionToolBar1 = new QToolBar(this);
  ActionToolBar1->setObjectName(QStringLiteral("ActionToolBar1"));
  ActionToolBar1->setMovable(false);
  ActionToolBar1->setFloatable(false);
  ActionToolBar1->setFixedHeight(kToolBarHeight);
  ActionToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  // Together with the blocked context menu this leaves the user no way to hide the tool bar.
  ActionToolBar1->toggleViewAction()->setVisible(false);
  addToolBar(Qt::TopToolBarArea, ActionToolBar1);

  // The buttons carry captions of their own, with the access keys Alt+Z and Alt+Y; the
  // actions keep theirs.
  const std::pair<QAction*, QString> buttons[] = {
      {ActionHelpHelp, QStringLiteral("ヘルプ(&Z)")},
      {ActionHelpVersion, QStringLiteral("バージョン情報(&Y)")}};
  for (const auto& [entry_action, caption] : buttons) {
    QAction* action = entry_action;  // a variable, not a binding: clang 14 cannot capture those
    auto* button = new QToolButton(ActionToolBar1);
    // mid(6) drops the six letters of "Action": ActionHelpHelp gives ToolButtonHelpHelp and
    // ActionHelpVersion gives ToolButtonHelpVersion.
    button->setObjectName(QStringLiteral("ToolButton") + action->objectName().mid(6));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    // The buttons stay out of the tab order that BuildForm sets; they are reached by mouse or by
    // their access keys.
    button->setFocusPolicy(Qt::NoFocus);
    // The changed signal only reports later changes, so the button copies the action's state once
    // here before the connection keeps them in step.
    button->setEnabled(action->isEnabled());
    // A click goes through the action, so the button and any other trigger of the action run the
    // same Form_ handler connected in BuildForm.
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button,
            [button, action] { button->setEnabled(action->isEnabled()); });
    ActionToolBar1->addWidget(button);
  }
}

void TMainWindow::BuildSettingsColumn() {
  CategoryPanelGroupConfig = new TCategoryPanelGroup;
  CategoryPanelGroupConfig->setObjectName(QStringLiteral("CategoryPanelGroupConfig"));
  // With setChildrenCollapsible(false) on the splitter, dragging the handle can shrink the
  // settings column to this width but never hide it.
  CategoryPanelGroupConfig->setMinimumWidth(60);

  CategoryPanelFileName = new TCategoryPanel(QStringLiteral("ファイル名"), kFileNamePanelHeight);
  CategoryPanelFileName->setObjectName(QStringLiteral("CategoryPanelFileName"));
  QWidget* names = CategoryPanelFileName->Surface();
  auto* rows = new QVBoxLayout(names);
  rows->setContentsMargins(6, 6, 6, 6);
  rows->setSpacing(4);

  auto* row1 = new QHBoxLayout;
  // Both radio buttons share the parent names, so Qt makes them exclusive; ReadSettings reads only
  // this one's checked state and takes anything else as SubFolder.
  RadioButtonFileNamePos = new QRadioButton(QStringLiteral("ファイル名の"), names);
  RadioButtonFileNamePos->setObjectName(QStringLiteral("RadioButtonFileNamePos"));
  ComboBoxFileNamePos = new QComboBox(names);
  ComboBoxFileNamePos->setObjectName(QStringLiteral("ComboBoxFileNamePos"));
  // The item's index is what ReadSettings stores as NamePos and WriteSettings restores, so the
  // order of these two items is part of the saved setting.
  ComboBoxFileNamePos->addItems({QStringLiteral("前に"), QStringLiteral("後ろに")});
  ComboBoxFileNamePos->setEditable(false);
  ComboBoxFileNamePos->setAccessibleName(QStringLiteral("付ける位置"));
  // Qt on Linux names a drop-down by its current item and takes what it is from the label
  // related to it, so the drop-down gets a label that says so without being shown.
  auto* comboLabel = new QLabel(QStringLiteral("付ける位置"), names);
  comboLabel->setObjectName(QStringLiteral("LabelComboBoxFileNamePos"));
  // The buddy link stays in place while the label is hidden, which is what lets it describe the
  // drop-down.
  comboLabel->setBuddy(ComboBoxFileNamePos);
  comboLabel->hide();
  row1->addWidget(RadioButtonFileNamePos);
  row1->addWidget(ComboBoxFileNamePos, 1);
  rows->addLayout(row1);

  auto* row2 = new QHBoxLayout;
  EditFileNameText = new QLineEdit(names);
  EditFileNameText->setObjectName(QStringLiteral("EditFileNameText"));
  EditFileNameText->setAccessibleName(QStringLiteral("ファイル名に付ける文字"));
  Label2 = new QLabel(QStringLiteral("をつけて保存"), names);
  Label2->setObjectName(QStringLiteral("Label2"));
  row2->addSpacing(kRowIndent);
  row2->addWidget(EditFileNameText, 1);
  row2->addWidget(Label2);
  rows->addLayout(row2);

  RadioButtonFileNameDir = new QRadioButton(QStringLiteral("フォルダを作ってその中に保存"), names);
  RadioButtonFileNameDir->setObjectName(QStringLiteral("RadioButtonFileNameDir"));
  rows->addWidget(RadioButtonFileNameDir);

  auto* row4 = new QHBoxLayout;
  Label3 = new QLabel(QStringLiteral("フォルダ名"), names);
  Label3->setObjectName(QStringLiteral("Label3"));
  EditFileNameDirText = new QLineEdit(names);
  EditFileNameDirText->setObjectName(QStringLiteral("EditFileNameDirText"));
  EditFileNameDirText->setAccessibleName(QStringLiteral("フォルダ名"));
  // Ties the visible label to the edit box so the two are related as label and field.
  Label3->setBuddy(EditFileNameDirText);
  row4->addSpacing(kRowIndent);
  row4->addWidget(Label3);
  row4->addWidget(EditFileNameDirText, 1);
  rows->addLayout(row4);
  rows->addStretch(1);

  CategoryPanelCharSet = new TCategoryPanel(QStringLiteral("文字コード"), kCharSetPanelHeight);
  CategoryPanelCharSet->setObjectName(QStringLiteral("CategoryPanelCharSet"));
  auto* surface = new QVBoxLayout(CategoryPanelCharSet->Surface());
  surface->setContentsMargins(4, 2, 4, 4);
  GridPanel1 = new QWidget(CategoryPanelCharSet->Surface());
  GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
  surface->addWidget(GridPanel1);
  auto* grid = new QGridLayout(GridPanel1);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(4);
  // The source group has one more item in front than the target group, so the same encoding has
  // different indexes: Shift_JIS is 1 in CharsetFrom but 0 in CharsetTo.
  RadioGroupCharsetFrom =
      new TRadioGroup(QStringLiteral("変換元"),
                      {QStringLiteral("自動認識"), QStringLiteral("Shift_JIS"),
                       QStringLiteral("JIS"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8")},
                      GridPanel1);
  RadioGroupCharsetFrom->setObjectName(QStringLiteral("RadioGroupCharsetFrom"));
  RadioGroupCharsetTo = new TRadioGroup(QStringLiteral("変換先"),
                                        {QStringLiteral("Shift_JIS"), QStringLiteral("JIS"),
                                         QStringLiteral("EUC-JP"), QStringLiteral("UTF-8")},
                                        GridPanel1);
  RadioGroupCharsetTo->setObjectName(QStringLiteral("RadioGroupCharsetTo"));
  grid->addWidget(RadioGroupCharsetFrom, 0, 0);
  grid->addWidget(RadioGroupCharsetTo, 0, 1);
  // Equal stretch splits the grid's width evenly between the two groups whatever their item
  // counts.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  CategoryPanelGroupConfig->AddPanel(CategoryPanelFileName);
  CategoryPanelGroupConfig->AddPanel(CategoryPanelCharSet);
}

void TMainWindow::BuildMainPanel() {
  PanelMain = new QWidget;
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  auto* column = new QVBoxLayout(PanelMain);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  Splitter2 = new QSplitter(Qt::Vertical, PanelMain);
  Splitter2->setObjectName(QStringLiteral("Splitter2"));
  Splitter2->setHandleWidth(3);
  Splitter2->setChildrenCollapsible(false);
  column->addWidget(Splitter2, 1);

  LabelDragDrop =
      new QLabel(QStringLiteral("ファイルをここにドラッグ&ドロップしてください。"), Splitter2);
  LabelDragDrop->setObjectName(QStringLiteral("LabelDragDrop"));
  // Plain text: the "&" is a character, not an access-key mark.
  LabelDragDrop->setTextFormat(Qt::PlainText);
  LabelDragDrop->setWordWrap(true);
  LabelDragDrop->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LabelDragDrop->setMargin(8);
  LabelDragDrop->setMinimumHeight(40);
  QFont prompt(FormFontFamily());
  prompt.setPixelSize(kDropPromptPixelHeight);
  LabelDragDrop->setFont(prompt);

  PanelConvert = new QWidget(Splitter2);
  PanelConvert->setObjectName(QStringLiteral("PanelConvert"));
  auto* convert = new QVBoxLayout(PanelConvert);
  convert->setContentsMargins(0, 0, 0, 0);
  convert->setSpacing(0);

  // Parented to the window, so Qt deletes it with the window; the destructor clears its row
  // function before that.
  ListModel_ = new TFileNameListModel(this);
  // While the window is being destroyed there is no queue to draw rows from.
  ListModel_->SetRowTextFunction([this](int row) {
    // Rows are asked for by index when drawn; the count comes from SetFileListRowCount. Form_ is
    // also null here during construction, since BuildForm runs before Form_ is made.
    return Form_ != nullptr ? Q(Form_->ListViewFileNameData(row)) : QString();
  });
  ListViewFileName = new QTreeView(PanelConvert);
  ListViewFileName->setObjectName(QStringLiteral("ListViewFileName"));
  ListViewFileName->setAccessibleName(QStringLiteral("変換待ちのファイル"));
  ListViewFileName->setRootIsDecorated(false);
  ListViewFileName->setItemsExpandable(false);
  // Every row is one line of text: the view need not measure rows it does not draw.
  ListViewFileName->setUniformRowHeights(true);
  ListViewFileName->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListViewFileName->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewFileName->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListViewFileName->setAllColumnsShowFocus(true);
  ListViewFileName->setModel(ListModel_);
  // With no stretch the single column keeps the width set here (300) and later by
  // SetFileListColumnWidth, rather than following the viewport.
  ListViewFileName->header()->setStretchLastSection(false);
  ListViewFileName->header()->setSectionsMovable(false);
  ListViewFileName->header()->resizeSection(0, kFileListColumnWidth);
  // Viewport resizes reach eventFilter, which passes them to Form_->ListViewFileNameResize; the
  // destructor removes this filter.
  ListViewFileName->viewport()->installEventFilter(this);
  convert->addWidget(ListViewFileName, 1);

  PanelStatus = new QWidget(PanelConvert);
  PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
  PanelStatus->setFixedHeight(kStatusRowHeight);
  auto* status = new QHBoxLayout(PanelStatus);
  status->setContentsMargins(2, 2, 2, 2);
  status->setSpacing(4);
  ProgressBar1 = new QProgressBar(PanelStatus);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setAccessibleName(QStringLiteral("進行状況"));
  ProgressBar1->setTextVisible(false);
  // A starting range only: SetProgress replaces the maximum with the run's count, at least 1.
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  BtnCancel = new QPushButton(QStringLiteral("キャンセル"), PanelStatus);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  BtnCancel->setFixedWidth(kCancelButtonWidth);
  BtnCancel->setAutoDefault(false);
  // A shortcut of the button itself acts only while the button can be pressed.
  BtnCancel->setShortcut(QKeySequence(Qt::Key_Escape));
  status->addWidget(ProgressBar1, 1);
  status->addWidget(BtnCancel);
  convert->addWidget(PanelStatus);

  Splitter2->addWidget(LabelDragDrop);
  Splitter2->addWidget(PanelConvert);
  Splitter2->setStretchFactor(0, 1);
  Splitter2->setStretchFactor(1, 0);
  // The prompt label has the stretch, so extra height goes to it and the conversion panel keeps
  // about its starting height; the convert panel's visibility is switched by ShowConvertPanel.
  Splitter2->setSizes({kClientHeight, kConvertPanelHeight});

  // Placed in PanelMain's column rather than set as the main window's status bar, so it runs under
  // the main panel only and not under the settings column.
  StatusBar1 = new QStatusBar(PanelMain);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  column->addWidget(StatusBar1);
}

}  // namespace quillora
