// Fuzzes the help file's readers: the #SYSTEM entry's records, the contents file and the
// decoding of its HTML, each given bytes in a buffer of exactly their size. The input's first
// byte picks the reader; the rest is the entry. Checked beyond memory safety: no text read
// from the records is longer than the entry, and each contents entry's parent is an entry
// before it (or none), so the viewer's tree can be built in one pass.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "app/qt/HelpFileFormat.h"

namespace {

[[noreturn]] void Fail(const char* what, std::size_t detail = 0) {
  std::fprintf(stderr, "fuzz_help: %s (%zu)\n", what, detail);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t n = size - 1;
  auto exact = std::unique_ptr<char[]>(new char[n]);
  if (n != 0) {
    std::memcpy(exact.get(), data + 1, n);
  }
  const std::string_view bytes(exact.get(), n);
  switch (data[0] % 3) {
    case 0: {
      const quillora::THelpSystem system = quillora::ParseHelpSystem(bytes);
      for (const QString* text : {&system.ContentsFile, &system.DefaultTopic, &system.Title}) {
        if (static_cast<std::size_t>(text->size()) > n) {
          Fail("a record's text is longer than the entry", static_cast<std::size_t>(text->size()));
        }
      }
      break;
    }
    case 1: {
      const auto entries = quillora::ParseHelpContents(bytes);
      const auto text_size = static_cast<std::size_t>(quillora::DecodeHelpHtml(bytes).size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Parent < -1 || entries[i].Parent >= static_cast<int>(i)) {
          Fail("an entry's parent does not come before it", i);
        }
        if (static_cast<std::size_t>(entries[i].Name.size()) > text_size ||
            static_cast<std::size_t>(entries[i].Local.size()) > text_size) {
          Fail("an entry's text is longer than the file", i);
        }
      }
      break;
    }
    default:
      quillora::DecodeHelpHtml(bytes);
      break;
  }
  return 0;
}
