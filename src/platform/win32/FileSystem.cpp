#include "platform/FileSystem.h"

#include <windows.h>
// The system's FormatMessage macro would rename the program's own.
#undef FormatMessage

#include <algorithm>
#include <string_view>

#include "platform/Exception.h"
#include "platform/PathSyntax.h"
#include "platform/Text.h"
#include "platform/win32/Win32Text.h"

namespace quillora {
namespace {

// A zero would cut the path short at the system's boundary, naming another file.
bool Usable(const std::u16string& path) {
  return !path.empty() && path.find(u'\0') == std::u16string::npos;
}

DWORD Attributes(const std::u16string& path) {
  if (!Usable(path))
    return INVALID_FILE_ATTRIBUTES;
  return ::GetFileAttributesW(Wide(path));
}

// The full path for a message; the path as given when it cannot be made absolute.
std::u16string FullPathForMessage(const std::u16string& path) {
  try {
    return MakeAbsolutePath(path);
  } catch (const Exception&) {
    return path;
  }
}

[[noreturn]] void ThrowOpenError(const std::u16string& full_path, DWORD error) {
  throw Exception(FormatMessage(u"ファイル %s は開けません。 %s ",
                                {full_path, SystemErrorText(static_cast<int>(error))}));
}

[[noreturn]] void ThrowReadError(const std::u16string& full_path, DWORD error) {
  throw Exception(FormatMessage(u"ファイル %s を読み込めません。 %s ",
                                {full_path, SystemErrorText(static_cast<int>(error))}));
}

bool IsBlank(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000';
  });
}

bool IsDelimiter(char16_t c) {
  return c == u'\\' || c == u'/';
}

// Where the first folder below the root begins: past "C:\" or past "\\server\share\".
size_t RootLength(std::u16string_view path) {
  if (path.size() >= 3 && path[1] == u':' && IsDelimiter(path[2]))
    return 3;
  if (path.size() >= 2 && IsDelimiter(path[0]) && IsDelimiter(path[1])) {
    // Skip the server and the share: neither is a folder to create.
    size_t at = 2;
    for (int part = 0; part < 2 && at < path.size(); ++part) {
      while (at < path.size() && !IsDelimiter(path[at]))
        ++at;
      if (at < path.size())
        ++at;
    }
    return at;
  }
  return 0;
}

}  // namespace

// The system takes names as UTF-16, so a name never needs escaped bytes here; the narrow form is
// UTF-8, and a text that UTF-8 cannot carry (a zero, a lone surrogate) stands for no bytes.
bool ToNativePath(std::u16string_view path, std::string& native) {
  if (path.find(u'\0') != std::u16string_view::npos || FromUtf8(ToUtf8(path)) != path)
    return false;
  native = ToUtf8(path);
  return true;
}

std::u16string FromNativePath(std::string_view native) {
  return FromUtf8(native);
}

bool FileExists(const std::u16string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExists(const std::u16string& path) {
  const DWORD attributes = Attributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::u16string SystemErrorText(int error) {
  // The system's own text, in the user's language; it ends with a line break, which the
  // messages that quote it do not want.
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string result;
  if (length != 0 && text != nullptr)
    result = FromWide(text, length);
  if (text != nullptr)
    ::LocalFree(text);
  while (!result.empty() && (result.back() == u'\r' || result.back() == u'\n'))
    result.pop_back();
  if (result.empty())
    result = FormatMessage(u"エラー %s", {FromUtf8(std::to_string(static_cast<DWORD>(error)))});
  return result;
}

std::u16string MakeAbsolutePath(const std::u16string& path) {
  if (IsFullWindowsPath(path))
    return path;
  if (path.find(u'\0') != std::u16string::npos)
    throw Exception(FormatMessage(u"パス %s を絶対パスにできません。 %s ",
                                  {path, SystemErrorText(ERROR_INVALID_NAME)}));
  // Relative to the current folder (or, for "\x" and "C:x", to the current drive's or that
  // drive's current folder). The needed length is asked for until it fits, as it may change
  // between two calls.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(Wide(path), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) {
      throw Exception(FormatMessage(u"パス %s を絶対パスにできません。 %s ",
                                    {path, SystemErrorText(static_cast<int>(::GetLastError()))}));
    }
    if (length < buffer.size())
      return FromWide(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

bool CreateFolders(const std::u16string& path) {
  if (IsBlank(path))
    throw Exception(u"作成するフォルダのパスが空です。");
  if (path.find(u'\0') != std::u16string::npos)
    throw Exception(
        FormatMessage(u"フォルダ %s のパスに使用できない文字が含まれています。", {path}));
  const std::u16string absolute = MakeAbsolutePath(path);
  if (PathSyntax::Windows().IsTooLong(absolute))
    throw Exception(u"指定されたパスが長すぎます");
  // Every prefix that ends before a delimiter is a folder to make, the root excluded; one that
  // exists already is fine, and any other failure shows in the final test.
  for (size_t i = RootLength(absolute); i <= absolute.size(); ++i) {
    if (i == absolute.size() || IsDelimiter(absolute[i])) {
      if (i == 0 || IsDelimiter(absolute[i - 1]))
        continue;
      const std::u16string folder = absolute.substr(0, i);
      ::CreateDirectoryW(Wide(folder), nullptr);
    }
  }
  return DirectoryExists(absolute);
}

TInputFile::TInputFile(const std::u16string& path) : path_(FullPathForMessage(path)) {
  if (!Usable(path))
    ThrowOpenError(path_, ERROR_FILE_NOT_FOUND);
  // Reading only, and sharing reading and writing: a file another program is writing to is
  // still read. Deleting is not shared, so the file stays while it is read.
  HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    ThrowOpenError(path_, ::GetLastError());
  // A disk file only: a console, a pipe or a device has no size to read up to.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    ThrowOpenError(path_, ERROR_INVALID_FUNCTION);
  }
  handle_ = file;
}

std::unique_ptr<TInputFile> TInputFile::OpenIfFile(const std::u16string& path, bool& exists) {
  // The test alone: the file is opened when it is read. A handle opened now would be held over
  // the progress step, and it denies deleting the file for as long as it is open.
  exists = FileExists(path);
  return nullptr;
}

TInputFile::~TInputFile() {
  ::CloseHandle(static_cast<HANDLE>(handle_));
}

std::int64_t TInputFile::Size() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(static_cast<HANDLE>(handle_), &size))
    ThrowReadError(path_, ::GetLastError());
  return size.QuadPart;
}

size_t TInputFile::Read(char* buffer, size_t count) {
  // One request reads at most a DWORD's worth; the caller asks again for the rest.
  const DWORD asked = static_cast<DWORD>(std::min<size_t>(count, 0x40000000));
  DWORD got = 0;
  if (!::ReadFile(static_cast<HANDLE>(handle_), buffer, asked, &got, nullptr))
    ThrowReadError(path_, ::GetLastError());
  return got;
}

}  // namespace quillora
