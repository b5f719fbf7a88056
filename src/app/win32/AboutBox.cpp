#include "app/win32/AboutBox.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/win32/Win32Text.h"

namespace quillora {
namespace {

// Positions in pixels at 96 dots per inch; the labels inside the etched panel are placed
// relative to it.
constexpr int kClientWidth = 298;
constexpr int kClientHeight = 213;
constexpr int kPanelLeft = 8;
constexpr int kPanelTop = 8;

enum : int {
  kIdPanel = 200,
  kIdIcon,
  kIdProductName,
  kIdVersion,
  kIdCopyright,
  kIdComments,
  kIdUrl,
};

struct TAboutBox {
  const TAboutBoxTexts* Texts = nullptr;
  UINT Dpi = 96;
  HFONT Font = nullptr;
  HFONT LinkFont = nullptr;
  HICON Icon = nullptr;
  HWND Url = nullptr;
  std::exception_ptr Error;

  int S(int length) const { return ::MulDiv(length, static_cast<int>(Dpi), 96); }
};

HWND MakeControl(HWND box, const wchar_t* cls, const std::u16string& text, DWORD style, int id,
                 int x, int y, int width, int height) {
  return ::CreateWindowExW(0, cls, Wide(text), WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                           box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           ::GetModuleHandleW(nullptr), nullptr);
}

SIZE TextSize(HWND window, HFONT font, const std::u16string& text) {
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT rect{0, 0, 0, 0};
  ::DrawTextW(dc, Wide(text), -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return SIZE{rect.right, rect.bottom};
}

void Build(HWND box, TAboutBox& about) {
  about.Dpi = ::GetDpiForWindow(box);
  if (about.Dpi == 0)
    about.Dpi = 96;
  const auto S = [&about](int length) { return about.S(length); };
  const TAboutBoxTexts& texts = *about.Texts;
  ::SetWindowTextW(box, Wide(std::u16string(TAboutBoxTexts::kCaption)));

  about.Font =
      ::CreateFontW(-::MulDiv(8, static_cast<int>(about.Dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                    FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
  LOGFONTW link{};
  ::GetObjectW(about.Font, sizeof link, &link);
  link.lfUnderline = TRUE;
  about.LinkFont = ::CreateFontIndirectW(&link);

  const int px = S(kPanelLeft);
  const int py = S(kPanelTop);
  // A lowered outer bevel around a raised inner one: the etched frame.
  MakeControl(box, L"STATIC", u"", SS_ETCHEDFRAME, kIdPanel, px, py, S(281), S(161));
  HWND icon = MakeControl(box, L"STATIC", u"", SS_ICON | SS_REALSIZECONTROL, kIdIcon, px + S(8),
                          py + S(8), S(64), S(64));
  about.Icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1),
                                               IMAGE_ICON, S(64), S(64), LR_DEFAULTCOLOR));
  ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(about.Icon), 0);
  const struct {
    int id;
    const std::u16string& text;
    int x;
    int y;
  } labels[] = {{kIdProductName, texts.ProductName, 88, 16},
                {kIdVersion, texts.Version, 88, 40},
                {kIdCopyright, texts.Copyright, 8, 80}};
  for (const auto& label : labels) {
    // Sized to its text.
    const SIZE size = TextSize(box, about.Font, label.text);
    HWND control = MakeControl(box, L"STATIC", label.text, SS_LEFT | SS_NOPREFIX, label.id,
                               px + S(label.x), py + S(label.y), size.cx + 1, size.cy);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(about.Font), FALSE);
  }
  HWND comments = MakeControl(box, L"STATIC", texts.Comments, SS_LEFT | SS_NOPREFIX, kIdComments,
                              px + S(8), py + S(118), S(265), S(35));
  ::SendMessageW(comments, WM_SETFONT, reinterpret_cast<WPARAM>(about.Font), FALSE);
  // 13 pixels is the line the layout was drawn for; an outline font may need a little more,
  // up to the description below it.
  const SIZE urlSize = TextSize(box, about.LinkFont, texts.Url);
  about.Url =
      MakeControl(box, L"STATIC", texts.Url, SS_LEFT | SS_NOPREFIX | SS_NOTIFY, kIdUrl, px + S(8),
                  py + S(99), S(256), std::clamp(static_cast<int>(urlSize.cy), S(13), S(19)));
  ::SendMessageW(about.Url, WM_SETFONT, reinterpret_cast<WPARAM>(about.LinkFont), FALSE);
  HWND ok = MakeControl(box, L"BUTTON", u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK,
                        S(111), S(180), S(75), S(25));
  ::SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(about.Font), FALSE);

