#include "platform/NewFile.h"

#include <windows.h>
// The system's FormatMessage macro would rename the program's own.
#undef FormatMessage

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/PathSyntax.h"
#include "platform/Text.h"
#include "platform/win32/Win32Text.h"

namespace quillora {
namespace {

[[noreturn]] void ThrowCreateError(const std::u16string& path, DWORD error) {
  throw Exception(FormatMessage(u"ファイル \"%s\" を作成できません。%s",
                                {path, SystemErrorText(static_cast<int>(error))}));
}

[[noreturn]] void ThrowWriteError(const std::u16string& path, DWORD error) {
  throw Exception(FormatMessage(u"ファイル \"%s\" に最後まで書き込めませんでした。%s",
                                {path, SystemErrorText(static_cast<int>(error))}));
}

// A name for the temporary file that no other save of this or another process picks at the
// same moment: the process, a counter and the clock.
std::u16string TemporaryName(const std::u16string& folder) {
  static std::atomic<unsigned> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, ".quillora-%lx-%x-%llx.tmp",
                static_cast<unsigned long>(::GetCurrentProcessId()), counter++,
                static_cast<unsigned long long>(::GetTickCount64()));
  return PathSyntax::Windows().Combine(folder, FromUtf8(name));
}

// Removes the temporary file on every way out unless it was given its final name.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::u16string& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      name_ = TemporaryName(folder);
      // Nobody else may open it while it is being written.
      handle_ = ::CreateFileW(Wide(name_), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ != INVALID_HANDLE_VALUE)
        return;
      error_ = ::GetLastError();
      if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS)
        break;
    }
    name_.clear();
  }
  ~TemporaryFile() {
    Close();
    if (!name_.empty())
      ::DeleteFileW(Wide(name_));
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Created() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD Error() const { return error_; }
  HANDLE Handle() const { return handle_; }
  const std::u16string& Name() const { return name_; }
  bool Close() {
    if (handle_ == INVALID_HANDLE_VALUE)
      return true;
    const bool closed = ::CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }
  void Release() { name_.clear(); }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  DWORD error_ = ERROR_SUCCESS;
  std::u16string name_;
};

}  // namespace

std::u16string WriteNewFile(const std::u16string& path, const std::string& bytes,
                            const TNextFreeName& next_free) {
  if (path.empty() || path.find(u'\0') != std::u16string::npos)
    ThrowCreateError(path, ERROR_INVALID_NAME);
  const std::u16string folder = PathSyntax::Windows().DirectoryPart(path);

  TemporaryFile temp(folder.empty() ? u"." : folder);
  if (!temp.Created())
    ThrowCreateError(path, temp.Error());

  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 0x40000000));
    DWORD written = 0;
    if (!::WriteFile(temp.Handle(), bytes.data() + done, chunk, &written, nullptr))
      ThrowWriteError(path, ::GetLastError());
    if (written == 0)
      ThrowWriteError(path, ERROR_DISK_FULL);
    done += written;
  }
  if (!temp.Close())
    ThrowWriteError(path, ::GetLastError());

  // Without MOVEFILE_REPLACE_EXISTING the move fails rather than replaces when the name is
  // taken; then the next free number is tried.
  std::u16string name = path;
  for (;;) {
    if (name.empty() || name.find(u'\0') != std::u16string::npos)
      ThrowCreateError(name, ERROR_INVALID_NAME);
    if (::MoveFileExW(Wide(temp.Name()), Wide(name), 0))
      break;
    const DWORD error = ::GetLastError();
    // Only a file counts as taking the name, as when the name was chosen; a folder in the way
    // is a failure to create the file there, not a reason to pick another name.
    if ((error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS &&
         error != ERROR_ACCESS_DENIED) ||
        !FileExists(name)) {
      ThrowCreateError(name, DirectoryExists(name) ? ERROR_ALREADY_EXISTS : error);
    }
    name = next_free(name);
  }
  temp.Release();
  return name;
}

}  // namespace quillora
