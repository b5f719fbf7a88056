#include "platform/Shell.h"

#include <windows.h>

// After windows.h, which they build on.
#include <shellapi.h>

#include "platform/Text.h"
#include "platform/win32/Win32Text.h"

namespace quillora {
namespace {

// ShellExecuteW answers with a number above 32 when it started the handler.
bool Started(HINSTANCE result) {
  return reinterpret_cast<INT_PTR>(result) > 32;
}

// One argument as the receiving program's command-line parser reads it back: in quotes, with
// backslashes doubled where they precede a quote, and quotes escaped.
std::u16string QuotedArgument(const std::u16string& text) {
  std::u16string out = u"\"";
  size_t backslashes = 0;
  for (const char16_t c : text) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    if (c == u'"')
      backslashes = backslashes * 2 + 1;
    out.append(backslashes, u'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, u'\\');
  out += u'"';
  return out;
}

}  // namespace

std::u16string FileUrl(const std::u16string& path) {
  // A browser reads the address as UTF-8 bytes, so the path is escaped as those bytes.
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string url = u"file:///";
  for (const char c : ToUtf8(path)) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\\') {
      url += u'/';
    } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
               b == '-' || b == '.' || b == '_' || b == '~' || b == '/' || b == ':') {
      url += static_cast<char16_t>(b);
    } else {
      url += u'%';
      url += static_cast<char16_t>(kHex[b >> 4]);
      url += static_cast<char16_t>(kHex[b & 0xF]);
    }
  }
  return url;
}

bool OpenWithDesktop(const std::u16string& target) {
  // The shell's own "open" for the file or address: the browser for a link, the viewer for a
  // help file. It returns once the handler has been started.
  return Started(::ShellExecuteW(nullptr, L"open", Wide(target), nullptr, nullptr, SW_SHOWNORMAL));
}

bool OpenWithProgram(const std::string& program, const std::u16string& target) {
  const std::u16string file = FromUtf8(program);
  const std::u16string parameters = QuotedArgument(target);
  return Started(
      ::ShellExecuteW(nullptr, L"open", Wide(file), Wide(parameters), nullptr, SW_SHOWNORMAL));
}

}  // namespace quillora
