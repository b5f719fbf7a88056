#include "platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "platform/FileSystem.h"

extern char** environ;

namespace quillora {

bool OpenWithDesktop(const std::u16string& target) {
  return OpenWithProgram("xdg-open", target);
}

std::u16string FileUrl(const std::u16string& path) {
  std::string native;
  if (!ToNativePath(path, native))
    return std::u16string();
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string url = u"file://";
  for (const char c : native) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~' || b == '/') {
      url += static_cast<char16_t>(b);
    } else {
      url += u'%';
      url += static_cast<char16_t>(kHex[b >> 4]);
      url += static_cast<char16_t>(kHex[b & 0xF]);
    }
  }
  return url;
}

bool OpenWithProgram(const std::string& program, const std::u16string& target) {
  // A path's escaped bytes go to the handler as the bytes of the name; a target that stands
  // for no bytes would reach another file than the one named.
  std::string argument;
  if (!ToNativePath(target, argument))
    return false;
  // A handler would read a leading "-" as an option of its own.
  if (!argument.empty() && argument.front() == '-') {
    argument.insert(0, "./");
  }
  // A short-lived shell starts the handler in the background and ends at once, so the handler
  // is adopted by init and never lingers as our zombie, and the caller does not wait for a
  // handler that stays in the foreground until its viewer closes. Program and target are
  // positional parameters, never parsed as shell text.
  static const char kScript[] =
      "command -v \"$1\" >/dev/null 2>&1 || exit 127\n"
      "\"$1\" \"$2\" </dev/null >/dev/null 2>&1 &\n";
  std::string sh = "sh";
  std::string dash_c = "-c";
  std::string script = kScript;
  std::string name = "quillora-open";
  std::string program_arg = program;
  char* argv[] = {sh.data(),          dash_c.data(),   script.data(), name.data(),
                  program_arg.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quillora
