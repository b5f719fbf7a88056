#include "platform/UriList.h"

#include <unistd.h>

#include <cctype>

#include "platform/FileSystem.h"

namespace quillora {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool IsThisMachine(std::string_view host) {
  if (host.empty() || EqualsIgnoringCase(host, "localhost"))
    return true;
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 && EqualsIgnoringCase(host, name);
}

// The bytes of a percent-encoded text; a "%" without two hex digits stands for itself.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The native path of one file URI, or false when it names no file of this machine.
bool LocalPathOf(std::string_view uri, std::string& native) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size() || !EqualsIgnoringCase(uri.substr(0, kScheme.size()), kScheme))
    return false;
  std::string_view rest = uri.substr(kScheme.size());
  // A query or a fragment is no part of the path; a name's own "?" and "#" come escaped.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos || !IsThisMachine(PercentDecoded(rest.substr(0, slash))))
      return false;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/')
    return false;
  native = PercentDecoded(rest);
  return native.find('\0') == std::string::npos;
}

// Calls take(native) for each local path of the list, in order, until it returns false.
template <typename Take>
void ForEachLocalPath(std::string_view uri_list, Take take) {
  size_t start = 0;
  std::string native;
  while (start < uri_list.size()) {
    size_t end = uri_list.find('\n', start);
    if (end == std::string_view::npos)
      end = uri_list.size();
    std::string_view line = uri_list.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
      line.remove_prefix(1);
    if (line.empty() || line.front() == '#')
      continue;
    if (LocalPathOf(line, native) && !take(native))
      return;
  }
}

}  // namespace

std::vector<std::u16string> LocalPathsFromUriList(std::string_view uri_list) {
  std::vector<std::u16string> paths;
  ForEachLocalPath(uri_list, [&](const std::string& native) {
    paths.push_back(FromNativePath(native));
    return true;
  });
  return paths;
}

bool UriListHasLocalPath(std::string_view uri_list) {
  bool found = false;
  ForEachLocalPath(uri_list, [&](const std::string&) {
    found = true;
    return false;
  });
  return found;
}

}  // namespace quillora
