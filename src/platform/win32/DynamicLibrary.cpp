#include "platform/DynamicLibrary.h"

#include <windows.h>

#include "platform/win32/Win32Text.h"

namespace quillora {

LibraryHandle LoadDynamicLibrary(const std::u16string& path) {
  // With the altered search path the library's own dependencies are looked for in its folder
  // first. Only a full path names one file for certain: a bare or relative name would be
  // searched for, and another file of that name could stand in for the library.
  if (!IsFullWindowsPath(path) || path.find(u'\0') != std::u16string::npos)
    return nullptr;
  // No message box for a damaged or missing file: the caller reports the failure itself. Only
  // this thread's mode is changed, and only for the load.
  DWORD previous = 0;
  const bool quiet =
      ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous) != 0;
  HMODULE module = ::LoadLibraryExW(Wide(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (quiet)
    ::SetThreadErrorMode(previous, nullptr);
  return module;
}

LibraryFunction FindLibraryFunction(LibraryHandle library, const char* name) {
  if (library == nullptr)
    return nullptr;
  // FARPROC and LibraryFunction are both pointers to functions; the caller casts to the real
  // type.
  return reinterpret_cast<LibraryFunction>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeDynamicLibrary(LibraryHandle library) {
  if (library != nullptr)
    ::FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace quillora
