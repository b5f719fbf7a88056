/*
 * Builds and drives the program's main window with the plain Win32 API. It has a toolbar, a
 * scrollable settings column of two collapsible panels, a drop prompt, a conversion panel (virtual
 * file list, progress bar, cancel button) and a status bar. TMainWindow creates the controls and
 * places them in pixels scaled to the window's DPI. It passes commands, drops, timer ticks, posted
 * calls and list-text queries to the TFormMain it owns, and that form reads and writes the
 * controls through ReadSettings, WriteSettings, SetProgress and the other setters. Two
 * mouse-dragged splitters set the column width and the conversion panel height, which Layout
 * clamps. Each message the two window procedures hand to their handlers runs inside Guarded, so an
 * exception becomes an error box instead of leaving the procedure.
 */
#include "app/win32/MainWindow.h"

#include <commctrl.h>
#include <shellapi.h>
#undef DragQueryFile

#include <algorithm>
#include <cwchar>
#include <utility>

#include "app/UnitFormAboutBox.h"
#include "app/win32/AboutBox.h"
#include "platform/Exception.h"
#include "platform/win32/Win32Text.h"

namespace quillora {
namespace {

// Names the classes are registered under; the windows themselves are created from the atoms that
// registration returns.
constexpr wchar_t kMainClass[] = L"QuilloraMainWindow";
constexpr wchar_t kColumnClass[] = L"QuilloraSettingsColumn";

// Control ids, which arrive as LOWORD(wparam) of WM_COMMAND. The two header ids are consecutive,
// so id - kIdHeader0 is the panel index 0 or 1. The charset buttons use kIdFrom + i and kIdTo + i.
enum : int {
  kIdHelp = 101,
  kIdVersion = 102,
  kIdHeader0 = 110,
  kIdHeader1 = 111,
  kIdRadioPos = 120,
  kIdCombo = 121,
  kIdEditText = 122,
  kIdRadioDir = 123,
  kIdEditDir = 124,
  kIdLabel2 = 125,
  kIdLabel3 = 126,
  kIdGroupFrom = 127,
  kIdGroupTo = 128,
  kIdFrom = 130,  // up to 134
  kIdTo = 140,    // up to 143
  kIdList = 150,
  kIdProgress = 151,
  kIdStatus = 152,
  kIdColumn = 160,
  kIdPrompt = 161,
  kIdToolBar = 162,
};

// One kPostMessage is posted per call queued in Posted_. kFrameTimer is the id of the one-shot
// timer behind StartFrameTimer.
constexpr UINT kPostMessage = WM_APP + 1;
constexpr UINT_PTR kFrameTimer = 1;

// Sizes at 96 dots per inch.
constexpr int kClientWidth = 517;
constexpr int kClientHeight = 323;
constexpr int kToolBarHeight = 23;
constexpr int kSettingsColumnWidth = 241;
constexpr int kSplitterWidth = 3;
constexpr int kHeaderHeight = 24;
// Height of each settings panel when expanded, header included; a collapsed panel takes only
// kHeaderHeight.
constexpr int kPanelHeights[2] = {145, 152};
constexpr int kConvertPanelHeight = 126;
// The bottom row of the conversion panel, holding the progress bar and the cancel button.
constexpr int kStatusRowHeight = 28;
constexpr int kStatusBarHeight = 20;
constexpr int kCancelButtonWidth = 84;
constexpr int kFileListColumnWidth = 300;
constexpr int kDropPromptCharHeight = 21;
constexpr int kRowIndent = 18;
constexpr int kRowHeight = 21;
// How close, in unscaled pixels, a window edge must come to a work-area edge before WM_MOVING
// snaps it there.
constexpr int kSnapDistance = 10;

// The position in each list is the CharsetFrom or CharsetTo value that ReadSettings returns. The
// From list has one more entry than the To list, at index 0.
const wchar_t* const kFromItems[] = {L"自動認識", L"Shift_JIS", L"JIS", L"EUC-JP", L"UTF-8"};
const wchar_t* const kToItems[] = {L"Shift_JIS", L"JIS", L"EUC-JP", L"UTF-8"};
const wchar_t* const kHeaderTitles[] = {L"ファイル名", L"文字コード"};
constexpr wchar_t kPromptText[] = L"ファイルをここにドラッグ&ドロップしてください。";

// Gives an owned wide string, which OnNotify keeps in RowText_ after the call returns.
std::wstring W(const std::u16string& text) {
  return std::wstring(Wide(text));
}

// The buffer holds length + 1 characters for the terminator. Only the count actually copied is
// kept, so "abc" gives a 4-character buffer and a 3-character result, with no padding NULs.
std::u16string WindowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(window, text.data(), length + 1);
  return FromWide(text.data(), static_cast<size_t>(std::max(copied, 0)));
}

// Rethrows to sort the error by type, since only an Exception carries a message of its own.
std::u16string MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const Exception& e) {
    return e.Message();
  } catch (...) {
    // Not one of ours: shown as an Exception without a message.
    return Exception(std::u16string()).Message();
  }
}

HINSTANCE ThisModule() {
  return ::GetModuleHandleW(nullptr);
}

// Creates the control at size zero, and Layout places it later. The id travels in the HMENU slot.
// A failure throws, which stops the constructor before a half-built window is used.
HWND MakeChild(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id,
               DWORD exStyle = 0) {
  HWND child =
      ::CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ThisModule(), nullptr);
  if (child == nullptr)
    throw Exception(u"ウィンドウを作成できません。");
  return child;
}

// Measures one line of text in the given font. LayoutColumn uses this to size labels and the radio
// button to their captions. The old font is selected back before the DC is released.
int TextWidth(HWND window, HFONT font, const wchar_t* text) {
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text, static_cast<int>(std::wcslen(text)), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return size.cx;
}

