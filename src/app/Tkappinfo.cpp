/*
 * Reads an executable's version resource once, at construction, keeping its bytes and its first
 * translation; GetInfo then looks up one of the fixed string keys under that translation.
 * Construction throws Exception when the resource has no size, cannot be read or has no
 * translation.
 */
#include "app/Tkappinfo.h"

#include <array>
#include <cstdio>

#include "platform/Exception.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/VersionResource.h"

namespace quillora {
namespace {

// Indexed by GetInfo's index, so this order must match TkAppInfo's key numbers.
constexpr std::array<const char16_t*, TkAppInfo::kKeyCount> kKeys = {
    u"Comments",     u"CompanyName",    u"FileDescription", u"FileVersion",
    u"InternalName", u"LegalCopyright", u"LegalTradeMarks", u"OriginalFilename",
    u"PrivateBuild", u"ProductName",    u"ProductVersion",
};

constexpr char16_t kNoVersionInfo[] = u"バージョン情報を取得できません";

}  // namespace

TkAppInfo::TkAppInfo() : TkAppInfo(ExecutablePath()) {}

TkAppInfo::TkAppInfo(const std::u16string& path) {
  const std::uint32_t size = GetVersionInfoSize(path);
  if (size == 0)
    throw Exception(kNoVersionInfo);
  versionData_.resize(size);
  if (!GetVersionInfo(path, size, versionData_.data())) {
    versionData_.clear();
    throw Exception(kNoVersionInfo);
  }
  // Without a translation there is no string table to name, so the resource is as good as
  // absent; the first entry is the one the strings are looked up in.
  const auto translation = QueryVersionValue(versionData_, u"\\VarFileInfo\\Translation");
  if (!translation || translation->bytes.size() < 4)
    throw Exception(kNoVersionInfo);
  // Assembles the first four bytes little-endian: bytes 11 04 B0 04 give 0x04B00411, the language
  // in the low half.
  for (std::size_t i = 4; i-- > 0;) {
    translation_ = (translation_ << 8) | std::to_integer<std::uint32_t>(translation->bytes[i]);
  }
}

std::u16string TkAppInfo::GetInfo(int index) const {
  // An index out of range gives the same empty text as a missing value.
  if (index < 0 || index >= kKeyCount)
    return {};
  char block[9];
  // Language, then code page: 0x04B00411 gives "041104B0".
  std::snprintf(block, sizeof block, "%04X%04X", translation_ & 0xFFFFu, translation_ >> 16);
  const std::u16string path =
      u"\\StringFileInfo\\" + FromUtf8(block) + u"\\" + kKeys[static_cast<std::size_t>(index)];
  const auto value = QueryVersionValue(versionData_, path);
  return value ? VersionValueText(*value) : std::u16string();
}

}  // namespace quillora