  // The client area at its size, centred on the work area of the owner's screen.
  const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(box, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLongPtrW(box, GWL_EXSTYLE));
  RECT frame{0, 0, S(kClientWidth), S(kClientHeight)};
  ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, about.Dpi);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(box, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(box, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetFocus(ok);
}

INT_PTR CALLBACK AboutBoxProc(HWND box, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* about = reinterpret_cast<TAboutBox*>(::GetWindowLongPtrW(box, DWLP_USER));
  try {
    switch (message) {
      case WM_INITDIALOG:
        about = reinterpret_cast<TAboutBox*>(lparam);
        ::SetWindowLongPtrW(box, DWLP_USER, lparam);
        Build(box, *about);
        // Drawn afresh once it is on screen: it has been resized since it was made.
        ::PostMessageW(box, WM_APP, 0, 0);
        return FALSE;  // the focus is set
      case WM_APP:
        ::RedrawWindow(box, nullptr, nullptr,
                       RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return TRUE;
      case WM_COMMAND:
        if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
          ::EndDialog(box, LOWORD(wparam));
          return TRUE;
        }
        if (LOWORD(wparam) == kIdUrl && HIWORD(wparam) == STN_CLICKED && about != nullptr) {
          // The link's own text is what opens, in the desktop's browser.
          const int length = ::GetWindowTextLengthW(about->Url);
          std::wstring url(static_cast<size_t>(length) + 1, L'\0');
          ::GetWindowTextW(about->Url, url.data(), length + 1);
          ::ShellExecuteW(box, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
          return TRUE;
        }
        return FALSE;
      case WM_CTLCOLORSTATIC:
        if (about != nullptr && reinterpret_cast<HWND>(lparam) == about->Url) {
          HDC dc = reinterpret_cast<HDC>(wparam);
          ::SetTextColor(dc, RGB(0, 0, 255));
          ::SetBkMode(dc, TRANSPARENT);
          return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
        }
        return FALSE;
      case WM_SETCURSOR:
        if (about != nullptr && reinterpret_cast<HWND>(wparam) == about->Url) {
          ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
          ::SetWindowLongPtrW(box, DWLP_MSGRESULT, TRUE);
          return TRUE;
        }
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    if (about != nullptr)
      about->Error = std::current_exception();
    ::EndDialog(box, IDABORT);
    return TRUE;
  }
}

}  // namespace

void ShowAboutBoxDialog(HWND owner, const TAboutBoxTexts& texts) {
  // An empty dialog template: a modal frame with a caption and a close button; the controls are
  // made at their pixel positions when the box opens.
  std::vector<WORD> tmpl(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
  DLGTEMPLATE header{};
  header.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  header.dwExtendedStyle = WS_EX_DLGMODALFRAME;
  // Near the final size in dialog units; the exact pixels are set when the box opens.
  header.cx = 200;
  header.cy = 140;
  std::memcpy(tmpl.data(), &header, sizeof header);
  // No menu, the standard class, an empty title (set when the box opens).

  TAboutBox about;
  about.Texts = &texts;
  const INT_PTR result = ::DialogBoxIndirectParamW(
      ::GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(tmpl.data()), owner,
      AboutBoxProc, reinterpret_cast<LPARAM>(&about));
  if (about.Font != nullptr)
    ::DeleteObject(about.Font);
  if (about.LinkFont != nullptr)
    ::DeleteObject(about.LinkFont);
  if (about.Icon != nullptr)
    ::DestroyIcon(about.Icon);
  if (about.Error)
    std::rethrow_exception(about.Error);
  if (result == -1)
    throw Exception(u"バージョン情報を表示できません。");
}

}  // namespace quillora
