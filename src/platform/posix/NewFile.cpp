#include "platform/NewFile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
#include <utility>

#include "platform/Exception.h"
#include "platform/FileSystem.h"
#include "platform/PathSyntax.h"
#include "platform/Text.h"
#include "platform/posix/NewFileNamed.h"

namespace quillora {
namespace {

[[noreturn]] void ThrowCreateError(const std::u16string& path, int error) {
  throw Exception(
      FormatMessage(u"ファイル \"%s\" を作成できません。%s", {path, SystemErrorText(error)}));
}

[[noreturn]] void ThrowWriteError(const std::u16string& path, int error) {
  throw Exception(FormatMessage(u"ファイル \"%s\" に最後まで書き込めませんでした。%s",
                                {path, SystemErrorText(error)}));
}

// A write past the process's file-size limit would otherwise end the whole program with
// SIGXFSZ; ignored, the write fails with EFBIG and only this file's save fails.
void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now; the data's last chance to report an error on some file systems. 0 or an errno.
  int Close() {
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes every byte; 0, or the errno of the write that stopped short (ENOSPC when a write
// stored nothing and said nothing).
int WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return n < 0 ? errno : ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// The folder the output goes to, in native form.
std::string NativeFolderOf(const std::u16string& path) {
  const std::u16string folder = PathSyntax::Native().DirectoryPart(path);
  std::string native;
  if (!ToNativePath(folder.empty() ? u"." : folder, native))
    ThrowCreateError(path, EINVAL);
  return native;
}

// Gives the finished file a name, trying `path` and then what next_free offers, until one is
// free. link(name) returns 0 or the errno of an attempt; EEXIST means the name is taken and the
// attempt replaced nothing. Returns the name the file was given.
template <typename Link>
std::u16string NameWithoutReplacing(const std::u16string& path, const TNextFreeName& next_free,
                                    Link link) {
  std::u16string name = path;
  std::string native;
  for (;;) {
    if (!ToNativePath(name, native))
      ThrowCreateError(name, EINVAL);
    const int error = link(native);
    if (error == 0)
      return name;
    if (error != EEXIST)
      ThrowCreateError(name, error);
    // Only a file counts as taking the name, as when the name was chosen; a folder or anything
    // else in the way is a failure to create the file there, not a reason to pick another name.
    if (!FileExists(name))
      ThrowCreateError(name, DirectoryExists(name) ? EISDIR : EEXIST);
    name = next_free(name);
  }
}

// How an unnamed file gets its name. linkat on the descriptor itself (AT_EMPTY_PATH) works for
// anyone on newer kernels, which let a process so link a file it opened itself; older ones ask
// a privilege most users lack and fail with ENOENT without it. The descriptor's entry in /proc
// does the same for everyone. Once the first way has failed, only the second is tried.
std::atomic<bool> link_through_proc{false};

int LinkUnnamed(int fd, const std::string& to) {
  if (!link_through_proc.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
      return 0;
    if (errno != ENOENT)
      return errno;
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, proc, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return errno;
  link_through_proc.store(true, std::memory_order_relaxed);
  return 0;
}

// True when opening an unnamed file failed because the file system (or the system) has none,
// rather than for a reason that a named file would meet too.
bool NoUnnamedFiles(int error) {
  // EISDIR: a system that does not know O_TMPFILE sees only the O_DIRECTORY inside it.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Set once the system has been seen to give an unnamed file no name at all (no /proc and no
// privilege): every later save goes the named way at once.
std::atomic<bool> unnamed_unusable{false};
struct CannotNameUnnamed {};

// A name for a temporary file beside the output, not yet taken when it was made.
std::string TemporaryName(const std::string& folder) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = folder;
  if (name.empty() || name.back() != '/')
    name += '/';
  name += ".quillora-";
  for (int i = 0; i < 12; ++i)
    name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Gives the temporary file its final name unless a file holds it. 0, or an errno.
int RenameWithoutReplacing(const std::string& from, const std::string& to, bool& from_gone) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    from_gone = true;
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS)
    return errno;
  // The file system cannot rename without replacing: a hard link fails just the same when the
  // name is taken, and the temporary name is removed afterwards.
  if (::link(from.c_str(), to.c_str()) == 0)
    return 0;
  return errno;
}

}  // namespace

std::u16string WriteNewFileThroughNamedFile(const std::u16string& path, const std::string& bytes,
                                            const TNextFreeName& next_free) {
  IgnoreFileSizeSignal();
  const std::string folder = NativeFolderOf(path);
  std::string temp;
  int fd = -1;
  // Created with the usual permissions (0666 less the umask) by the system itself, so the
  // process's umask is neither read nor changed.
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = TemporaryName(folder);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100))
      ThrowCreateError(path, errno);
  }
  Descriptor file(fd);
  bool temp_gone = false;
  // Removes the temporary name on every way out, unless it became the final one.
  struct Remover {
    const std::string& name;
    const bool& gone;
    ~Remover() {
      if (!gone)
        ::unlink(name.c_str());
    }
  } remover{temp, temp_gone};

  if (const int error = WriteAll(file.Get(), bytes))
    ThrowWriteError(path, error);
  if (const int error = file.Close())
    ThrowWriteError(path, error);
  return NameWithoutReplacing(path, next_free, [&](const std::string& to) {
    return RenameWithoutReplacing(temp, to, temp_gone);
  });
}

std::u16string WriteNewFile(const std::u16string& path, const std::string& bytes,
                            const TNextFreeName& next_free) {
  if (unnamed_unusable.load(std::memory_order_relaxed))
    return WriteNewFileThroughNamedFile(path, bytes, next_free);
  IgnoreFileSizeSignal();
  const std::string folder = NativeFolderOf(path);
  // A file with no name in the output folder: until it is linked, nothing of it can be seen,
  // and a program killed before that leaves nothing behind. The system gives it 0666 less the
  // umask, as for any new file.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    if (NoUnnamedFiles(error))
      return WriteNewFileThroughNamedFile(path, bytes, next_free);
    ThrowCreateError(path, error);
  }
  Descriptor file(fd);
  if (const int error = WriteAll(file.Get(), bytes))
    ThrowWriteError(path, error);

  std::u16string name;
  try {
    name = NameWithoutReplacing(path, next_free, [&](const std::string& to) {
      const int error = LinkUnnamed(file.Get(), to);
      if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0 &&
          ::access(folder.c_str(), F_OK) == 0)
        throw CannotNameUnnamed{};
      return error;
    });
  } catch (const CannotNameUnnamed&) {
    // Neither way can name an unnamed file on this system (no privilege, no /proc); the named
    // way can, from now on for every file.
    unnamed_unusable.store(true, std::memory_order_relaxed);
    return WriteNewFileThroughNamedFile(path, bytes, next_free);
  }
  if (const int error = file.Close()) {
    // The name was given to a file whose last bytes may be missing: take it back.
    std::string native;
    if (ToNativePath(name, native))
      ::unlink(native.c_str());
    ThrowWriteError(path, error);
  }
  return name;
}

}  // namespace quillora
