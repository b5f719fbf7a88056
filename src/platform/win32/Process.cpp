#include "platform/Process.h"

#include <windows.h>

#include <string>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/win32/Win32Text.h"

namespace quillora {

std::u16string ExecutablePath() {
  // GetModuleFileNameW says nothing of the length it needs: a path that fills the buffer may
  // have been cut, so the buffer grows until the answer no longer fills it.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      throw Exception(u"実行ファイルの場所を取得できません。 " +
                      SystemErrorText(static_cast<int>(::GetLastError())));
    }
    if (length < buffer.size() && ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
      return FromWide(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

std::u16string ExecutableFolder() {
  // Not DirectoryPart: the program may live deeper than the path-length limit of the names it
  // handles, and its own folder must still be found.
  const std::u16string path = ExecutablePath();
  const size_t delimiter = path.find_last_of(u"\\/");
  if (delimiter == std::u16string::npos)
    return std::u16string();
  // The root keeps its delimiter: C:\ is the root, C: the drive's current folder.
  if (delimiter > 0 && path[delimiter - 1] == u':')
    return path.substr(0, delimiter + 1);
  return path.substr(0, delimiter);
}

}  // namespace quillora
