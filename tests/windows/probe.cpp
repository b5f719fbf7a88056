// A small Windows console program that the GUI test runs under the same Wine server as the
// program it watches: it looks at the program's windows the way Windows sees them (class,
// title, owner, child controls), so that the test waits for what the program does instead of
// sleeping for a fixed time. Output is UTF-8, one item a line.
//   probe find CLASS TITLE SECONDS [EXCEPT]  waits for a visible top-level window of that class
//                                            and title ("*": any), other than EXCEPT; prints
//                                            "HWND XID" (XID: its X window, 0 if none)
//   probe gone HWND SECONDS                  waits until that window no longer exists
//   probe items HWND SECONDS                 waits until the window's tree view has items;
//                                            prints how many
//   probe count CLASS TITLE                  prints how many visible top-level windows match
//   probe texts HWND                         prints each child control's class and text
//   probe controls HWND                      the same with "shown" or "hidden", and "checked"
//                                            for a checked button
//   probe idle HWND SECONDS                  waits until the window's program waits for input
//                                            with none pending
//   probe shown HWND CLASS 0|1 SECONDS       waits until the window's first child control of
//                                            that class is hidden (0) or shown (1)
//   probe client HWND                        prints the window's client width and height
//   probe list                               prints every visible top-level window
// Exit code 0 when found or gone, 1 on a timeout, 2 on a usage error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

void Write(const std::wstring& text) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
  bytes += '\n';
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  // WM_GETTEXT through the owner's thread: a control's text as it shows it. The length first: a
  // control with no text may leave the buffer as it was, and across processes that is not ours.
  DWORD_PTR length = 0;
  if (::SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length) == 0 ||
      length == 0)
    return L"";
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (::SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                            SMTO_ABORTIFHUNG, 5000, &copied) == 0)
    return L"";
  text.resize(std::min<size_t>(copied, length));
  return text;
}

std::wstring Number(HWND window) {
  return std::to_wstring(reinterpret_cast<uintptr_t>(window));
}

HWND Parse(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(std::wcstoull(text, nullptr, 10)));
}

struct Child {
  std::wstring cls;
  HWND found = nullptr;
};

BOOL CALLBACK FindChild(HWND child, LPARAM data) {
  auto* query = reinterpret_cast<Child*>(data);
  if (ClassOf(child) != query->cls)
    return TRUE;
  query->found = child;
  return FALSE;
}

struct Query {
  std::wstring cls;
  std::wstring title;
  HWND except = nullptr;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM data) {
  auto* query = reinterpret_cast<Query*>(data);
  if (window == query->except || !::IsWindowVisible(window))
    return TRUE;
  if (query->cls != L"*" && ClassOf(window) != query->cls)
    return TRUE;
  if (query->title != L"*" && TextOf(window) != query->title)
    return TRUE;
  query->found.push_back(window);
  return TRUE;
}

