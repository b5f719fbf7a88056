// Fuzzes the version resource reader. The input's first byte picks what the rest is:
//   - even: the resource itself, as the executable's section holds it. Every path the program
//     asks for is looked up; a value found must lie inside the data, and its text inside the
//     value. The data sits in a buffer of exactly its size, so the address sanitizer sees any
//     read past it.
//   - odd: a whole executable's file. The ELF reader must find the section or refuse (size
//     0); a size it reports is one a resource can have, is read into exactly that many bytes,
//     and a buffer one byte smaller is refused. The About box's reader (TkAppInfo) either reads
//     every string or refuses with its one message.
// Either way, a resource without a translation is what the program refuses to show.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "app/Tkappinfo.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "platform/VersionResource.h"

namespace {

using quillora::QueryVersionValue;

[[noreturn]] void Fail(const char* what, std::size_t detail = 0) {
  std::fprintf(stderr, "fuzz_version: %s (%zu)\n", what, detail);
  std::abort();
}

constexpr const char16_t* kKeys[] = {
    u"Comments",     u"CompanyName",    u"FileDescription", u"FileVersion",
    u"InternalName", u"LegalCopyright", u"LegalTradeMarks", u"OriginalFilename",
    u"PrivateBuild", u"ProductName",    u"ProductVersion",
};

void CheckValue(std::span<const std::byte> data, const std::optional<quillora::VersionValue>& v) {
  if (!v) {
    return;
  }
  const std::byte* begin = data.data();
  const std::byte* end = data.data() + data.size();
  if (v->bytes.data() < begin || v->bytes.data() > end ||
      v->bytes.size() > static_cast<std::size_t>(end - v->bytes.data())) {
    Fail("a value reaches outside the resource", v->bytes.size());
  }
  const std::u16string text = quillora::VersionValueText(*v);
  if (text.size() * 2 > v->bytes.size() || text.find(u'\0') != std::u16string::npos) {
    Fail("a value's text is longer than the value", text.size());
  }
}

// What the About box does with a resource: the translation, then every string in its block.
void ReadAsTheProgramDoes(std::span<const std::byte> data) {
  CheckValue(data, QueryVersionValue(data, u"\\"));
  CheckValue(data, QueryVersionValue(data, u"\\StringFileInfo"));
  const auto translation = QueryVersionValue(data, u"\\VarFileInfo\\Translation");
  CheckValue(data, translation);
  if (!translation || translation->bytes.size() < 4) {
    return;  // refused: no string table is named
  }
  std::uint32_t t = 0;
  for (std::size_t i = 4; i-- > 0;) {
    t = (t << 8) | std::to_integer<std::uint32_t>(translation->bytes[i]);
  }
  char block[9];
  std::snprintf(block, sizeof block, "%04X%04X", t & 0xFFFFu, t >> 16);
  const std::u16string prefix = u"\\StringFileInfo\\" + quillora::FromUtf8(block) + u"\\";
  for (const char16_t* key : kKeys) {
    CheckValue(data, QueryVersionValue(data, prefix + key));
  }
}

void AsSection(const std::uint8_t* bytes, std::size_t n) {
  auto exact = std::unique_ptr<std::byte[]>(new std::byte[n]);
  if (n != 0) {
    std::memcpy(exact.get(), bytes, n);
  }
  ReadAsTheProgramDoes(std::span<const std::byte>(exact.get(), n));
}

void CheckAboutBoxReader(const std::u16string& path) {
  try {
    const quillora::TkAppInfo info(path);
    for (int key = -1; key <= quillora::TkAppInfo::kKeyCount; ++key) {
      info.GetInfo(key);
    }
  } catch (const quillora::Exception& e) {
    if (e.Message() != u"バージョン情報を取得できません") {
      Fail("the About box's reader refused with another message");
    }
  }
}

void AsFile(const std::uint8_t* bytes, std::size_t n) {
  static const int fd = memfd_create("fuzz_version", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, bytes, n, 0) != static_cast<ssize_t>(n)) {
    Fail("cannot write the file to read");
  }
  const std::u16string path = quillora::FromUtf8("/proc/self/fd/" + std::to_string(fd));
  const std::uint32_t size = quillora::GetVersionInfoSize(path);
  CheckAboutBoxReader(path);
  if (size == 0) {
    return;  // refused: no ELF file, no section, or an impossible one
  }
  if (size > 0x10000 || size > n) {
    Fail("a section size no resource can have, or larger than the file", size);
  }
  auto exact = std::unique_ptr<std::byte[]>(new std::byte[size]);
  if (!quillora::GetVersionInfo(path, size, exact.get())) {
    Fail("the size reported could not be read", size);
  }
  auto short_by_one = std::unique_ptr<std::byte[]>(new std::byte[size - 1]);
  if (quillora::GetVersionInfo(path, size - 1, short_by_one.get())) {
    Fail("a buffer one byte too small was accepted", size);
  }
  ReadAsTheProgramDoes(std::span<const std::byte>(exact.get(), size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  if (data[0] % 2 == 0) {
    AsSection(data + 1, size - 1);
  } else {
    AsFile(data + 1, size - 1);
  }
  return 0;
}
