#pragma once

#include <string>
#include <string_view>

namespace quillora {

class TkAppInfo;

// What the About box shows: the program's title, its version, its legal notice and its
// description from the executable's version resource, and the project's web page, which a
// click on the link opens. A toolkit's box lays these out; nothing here draws.
struct TAboutBoxTexts {
  static constexpr char16_t kCaption[] = u"バージョン情報";
  static constexpr char16_t kProjectPage[] = u"https://quillora.example.org/";

  std::u16string ProductName;
  std::u16string Version;
  std::u16string Copyright;
  std::u16string Comments;
  std::u16string Url = kProjectPage;

  // The texts for a program titled `title` whose resource `info` has read.
  static TAboutBoxTexts From(std::u16string_view title, const TkAppInfo& info);
  // Reads the resource of the executable at `executable`, afresh. Throws the Exception of
  // TkAppInfo when it has no usable resource.
  static TAboutBoxTexts OfExecutable(std::u16string_view title, const std::u16string& executable);
  // The same for the running program.
  static TAboutBoxTexts OfRunningProgram(std::u16string_view title);
};

}  // namespace quillora