std::vector<HWND> Matching(const wchar_t* cls, const wchar_t* title, HWND except = nullptr) {
  Query query{cls, title, except, {}};
  ::EnumWindows(Collect, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

DWORD Deadline(const wchar_t* seconds) {
  return ::GetTickCount() + static_cast<DWORD>(std::wcstod(seconds, nullptr) * 1000);
}

bool Before(DWORD deadline) {
  return static_cast<LONG>(deadline - ::GetTickCount()) > 0;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  Write(ClassOf(child) + L"\t" + TextOf(child));
  return TRUE;
}

BOOL CALLBACK PrintControl(HWND child, LPARAM) {
  std::wstring line = ClassOf(child) + L"\t" + TextOf(child);
  line += ::IsWindowVisible(child) ? L"\tshown" : L"\thidden";
  DWORD_PTR check = 0;
  if (ClassOf(child) == L"Button" &&
      ::SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &check) != 0 &&
      check == BST_CHECKED)
    line += L"\tchecked";
  Write(line);
  return TRUE;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
  if (::IsWindowVisible(window))
    Write(Number(window) + L"\t" + ClassOf(window) + L"\t" + TextOf(window));
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Lines end in "\n" alone, as the shell reading them expects.
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"find" && argc >= 5) {
    const DWORD deadline = Deadline(argv[4]);
    HWND except = argc > 5 ? Parse(argv[5]) : nullptr;
    do {
      const std::vector<HWND> found = Matching(argv[2], argv[3], except);
      if (!found.empty()) {
        // Wine keeps the X window of a top-level window among its properties.
        const auto xid =
            reinterpret_cast<uintptr_t>(::GetPropW(found.front(), L"__wine_x11_whole_window"));
        Write(Number(found.front()) + L" " + std::to_wstring(xid));
        return 0;
      }
      ::Sleep(100);
    } while (Before(deadline));
    return 1;
  }
  if (command == L"gone" && argc >= 4) {
    HWND window = Parse(argv[2]);
    const DWORD deadline = Deadline(argv[3]);
    do {
      if (!::IsWindow(window))
        return 0;
      ::Sleep(100);
    } while (Before(deadline));
    return 1;
  }
  if (command == L"idle" && argc >= 4) {
    DWORD id = 0;
    ::GetWindowThreadProcessId(Parse(argv[2]), &id);
    HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id);
    if (process == nullptr)
      return 1;
    const DWORD milliseconds = static_cast<DWORD>(std::wcstod(argv[3], nullptr) * 1000);
    const DWORD result = ::WaitForInputIdle(process, milliseconds);
    ::CloseHandle(process);
    return result == 0 ? 0 : 1;
  }
  if (command == L"shown" && argc >= 6) {
    Child child{argv[3], nullptr};
    ::EnumChildWindows(Parse(argv[2]), FindChild, reinterpret_cast<LPARAM>(&child));
    if (child.found == nullptr)
      return 1;
    const bool wanted = std::wcscmp(argv[4], L"1") == 0;
    const DWORD deadline = Deadline(argv[5]);
    do {
      if ((::IsWindowVisible(child.found) != FALSE) == wanted)
        return 0;
      ::Sleep(50);
    } while (Before(deadline));
    return 1;
  }
  if (command == L"items" && argc >= 4) {
    Child tree{L"SysTreeView32", nullptr};
    const DWORD deadline = Deadline(argv[3]);
    do {
      if (tree.found == nullptr)
        ::EnumChildWindows(Parse(argv[2]), FindChild, reinterpret_cast<LPARAM>(&tree));
      DWORD_PTR count = 0;
      // TVM_GETCOUNT: a number, so it crosses from process to process.
      if (tree.found != nullptr &&
          ::SendMessageTimeoutW(tree.found, 0x1105, 0, 0, SMTO_ABORTIFHUNG, 5000, &count) != 0 &&
          count > 0) {
        Write(std::to_wstring(count));
        return 0;
      }
      ::Sleep(100);
    } while (Before(deadline));
    return 1;
  }
  if (command == L"count" && argc >= 4) {
    Write(std::to_wstring(Matching(argv[2], argv[3]).size()));
    return 0;
  }
  if (command == L"texts" && argc >= 3) {
    ::EnumChildWindows(Parse(argv[2]), PrintChild, 0);
    return 0;
  }
  if (command == L"controls" && argc >= 3) {
    ::EnumChildWindows(Parse(argv[2]), PrintControl, 0);
    return 0;
  }
  if (command == L"client" && argc >= 3) {
    RECT client{};
    if (!::GetClientRect(Parse(argv[2]), &client))
      return 1;
    Write(std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom));
    return 0;
  }
  if (command == L"list") {
    ::EnumWindows(PrintTopLevel, 0);
    return 0;
  }
  std::fputs("usage: probe find|gone|idle|shown|items|count|texts|controls|client|list ...\n",
             stderr);
  return 2;
}