// Negative sizes become 0. They occur when the window is narrower than the fixed parts, for
// example when right - S(84) - S(8) drops below zero.
void Place(HWND window, int x, int y, int width, int height) {
  ::SetWindowPos(window, nullptr, x, y, std::max(width, 0), std::max(height, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Checked(HWND button) {
  return ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetChecked(HWND button, bool checked) {
  ::SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

// MessageBoxW runs a modal loop that keeps dispatching messages, so a handler failing meanwhile
// re-enters here. While showing is set, that nested call only queues its message, and the outer
// loop shows it next. If anything throws, showing is reset and any queued messages wait for the
// next call.
void ShowException(std::exception_ptr error) noexcept {
  // Exceptions raised while a report is on screen wait for it instead of piling up boxes.
  static std::deque<std::u16string> pending;
  static bool showing = false;
  try {
    pending.push_back(MessageOf(std::move(error)));
    if (showing)
      return;
    showing = true;
    while (!pending.empty()) {
      const std::u16string next = std::move(pending.front());
      pending.pop_front();
      ::MessageBoxW(::GetActiveWindow(), Wide(next), Wide(std::u16string(kApplicationTitle)),
                    MB_ICONERROR | MB_OK);
    }
    showing = false;
  } catch (...) {
    showing = false;
  }
}

// Never lets an exception out. Callers that must know whether fn finished set their own flag
// inside it, as WindowProc does with handled.
void Guarded(const std::function<void()>& fn) noexcept {
  try {
    fn();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

TMainWindow::TMainWindow(std::u16string exePath) {
  // Registered once a process; windows are made by their class's atom, not its name (see
  // SyncWindow.cpp: under Wine a name can go missing while many processes start and end).
  static const ATOM mainClass = [] {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    info.hInstance = ThisModule();
    info.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    info.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    info.lpfnWndProc = &TMainWindow::WindowProc;
    info.lpszClassName = kMainClass;
    info.hIcon = static_cast<HICON>(::LoadImageW(ThisModule(), MAKEINTRESOURCEW(1), IMAGE_ICON, 0,
                                                 0, LR_DEFAULTSIZE | LR_SHARED));
    info.hIconSm = static_cast<HICON>(::LoadImageW(ThisModule(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    return ::RegisterClassExW(&info);
  }();

  // WS_EX_CONTROLPARENT: Tab and the arrows move through the settings column's controls too.
  Window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, MAKEINTATOM(mainClass),
                              Wide(std::u16string(kApplicationTitle)),
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                              kClientWidth, kClientHeight, nullptr, nullptr, ThisModule(), this);
  // CreateWindowExW has already sent WM_NCCREATE, which stored this pointer and set Window_.
  // Messages sent during creation therefore already reach Handle.
  if (Window_ == nullptr)
    throw Exception(u"ウィンドウを作成できません。");
  // The window was created at unscaled sizes. From here on, every size goes through S with the DPI
  // of the screen it opened on, and 0 falls back to 96.
  Dpi_ = ::GetDpiForWindow(Window_);
  if (Dpi_ == 0)
    Dpi_ = 96;
  // The splitter-controlled sizes are kept in current pixels; WM_DPICHANGED rescales them.
  ColumnWidth_ = S(kSettingsColumnWidth);
  ConvertHeight_ = S(kConvertPanelHeight);

  // The client area at its size, centred on the work area of the window's screen.
  RECT frame{0, 0, S(kClientWidth), S(kClientHeight)};
  ::AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_CONTROLPARENT, Dpi_);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(Window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(Window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

  // Order matters. The SetWindowPos above already sent WM_SIZE, which Handle skips while Font_ is
  // null, before any control exists. CreateControls gives Font_ to the toolbar, ApplyFonts needs
  // LabelDragDrop and BtnCancel, and Layout needs them all.
  MakeFonts();
  CreateControls();
  ApplyFonts();
  Layout();

  // Alt+Z and Alt+Y send the same command ids as the toolbar buttons, whose captions mark those
  // keys.
  ACCEL keys[] = {{FALT | FVIRTKEY, 'Z', kIdHelp}, {FALT | FVIRTKEY, 'Y', kIdVersion}};
  Accelerators_ = ::CreateAcceleratorTableW(keys, 2);

  // The queue, the adapter and the rest of what the window does; it puts the start values
  // into the controls.
  Form_ = std::make_unique<TFormMain>(*this, std::move(exePath));
  // Files dropped from the desktop are the program's only input.
  ::DragAcceptFiles(Window_, TRUE);
}

// The form goes first, while the window and its controls it may still touch exist. WM_DESTROY has
// set Window_ to null if the window is already gone. The fonts and icon are freed only after the
// controls using them are destroyed.
TMainWindow::~TMainWindow() {
  Form_.reset();
  if (Window_ != nullptr)
    ::DestroyWindow(Window_);
  if (Accelerators_ != nullptr)
    ::DestroyAcceleratorTable(Accelerators_);
  if (Font_ != nullptr)
    ::DeleteObject(Font_);
  if (PromptFont_ != nullptr)
    ::DeleteObject(PromptFont_);
  if (CancelIcon_ != nullptr)
    ::DestroyIcon(CancelIcon_);
}

// Scales a 96-dpi length with rounding; at 120 dpi, S(241) = 241 * 120 / 96 = 301.25, so 301.
int TMainWindow::S(int length) const {
  return ::MulDiv(length, static_cast<int>(Dpi_), 96);
}

// Deleting the old fonts here leaves the controls pointing at freed fonts until ApplyFonts hands
// them the new ones, so the two always run as a pair. At 96 dpi the 8-point height is -MulDiv(8,
// 96, 72) = -11.
void TMainWindow::MakeFonts() {
  if (Font_ != nullptr)
    ::DeleteObject(Font_);
  if (PromptFont_ != nullptr)
    ::DeleteObject(PromptFont_);
  // Tahoma 8 point; Japanese comes from the fonts the system links to it.
  Font_ = ::CreateFontW(-::MulDiv(8, static_cast<int>(Dpi_), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                        FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  // A character height of 21 pixels (negative: without the internal leading).
  PromptFont_ = ::CreateFontW(-S(kDropPromptCharHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

// EnumChildWindows visits all descendants, the settings column's controls included, so one pass
// gives Font_ to every control. The prompt gets its larger font afterwards so that it is not
// overwritten. The toolbar is resized to its new text, and the cancel icon is reloaded at S(16)
// for the current DPI.
void TMainWindow::ApplyFonts() {
  const auto setFont = [](HWND child, LPARAM font) -> BOOL {
    ::SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
  };
  ::EnumChildWindows(Window_, setFont, reinterpret_cast<LPARAM>(Font_));
  ::SendMessageW(LabelDragDrop, WM_SETFONT, reinterpret_cast<WPARAM>(PromptFont_), FALSE);
  ::SendMessageW(ActionToolBar1, TB_AUTOSIZE, 0, 0);
  if (CancelIcon_ != nullptr)
    ::DestroyIcon(CancelIcon_);
  CancelIcon_ = static_cast<HICON>(
      ::LoadImageW(nullptr, IDI_ERROR, IMAGE_ICON, S(16), S(16), LR_DEFAULTCOLOR));
  ::SendMessageW(BtnCancel, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(CancelIcon_));
}

// Creates every control at size zero; the layout methods give them their places.
void TMainWindow::CreateControls() {
  // Text-only buttons: the bitmap size is 0 by 0 and each button has I_IMAGENONE. The no-resize
  // and no-parent-align styles leave its placement to Layout.
  ActionToolBar1 = MakeChild(
      Window_, TOOLBARCLASSNAMEW, nullptr,
      TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, kIdToolBar);
  ::SendMessageW(ActionToolBar1, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  ::SendMessageW(ActionToolBar1, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  ::SendMessageW(ActionToolBar1, WM_SETFONT, reinterpret_cast<WPARAM>(Font_), FALSE);
  TBBUTTON buttons[2] = {};
  const wchar_t* captions[] = {L"ヘルプ(&Z)", L"バージョン情報(&Y)"};
  const int commands[] = {kIdHelp, kIdVersion};
  for (int i = 0; i < 2; ++i) {
    buttons[i].iBitmap = I_IMAGENONE;
    buttons[i].idCommand = commands[i];
    buttons[i].fsState = TBSTATE_ENABLED;
    buttons[i].fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    buttons[i].iString = reinterpret_cast<INT_PTR>(captions[i]);
  }
  ::SendMessageW(ActionToolBar1, TB_ADDBUTTONSW, 2, reinterpret_cast<LPARAM>(buttons));

  // Registered once a process, like the main window's class.
  static const ATOM columnClass = [] {
    WNDCLASSEXW column{};
    column.cbSize = sizeof column;
    column.hInstance = ThisModule();
    column.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    column.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    column.lpfnWndProc = &TMainWindow::ColumnProc;
    column.lpszClassName = kColumnClass;
    return ::RegisterClassExW(&column);
  }();
  // The TMainWindow pointer is passed as creation data so that ColumnProc can find it.
  // WS_EX_CONTROLPARENT lets dialog navigation enter the column's controls.
  CategoryPanelGroupConfig = ::CreateWindowExW(
      WS_EX_CONTROLPARENT, MAKEINTATOM(columnClass), L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0,
      0, 0, Window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kIdColumn)), ThisModule(), this);
  if (CategoryPanelGroupConfig == nullptr)
    throw Exception(u"ウィンドウを作成できません。");
  HWND column = CategoryPanelGroupConfig;
  // Creation order is the Tab order and the radio buttons' groups: a WS_GROUP control starts
  // a group, and the two naming buttons share one with the controls between them.
  CategoryHeaders_[0] = MakeChild(column, L"BUTTON", L"▼ ファイル名",
                                  BS_PUSHBUTTON | BS_LEFT | WS_GROUP | WS_TABSTOP, kIdHeader0);
  RadioButtonFileNamePos = MakeChild(column, L"BUTTON", L"ファイル名の",
                                     BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, kIdRadioPos);
  // The combo's items are added in order, so their indexes 0 and 1 are the NamePos values.
  ComboBoxFileNamePos =
      MakeChild(column, WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kIdCombo);
  ::SendMessageW(ComboBoxFileNamePos, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"前に"));
  ::SendMessageW(ComboBoxFileNamePos, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"後ろに"));
  EditFileNameText =
      MakeChild(column, WC_EDITW, L"", ES_AUTOHSCROLL | WS_TABSTOP, kIdEditText, WS_EX_CLIENTEDGE);
  Label2 = MakeChild(column, WC_STATICW, L"をつけて保存", SS_LEFT | SS_NOPREFIX, kIdLabel2);
  RadioButtonFileNameDir = MakeChild(column, L"BUTTON", L"フォルダを作ってその中に保存",
                                     BS_AUTORADIOBUTTON | WS_TABSTOP, kIdRadioDir);
  Label3 = MakeChild(column, WC_STATICW, L"フォルダ名", SS_LEFT | SS_NOPREFIX, kIdLabel3);
  EditFileNameDirText =
      MakeChild(column, WC_EDITW, L"", ES_AUTOHSCROLL | WS_TABSTOP, kIdEditDir, WS_EX_CLIENTEDGE);
  CategoryHeaders_[1] = MakeChild(column, L"BUTTON", L"▼ 文字コード",
                                  BS_PUSHBUTTON | BS_LEFT | WS_GROUP | WS_TABSTOP, kIdHeader1);
  RadioGroupCharsetFrom = MakeChild(column, L"BUTTON", L"変換元", BS_GROUPBOX, kIdGroupFrom);
  RadioGroupCharsetTo = MakeChild(column, L"BUTTON", L"変換先", BS_GROUPBOX, kIdGroupTo);
  // Only each set's first button starts a group and takes a Tab stop. Tab therefore reaches each
  // set once, and automatic radio behaviour keeps one choice per set. The buttons are siblings of
  // the group boxes, not their children.
  for (int i = 0; i < 5; ++i) {
    CharsetFromButtons_[i] =
        MakeChild(column, L"BUTTON", kFromItems[i],
                  BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), kIdFrom + i);
  }
  for (int i = 0; i < 4; ++i) {
    CharsetToButtons_[i] =
        MakeChild(column, L"BUTTON", kToItems[i],
                  BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0), kIdTo + i);
  }

  // The "&" of the prompt is a character, not an access-key mark.
  LabelDragDrop = MakeChild(Window_, WC_STATICW, kPromptText, SS_LEFT | SS_NOPREFIX, kIdPrompt);

  // An owner-data list stores no text. It asks for each visible row through LVN_GETDISPINFOW (see
  // OnNotify), and SetFileListRowCount sets how many rows there are.
  ListViewFileName = MakeChild(
      Window_, WC_LISTVIEWW, L"",
      LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_GROUP,
      kIdList, WS_EX_CLIENTEDGE);
  ::SendMessageW(ListViewFileName, LVM_SETEXTENDEDLISTVIEWSTYLE,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  LVCOLUMNW header{};
  header.mask = LVCF_TEXT | LVCF_WIDTH;
  header.cx = S(kFileListColumnWidth);
  // Kept as a writable array because LVCOLUMNW's pszText is not a const pointer.
  wchar_t headerText[] = L"ファイル名";
  header.pszText = headerText;
  ::SendMessageW(ListViewFileName, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&header));
  ProgressBar1 = MakeChild(Window_, PROGRESS_CLASSW, L"", 0, kIdProgress);
  ::SendMessageW(ProgressBar1, PBM_SETSTEP, 1, 0);
  // IDCANCEL: the Esc key presses it.
  BtnCancel = MakeChild(Window_, L"BUTTON", L"キャンセル", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL);
  // Placed by Layout, under the right-hand side only, not across the settings column.
  StatusBar1 = MakeChild(Window_, STATUSCLASSNAMEW, L"",
                         CCS_NOPARENTALIGN | CCS_NORESIZE | SBARS_SIZEGRIP, kIdStatus);
}

// Places everything from the client size. At 96 dpi and 517 by 323, the toolbar fills 0 to 23 and
// the column is 241 wide. left is 244 and right is 273, the status bar sits at y 303, and the
// conversion panel spans 177 to 303 with its button row from 275.
void TMainWindow::Layout() {
  RECT client{};
  ::GetClientRect(Window_, &client);
  const int width = client.right;
  const int height = client.bottom;
  const int toolBar = S(kToolBarHeight);
  Place(ActionToolBar1, 0, 0, width, toolBar);

  // The column keeps at least S(60) and leaves S(100) to its right. The std::max keeps the upper
  // bound at or above the lower one, which std::clamp requires. For a width of 120, width - S(100)
  // is 20, so the bound becomes 60.
  ColumnWidth_ = std::clamp(ColumnWidth_, S(60), std::max(S(60), width - S(100)));
  Place(CategoryPanelGroupConfig, 0, toolBar, ColumnWidth_, height - toolBar);

  const int left = ColumnWidth_ + S(kSplitterWidth);
  const int right = std::max(width - left, 0);
  const int statusHeight = S(kStatusBarHeight);
  const int bottom = height - statusHeight;
  Place(StatusBar1, left, bottom, right, statusHeight);

  int promptBottom = bottom;
  // SW_SHOWNA shows the controls without activating them; when the panel is off they are hidden
  // and nothing below is placed.
  const int showCmd = ConvertShown_ ? SW_SHOWNA : SW_HIDE;
  ::ShowWindow(ListViewFileName, showCmd);
  ::ShowWindow(ProgressBar1, showCmd);
  ::ShowWindow(BtnCancel, showCmd);
  if (ConvertShown_) {
    // At least the button row plus S(20) of list, and at most what leaves S(40) above for the
    // prompt. With bottom 303, the range is 48 to 240.
    ConvertHeight_ = std::clamp(ConvertHeight_, S(kStatusRowHeight + 20),
                                std::max(S(kStatusRowHeight + 20), bottom - toolBar - S(40)));
    const int top = bottom - ConvertHeight_;
    const int row = bottom - S(kStatusRowHeight);
    Place(ListViewFileName, left, top, right, row - top);
    // The cancel button is anchored to the right edge, and the bar fills the rest. At 96 dpi with
    // right 273, the bar is 181 wide and the button starts at x 431.
    Place(ProgressBar1, left + S(2), row + S(2), right - S(kCancelButtonWidth) - S(8),
          S(kStatusRowHeight) - S(4));
    Place(BtnCancel, left + right - S(2) - S(kCancelButtonWidth), row + S(2), S(kCancelButtonWidth),
          S(kStatusRowHeight) - S(4));
    promptBottom = top - S(kSplitterWidth);
    // The form is absent during construction, when Layout first runs; otherwise it refits the list
    // to its new size.
    if (Form_ != nullptr)
      Form_->ListViewFileNameResize();
  }

  // The prompt fills the free space; its words wrap and the text stands in its middle.
  const int margin = S(8);
  // The prompt's wrapped height is measured at the width it will get. It is then clamped to the
  // free space between the toolbar and the panel, and centred vertically in it.
  const int textWidth = std::max(right - 2 * margin, 1);
  RECT measure{0, 0, textWidth, 0};
  HDC dc = ::GetDC(LabelDragDrop);
  HGDIOBJ old = ::SelectObject(dc, PromptFont_);
  ::DrawTextW(dc, kPromptText, -1, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(LabelDragDrop, dc);
  const int space = std::max(promptBottom - toolBar, 0);
  const int textHeight = std::min(static_cast<int>(measure.bottom), space);
  Place(LabelDragDrop, left + margin, toolBar + (space - textHeight) / 2, textWidth, textHeight);

  LayoutColumn();
  // Moved controls leave their old places to be drawn afresh, the children's included.
  ::RedrawWindow(Window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Expanded panels take their full height and collapsed ones just a header. With both open at 96
// dpi the total is 145 + 152 = 297. The scroll position is clamped to what overflows, so a
// 200-pixel column can scroll at most 97.
void TMainWindow::LayoutColumn() {
  HWND column = CategoryPanelGroupConfig;
  RECT client{};
  ::GetClientRect(column, &client);
  const int width = client.right;
  const int header = S(kHeaderHeight);
  int total = 0;
  for (int i = 0; i < 2; ++i)
    total += CategoryExpanded_[i] ? S(kPanelHeights[i]) : header;
  // Scrolls when the panels do not fit.
  ColumnScroll_ =
      std::clamp(ColumnScroll_, 0, std::max(total - static_cast<int>(client.bottom), 0));
  SCROLLINFO scroll{};
  scroll.cbSize = sizeof scroll;
  scroll.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // With a range of 0 to total - 1 and a page of the visible height, the thumb reaches the end
  // exactly at the clamped maximum.
  scroll.nMax = total - 1;
  scroll.nPage = static_cast<UINT>(client.bottom);
  scroll.nPos = ColumnScroll_;
  ::SetScrollInfo(column, SB_VERT, &scroll, TRUE);

  // Scrolling moves the children: every control is placed relative to -ColumnScroll_.
  int y = -ColumnScroll_;
  // The naming panel.
  Place(CategoryHeaders_[0], 0, y, width, header);
  HWND names[] = {RadioButtonFileNamePos, ComboBoxFileNamePos,
                  EditFileNameText,       Label2,
                  RadioButtonFileNameDir, Label3,
                  EditFileNameDirText};
  for (HWND child : names)
    ::ShowWindow(child, CategoryExpanded_[0] ? SW_SHOWNA : SW_HIDE);
  if (CategoryExpanded_[0]) {
    const int m = S(6);
    const int row = S(kRowHeight);
    const int gap = S(4);
    const int indent = m + S(kRowIndent);
    int top = y + header + m;
    // The radio button's width is its caption plus S(22) for the circle and its spacing.
    const int radioWidth = TextWidth(column, Font_, L"ファイル名の") + S(22);
    Place(RadioButtonFileNamePos, m, top, radioWidth, row);
    // The combo fills to the right margin. Its height of S(200) is the height of the open
    // drop-down, not of the closed box.
    Place(ComboBoxFileNamePos, m + radioWidth + gap, top, width - m - (m + radioWidth + gap),
          S(200));
    top += row + gap;
    const int label2Width = TextWidth(column, Font_, L"をつけて保存");
    Place(EditFileNameText, indent, top, width - m - label2Width - gap - indent, row);
    // The static labels drop S(4) to line their text up with the neighbouring edit boxes.
    Place(Label2, width - m - label2Width, top + S(4), label2Width, row - S(4));
    top += row + gap;
    Place(RadioButtonFileNameDir, m, top, width - 2 * m, row);
    top += row + gap;
    const int label3Width = TextWidth(column, Font_, L"フォルダ名");
    Place(Label3, indent, top + S(4), label3Width, row - S(4));
    Place(EditFileNameDirText, indent + label3Width + gap, top,
          width - m - (indent + label3Width + gap), row);
  }
  y += CategoryExpanded_[0] ? S(kPanelHeights[0]) : header;

  // The code panel: two equal columns.
  Place(CategoryHeaders_[1], 0, y, width, header);
  const int show = CategoryExpanded_[1] ? SW_SHOWNA : SW_HIDE;
  ::ShowWindow(RadioGroupCharsetFrom, show);
  ::ShowWindow(RadioGroupCharsetTo, show);
  for (HWND b : CharsetFromButtons_)
    ::ShowWindow(b, show);
  for (HWND b : CharsetToButtons_)
    ::ShowWindow(b, show);
  if (CategoryExpanded_[1]) {
    const int top = y + header + S(2);
    const int groupHeight = S(kPanelHeights[1]) - header - S(6);
    // Two equal group boxes with S(4) margins and gap; at a width of 241, each is (241 - 12) / 2 =
    // 114 wide.
    const int groupWidth = (width - S(8) - S(4)) / 2;
    const struct {
      HWND box;
      HWND* buttons;
      int count;
      int x;
    } groups[] = {{RadioGroupCharsetFrom, CharsetFromButtons_, 5, S(4)},
                  {RadioGroupCharsetTo, CharsetToButtons_, 4, S(4) + groupWidth + S(4)}};
    for (const auto& g : groups) {
      Place(g.box, g.x, top, groupWidth, groupHeight);
      const int first = top + S(16);
      // Both groups split their height into five steps, so the four-button group lines up row by
      // row with the five-button one. At 96 dpi the group height is 122 and the step is 20.
      const int step = (groupHeight - S(20)) / 5;
      for (int i = 0; i < g.count; ++i)
        Place(g.buttons[i], g.x + S(8), first + i * step, groupWidth - S(12),
              std::min(step, S(20)));
    }
  }
}

// LayoutColumn clamps the position, so callers may pass any value. The repaint clears what the
// moved controls uncovered.
void TMainWindow::ScrollColumn(int position) {
  ColumnScroll_ = position;
  LayoutColumn();
  ::InvalidateRect(CategoryPanelGroupConfig, nullptr, TRUE);
}

// index is 0 or 1. The arrow in the caption follows the new state, and the layout re-clamps the
// scroll for the new total.
void TMainWindow::ToggleCategory(int index) {
  CategoryExpanded_[index] = !CategoryExpanded_[index];
  std::wstring caption = CategoryExpanded_[index] ? L"▼ " : L"▶ ";
  caption += kHeaderTitles[index];
  ::SetWindowTextW(CategoryHeaders_[index], caption.c_str());
  LayoutColumn();
  ::InvalidateRect(CategoryPanelGroupConfig, nullptr, TRUE);
}

// Returns 1 in which for the vertical bar just right of the column, and 2 for the horizontal bar
// above the conversion panel. The second exists only while that panel is shown. Nothing above the
// toolbar's bottom counts. At 96 dpi with a 241-wide column, x from 241 to 243 gives 1.
bool TMainWindow::OnSplitter(POINT point, int* which) const {
  RECT client{};
  ::GetClientRect(Window_, &client);
  const int toolBar = S(kToolBarHeight);
  if (point.y < toolBar)
    return false;
  if (point.x >= ColumnWidth_ && point.x < ColumnWidth_ + S(kSplitterWidth)) {
    *which = 1;
    return true;
  }
  if (ConvertShown_ && point.x >= ColumnWidth_) {
    const int top = client.bottom - S(kStatusBarHeight) - ConvertHeight_;
    if (point.y >= top - S(kSplitterWidth) && point.y < top) {
      *which = 2;
      return true;
    }
  }
  return false;
}

bool TMainWindow::FirstIdlePending() const {
  return FirstIdlePending_ && Form_ != nullptr && Form_->FirstIdleAttached();
}

void TMainWindow::RunFirstIdle() {
  // Cleared first, so the first idle work is tried once even if FirstIdle throws.
  FirstIdlePending_ = false;
  if (Form_ == nullptr)
    return;
  // Closed before its first idle moment: the program is ending, and a box now would be an
  // orphan.
  if (!::IsWindowVisible(Window_)) {
    Form_->DetachFirstIdle();
    return;
  }
  Guarded([this] { Form_->FirstIdle(); });
}

LRESULT CALLBACK TMainWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE is the first message carrying the creation data. Earlier messages find no pointer
  // and get the default handling. Window_ is set here so Handle can use it before CreateWindowExW
  // returns.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<TMainWindow*>(create->lpCreateParams);
    self->Window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TMainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr)
    return ::DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  bool handled = false;
  Guarded([&] {
    result = self->Handle(message, wparam, lparam);
    handled = true;
  });
  // If Handle threw, the error box has been shown and the message still gets its default handling.
  return handled ? result : ::DefWindowProcW(window, message, wparam, lparam);
}

// The same dispatch for the settings column, whose creation data is the owning TMainWindow.
LRESULT CALLBACK TMainWindow::ColumnProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<TMainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr)
    return ::DefWindowProcW(window, message, wparam, lparam);
  LRESULT result = 0;
  bool handled = false;
  Guarded([&] {
    result = self->HandleColumn(window, message, wparam, lparam);
    handled = true;
  });
  return handled ? result : ::DefWindowProcW(window, message, wparam, lparam);
}

// The column is the parent of the settings controls, so their notifications arrive here. Header
// clicks toggle a panel, and the other commands go on to OnCommand.
LRESULT TMainWindow::HandleColumn(HWND column, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      if ((id == kIdHeader0 || id == kIdHeader1) && HIWORD(wparam) == BN_CLICKED) {
        ToggleCategory(id - kIdHeader0);
        return 0;
      }
      OnCommand(id, HIWORD(wparam));
      return 0;
    }
    case WM_SIZE:
      if (Font_ != nullptr)
        LayoutColumn();
      return 0;
    case WM_VSCROLL: {
      SCROLLINFO scroll{};
      scroll.cbSize = sizeof scroll;
      scroll.fMask = SIF_ALL;
      ::GetScrollInfo(column, SB_VERT, &scroll);
      // Line steps are S(20), page steps are the visible height, and the thumb uses nTrackPos,
      // which SIF_ALL fetches as a full int. ScrollColumn clamps the result.
      int position = scroll.nPos;
      switch (LOWORD(wparam)) {
        case SB_LINEUP:
          position -= S(20);
          break;
        case SB_LINEDOWN:
          position += S(20);
          break;
        case SB_PAGEUP:
          position -= static_cast<int>(scroll.nPage);
          break;
        case SB_PAGEDOWN:
          position += static_cast<int>(scroll.nPage);
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          position = scroll.nTrackPos;
          break;
        default:
          break;
      }
      ScrollColumn(position);
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch of WHEEL_DELTA moves S(20) pixels, and turning away from the user scrolls up. A
      // delta of 240 at 96 dpi subtracts 40.
      ScrollColumn(ColumnScroll_ - GET_WHEEL_DELTA_WPARAM(wparam) * S(20) / WHEEL_DELTA);
      return 0;
    case WM_DROPFILES:
      // Files dropped on the column are handled as on the main window.
      return Handle(message, wparam, lparam);
    default:
      return ::DefWindowProcW(column, message, wparam, lparam);
  }
}

// Does nothing once the form is gone. Of the commands, only help, version and cancel lead
// anywhere.
void TMainWindow::OnCommand(int id, int code) {
  if (Form_ == nullptr)
    return;
  switch (id) {
    case kIdHelp:
      Form_->ActionHelpHelpExecute();
      break;
    case kIdVersion:
      Form_->ActionHelpVersionExecute();
      break;
    case IDCANCEL:
      // The button, or Esc anywhere in the window: only while the button can be pressed.
      if (ConvertShown_ && ::IsWindowEnabled(BtnCancel) &&
          (code == BN_CLICKED || code == 0 || code == 1))
        Form_->BtnCancelClick();
      break;
    default:
      break;
  }
}

// Serves the virtual list's text requests. The row's text is copied into the list's buffer, cut to
// cchTextMax - 1 characters plus the terminator, so a 300-character row in a 260-slot buffer gives
// 259. Other notifications are ignored.
LRESULT TMainWindow::OnNotify(const NMHDR& header) {
  if (header.hwndFrom == ListViewFileName && header.code == LVN_GETDISPINFOW) {
    auto& info = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
    if ((info.item.mask & LVIF_TEXT) != 0 && info.item.pszText != nullptr &&
        info.item.cchTextMax > 0) {
      RowText_ = Form_ != nullptr ? W(Form_->ListViewFileNameData(info.item.iItem)) : L"";
      const size_t room = static_cast<size_t>(info.item.cchTextMax) - 1;
      const size_t length = std::min(RowText_.size(), room);
      std::wmemcpy(info.item.pszText, RowText_.c_str(), length);
      info.item.pszText[length] = L'\0';
    }
    return 0;
  }
  return 0;
}

// The form is reset inside Guarded, so an error raised while it finishes is shown and the window
// is still destroyed.
void TMainWindow::OnClose() {
  // A run still going ends while the controls it shows its end on still exist: the file in
  // hand is saved, its finish handler runs, the rest of the queue is let go.
  if (Form_ != nullptr) {
    Guarded([this] { Form_.reset(); });
    Form_.reset();
  }
  ::DestroyWindow(Window_);
}

LRESULT TMainWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lparam));
    case WM_SIZE:
      if (Font_ != nullptr)
        Layout();
      return 0;
    // The form takes the drop handle. Without a form, it is released here with DragFinish.
    case WM_DROPFILES: {
      const auto drop = reinterpret_cast<HDROP>(wparam);
      if (Form_ != nullptr)
        Form_->WMDropFiles(drop);
      else
        ::DragFinish(drop);
      return 0;
    }
    case WM_TIMER:
      // The timer is killed at its first tick, so each StartFrameTimer yields a single
      // FrameTimerElapsed.
      if (wparam == kFrameTimer) {
        ::KillTimer(Window_, kFrameTimer);
        if (Form_ != nullptr)
          Form_->FrameTimerElapsed();
      }
      return 0;
    // Each message runs the oldest queued call, inside Guarded. A message that finds the queue
    // empty does nothing.
    case kPostMessage: {
      if (Posted_.empty())
        return 0;
      std::function<void()> call = std::move(Posted_.front());
      Posted_.pop_front();
      Guarded(call);
      return 0;
    }
    // Neither parameter carries the cursor position, so it is read and converted to client
    // coordinates. Over a splitter, the matching sizing cursor is set; elsewhere the default
    // handling applies.
    case WM_SETCURSOR: {
      POINT point{};
      ::GetCursorPos(&point);
      ::ScreenToClient(Window_, &point);
      int which = 0;
      if (reinterpret_cast<HWND>(wparam) == Window_ && LOWORD(lparam) == HTCLIENT &&
          OnSplitter(point, &which)) {
        ::SetCursor(::LoadCursorW(nullptr, which == 1 ? IDC_SIZEWE : IDC_SIZENS));
        return TRUE;
      }
      return ::DefWindowProcW(Window_, message, wparam, lparam);
    }
    case WM_LBUTTONDOWN: {
      const POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
      // OnSplitter writes Dragging_ only on a hit, leaving it 0 otherwise. Capturing the mouse
      // keeps moves arriving when the cursor leaves the window.
      if (OnSplitter(point, &Dragging_))
        ::SetCapture(Window_);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (Dragging_ != 0) {
        const int x = static_cast<short>(LOWORD(lparam));
        const int y = static_cast<short>(HIWORD(lparam));
        // The column width follows x directly. The panel height is the distance from the cursor
        // down to the status bar: in a 323-high client at 96 dpi, y 150 gives 153. Layout clamps
        // both.
        if (Dragging_ == 1) {
          ColumnWidth_ = x;
        } else {
          RECT client{};
          ::GetClientRect(Window_, &client);
          ConvertHeight_ = client.bottom - S(kStatusBarHeight) - y;
        }
        Layout();
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (Dragging_ != 0) {
        Dragging_ = 0;
        // On WM_CAPTURECHANGED the capture is already gone, so only a button release gives it
        // back.
        if (message == WM_LBUTTONUP)
          ::ReleaseCapture();
      }
      return 0;
    // Only the splitter bevels are painted here; the rest of the client area is children and the
    // class background.
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(Window_, &paint);
      RECT client{};
      ::GetClientRect(Window_, &client);
      // The splitters' bevels.
      RECT bar{ColumnWidth_, S(kToolBarHeight), ColumnWidth_ + S(kSplitterWidth), client.bottom};
      ::DrawEdge(dc, &bar, BDR_RAISEDINNER, BF_LEFT | BF_RIGHT);
      if (ConvertShown_) {
        const int top = client.bottom - S(kStatusBarHeight) - ConvertHeight_;
        RECT row{ColumnWidth_ + S(kSplitterWidth), top - S(kSplitterWidth), client.right, top};
        ::DrawEdge(dc, &row, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM);
      }
      ::EndPaint(Window_, &paint);
      return 0;
    }
    case WM_MOVING: {
      // The window snaps to the edges of its screen's work area.
      auto* rect = reinterpret_cast<RECT*>(lparam);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      ::GetMonitorInfoW(::MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST), &monitor);
      const RECT& work = monitor.rcWork;
      const int snap = S(kSnapDistance);
      int dx = 0;
      int dy = 0;
      // Left is checked before right, and top before bottom. With the work area's left at 0 and
      // the window's left at 7, dx is -7 and the window lands on the edge.
      if (std::abs(rect->left - work.left) < snap)
        dx = work.left - rect->left;
      else if (std::abs(rect->right - work.right) < snap)
        dx = work.right - rect->right;
      if (std::abs(rect->top - work.top) < snap)
        dy = work.top - rect->top;
      else if (std::abs(rect->bottom - work.bottom) < snap)
        dy = work.bottom - rect->bottom;
      ::OffsetRect(rect, dx, dy);
      return TRUE;
    }
    case WM_DPICHANGED: {
      const UINT dpi = HIWORD(wparam);
      // The dragged sizes are rescaled from the old DPI to the new one before Dpi_ changes. A
      // width of 241 going from 96 to 120 becomes 301. The window then takes the rectangle the
      // system suggests.
      ColumnWidth_ = ::MulDiv(ColumnWidth_, static_cast<int>(dpi), static_cast<int>(Dpi_));
      ConvertHeight_ = ::MulDiv(ConvertHeight_, static_cast<int>(dpi), static_cast<int>(Dpi_));
      Dpi_ = dpi;
      MakeFonts();
      ApplyFonts();
      const auto* rect = reinterpret_cast<const RECT*>(lparam);
      ::SetWindowPos(Window_, nullptr, rect->left, rect->top, rect->right - rect->left,
                     rect->bottom - rect->top, SWP_NOZORDER | SWP_NOACTIVATE);
      Layout();
      return 0;
    }
    case WM_CLOSE:
      // OnClose replaces the default handling, so the form is torn down before the window.
      OnClose();
      return 0;
    case WM_DESTROY:
      ::DragAcceptFiles(Window_, FALSE);
      // Cleared so the destructor does not destroy the window twice, and so Close and Post stop
      // posting to it. The quit message ends the message loop.
      Window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(Window_, message, wparam, lparam);
  }
}

TConvertSettings TMainWindow::ReadSettings() const {
  TConvertSettings settings;
  // -1 when no button of a set is checked. If more than one were checked, the last one would win.
  settings.CharsetFrom = -1;
  for (int i = 0; i < 5; ++i) {
    if (Checked(CharsetFromButtons_[i]))
      settings.CharsetFrom = i;
  }
  settings.CharsetTo = -1;
  for (int i = 0; i < 4; ++i) {
    if (Checked(CharsetToButtons_[i]))
      settings.CharsetTo = i;
  }
  // SubFolder whenever the first naming button is unchecked, including when neither is. NamePos is
  // -1 when the combo has no selection.
  settings.NameMode = Checked(RadioButtonFileNamePos) ? TNameMode::AddText : TNameMode::SubFolder;
  settings.NamePos = static_cast<int32_t>(::SendMessageW(ComboBoxFileNamePos, CB_GETCURSEL, 0, 0));
  settings.NameText = WindowText(EditFileNameText);
  settings.DirText = WindowText(EditFileNameDirText);
  return settings;
}

// A charset index outside a set's range leaves every button of that set unchecked.
void TMainWindow::WriteSettings(const TConvertSettings& settings) {
  for (int i = 0; i < 5; ++i)
    SetChecked(CharsetFromButtons_[i], i == settings.CharsetFrom);
  for (int i = 0; i < 4; ++i)
    SetChecked(CharsetToButtons_[i], i == settings.CharsetTo);
  SetChecked(RadioButtonFileNamePos, settings.NameMode == TNameMode::AddText);
  SetChecked(RadioButtonFileNameDir, settings.NameMode != TNameMode::AddText);
  ::SendMessageW(ComboBoxFileNamePos, CB_SETCURSEL, static_cast<WPARAM>(settings.NamePos), 0);
  ::SetWindowTextW(EditFileNameText, Wide(settings.NameText));
  ::SetWindowTextW(EditFileNameDirText, Wide(settings.DirText));
}

// Covers every descendant of the column, the panel headers included, so panels cannot be folded
// while the settings are disabled.
void TMainWindow::EnableSettings(bool enabled) {
  ::EnumChildWindows(
      CategoryPanelGroupConfig,
      [](HWND child, LPARAM on) -> BOOL {
        ::EnableWindow(child, on != 0);
        return TRUE;
      },
      enabled ? 1 : 0);
}

void TMainWindow::ShowConvertPanel(bool shown) {
  // Only a change triggers a new layout.
  if (ConvertShown_ == shown)
    return;
  ConvertShown_ = shown;
  Layout();
}

// The range always starts at 0.
void TMainWindow::SetProgress(int position, int maximum) {
  ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, maximum);
  ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// Keeps the scroll position and skips repainting every row; RedrawFileListNow does a full repaint
// when it is wanted.
void TMainWindow::SetFileListRowCount(int count) {
  ::SendMessageW(ListViewFileName, LVM_SETITEMCOUNT, static_cast<WPARAM>(count),
                 LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
}

void TMainWindow::RedrawFileListNow() {
  ::InvalidateRect(ListViewFileName, nullptr, TRUE);
  ::UpdateWindow(ListViewFileName);
}

int TMainWindow::FileListClientWidth() const {
  RECT client{};
  ::GetClientRect(ListViewFileName, &client);
  return client.right;
}

void TMainWindow::SetFileListColumnWidth(int width) {
  ::SendMessageW(ListViewFileName, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(width, 0));
}

void TMainWindow::ShowWarning(const std::u16string& text) {
  ::MessageBoxW(Window_, Wide(text), Wide(std::u16string(kApplicationTitle)),
                MB_ICONWARNING | MB_OK);
}

// Closing the box any other way, or any other result, counts as Cancel.
TAnswer TMainWindow::AskQuestion(const std::u16string& text) {
  switch (::MessageBoxW(Window_, Wide(text), Wide(std::u16string(kApplicationTitle)),
                        MB_ICONQUESTION | MB_YESNOCANCEL)) {
    case IDYES:
      return TAnswer::Yes;
    case IDNO:
      return TAnswer::No;
    default:
      return TAnswer::Cancel;
  }
}

void TMainWindow::ShowAboutBox(const TAboutBoxTexts& texts) {
  // Modal and owned by this window. Anything that failed inside the box is thrown here after the
  // box is gone.
  ShowAboutBoxDialog(Window_, texts);
}

bool TMainWindow::OpenHelp(const std::u16string& helpFile) {
  // The HTML Help viewer is loaded when it is first asked for, so that the program starts
  // where it is missing.
  using HtmlHelpFunction = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);
  // The library is loaded at the first request and kept in HtmlHelp_ for later calls. A missing
  // library or export gives false, as does a viewer that returns no window.
  if (HtmlHelp_ == nullptr)
    HtmlHelp_ = ::LoadLibraryW(L"hhctrl.ocx");
  if (HtmlHelp_ == nullptr)
    return false;
  const auto address = ::GetProcAddress(HtmlHelp_, "HtmlHelpW");
  if (address == nullptr)
    return false;
  const auto htmlHelp = reinterpret_cast<HtmlHelpFunction>(reinterpret_cast<void (*)()>(address));
  // The value of HH_DISPLAY_TOC in the HTML Help API.
  constexpr UINT kDisplayTableOfContents = 0x0001;
  return htmlHelp(::GetDesktopWindow(), Wide(helpFile), kDisplayTableOfContents, 0) != nullptr;
}

void TMainWindow::SetStatusText(const std::u16string& text, bool redrawNow) {
  ::SendMessageW(StatusBar1, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Wide(text)));
  // When asked, the status bar paints at once, without waiting for the message loop.
  if (redrawNow)
    ::UpdateWindow(StatusBar1);
}

void TMainWindow::Close() {
  // Posted: the window goes once the caller has returned.
  if (Window_ != nullptr)
    ::PostMessageW(Window_, WM_CLOSE, 0, 0);
}

void TMainWindow::StartFrameTimer(int milliseconds) {
  ::SetTimer(Window_, kFrameTimer, static_cast<UINT>(std::max(milliseconds, 1)), nullptr);
}

void TMainWindow::StopFrameTimer() {
  ::KillTimer(Window_, kFrameTimer);
}

void TMainWindow::Post(std::function<void()> call) {
  // Queued before posting. Once the window is destroyed no message is posted, so a call queued
  // then is not run by this window.
  Posted_.push_back(std::move(call));
  if (Window_ != nullptr)
    ::PostMessageW(Window_, kPostMessage, 0, 0);
}

}  // namespace quillora
