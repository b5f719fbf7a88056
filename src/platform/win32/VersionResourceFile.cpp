#include <windows.h>

#include <string>

#include "platform/VersionResource.h"
#include "platform/win32/Win32Text.h"

namespace quillora {
namespace {

bool Usable(const std::u16string& path) {
  return !path.empty() && path.find(u'\0') == std::u16string::npos;
}

}  // namespace

std::uint32_t GetVersionInfoSize(const std::u16string& path) {
  if (!Usable(path))
    return 0;
  DWORD unused = 0;
  return ::GetFileVersionInfoSizeW(Wide(path), &unused);
}

bool GetVersionInfo(const std::u16string& path, std::uint32_t size, std::byte* data) {
  // The system copies what fits into a smaller buffer and calls that success; a resource that
  // does not fit whole is refused here instead.
  const std::uint32_t needed = GetVersionInfoSize(path);
  if (needed == 0 || size < needed)
    return false;
  return ::GetFileVersionInfoW(Wide(path), 0, size, data) != 0;
}

std::optional<VersionValue> QueryVersionValue(std::span<const std::byte> data,
                                              std::u16string_view path) {
  // The system's look-up trusts the lengths in the data; the program's own reading first makes
  // sure that the node is there and lies wholly inside it, and says whether it is text.
  const auto checked = ParseVersionValue(data, path);
  if (!checked)
    return std::nullopt;
  const std::u16string query = path.empty() ? std::u16string(u"\\") : std::u16string(path);
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), Wide(query), &value, &length))
    return std::nullopt;
  const auto* begin = static_cast<const std::byte*>(value);
  const std::byte* const end = data.data() + data.size();
  if (begin < data.data() || begin > end)
    return std::nullopt;
  // A text's length counts characters, anything else's bytes.
  std::size_t bytes = checked->text ? std::size_t{length} * 2 : std::size_t{length};
  bytes = std::min<std::size_t>(bytes, static_cast<std::size_t>(end - begin));
  return VersionValue{std::span<const std::byte>(begin, bytes), checked->text};
}

}  // namespace quillora
