#include "app/UnitFormAboutBox.h"

#include "app/Tkappinfo.h"

namespace quillora {
namespace {

constexpr char16_t kVersionPrefix[] = u"バージョン ";
constexpr char16_t kCopyrightPrefix[] = u"(C) ";

}  // namespace

TAboutBoxTexts TAboutBoxTexts::From(std::u16string_view title, const TkAppInfo& info) {
  TAboutBoxTexts texts;
  // The title as it is, with no prefix; the resource's own product name is not used.
  texts.ProductName = title;
  // The file version's text, not the product version nor the numeric version.
  texts.Version = kVersionPrefix + info.GetInfo(TkAppInfo::kFileVersion);
  texts.Copyright = kCopyrightPrefix + info.GetInfo(TkAppInfo::kLegalCopyright);
  texts.Comments = info.GetInfo(TkAppInfo::kComments);
  return texts;
}

TAboutBoxTexts TAboutBoxTexts::OfExecutable(std::u16string_view title,
                                            const std::u16string& executable) {
  return From(title, TkAppInfo(executable));
}

TAboutBoxTexts TAboutBoxTexts::OfRunningProgram(std::u16string_view title) {
  return From(title, TkAppInfo());
}

}  // namespace quillora
