#include "app/UnitFormAboutBox.h"

#include "app/Tkappinfo.h"
#include "platform/PathSyntax.h"
#include "platform/Process.h"
#include "platform/Shell.h"

namespace quillora {
namespace {

constexpr char16_t kVersionPrefix[] = u"バージョン ";
constexpr char16_t kCopyrightPrefix[] = u"(C) ";

}  // namespace

std::u16string HelpPagesUrlFor(std::u16string_view exePath) {
  const PathSyntax& syntax = PathSyntax::Native();
  const std::u16string folder = syntax.DirectoryPart(exePath);
  return FileUrl(syntax.Combine(syntax.Combine(folder, u"help"), u"index.html"));
}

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
  TAboutBoxTexts texts = From(title, TkAppInfo(executable));
  texts.Url = HelpPagesUrlFor(executable);
  return texts;
}

TAboutBoxTexts TAboutBoxTexts::OfRunningProgram(std::u16string_view title) {
  TAboutBoxTexts texts = From(title, TkAppInfo());
  texts.Url = HelpPagesUrlFor(ExecutablePath());
  return texts;
}

}  // namespace quillora
