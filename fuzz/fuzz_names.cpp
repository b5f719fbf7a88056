// Fuzzes how a Linux name in any bytes travels as text. Checked:
//   - every name without a zero byte comes back as the same bytes (FromNameBytes, then
//     ToNameBytes), and a name with one is refused;
//   - the input read as UTF-16 text: when it stands for bytes, those bytes give that very text
//     back (no two texts for one name), and escapes of bytes that read as UTF-8 are refused;
//   - the display form of either has no escapes left and is never empty for a non-empty name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/DisplayName.h"
#include "platform/Text.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_names: %s\n", what);
  std::abort();
}

void CheckDisplay(const std::u16string& text) {
  const std::u16string shown = quillora::DisplayText(text);
  for (const char16_t c : shown) {
    if (quillora::IsByteEscape(c))
      Fail("an escape is shown");
  }
  if (!text.empty() && shown.empty())
    Fail("a name is shown blank");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = quillora::FromNameBytes(bytes);
  std::string back;
  const bool usable = quillora::ToNameBytes(text, back);
  if (usable != (bytes.find('\0') == std::string_view::npos))
    Fail("a name without a zero is refused, or one with a zero is taken");
  if (usable && back != bytes)
    Fail("a name does not come back as its bytes");
  CheckDisplay(text);

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  std::string named;
  if (quillora::ToNameBytes(units, named)) {
    if (quillora::FromNameBytes(named) != units)
      Fail("a second text for a name's bytes is taken");
    CheckDisplay(units);
  }
  return 0;
}
