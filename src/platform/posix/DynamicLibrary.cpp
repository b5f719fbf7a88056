#include "platform/DynamicLibrary.h"

#include <cstring>

#include <dlfcn.h>

#include "platform/FileSystem.h"

namespace quillora {

LibraryHandle LoadDynamicLibrary(const std::u16string& path) {
  // dlopen searches the library path for a bare name, resolves a relative one against the
  // current folder, and hands back the program itself for an empty one: only a full path
  // names one file for certain; so does a path that stands for no bytes (see ToNativePath).
  std::string native;
  if (path.empty() || path.front() != u'/' || !ToNativePath(path, native))
    return nullptr;
  return ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
}

LibraryFunction FindLibraryFunction(LibraryHandle library, const char* name) {
  if (library == nullptr)
    return nullptr;
  void* address = ::dlsym(library, name);
  // POSIX guarantees that dlsym's object pointer holds a function's address; copying the bits
  // says so without a cast that ISO C++ leaves conditionally supported.
  LibraryFunction function = nullptr;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

void FreeDynamicLibrary(LibraryHandle library) {
  if (library != nullptr)
    ::dlclose(library);
}

}  // namespace quillora
