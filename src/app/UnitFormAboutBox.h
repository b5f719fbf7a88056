#pragma once

#include <string>
#include <string_view>

namespace quillora {

class TkAppInfo;

// The address of the help pages that are installed, as HTML, beside the executable at exePath:
// the file: address of help/index.html in its folder, for the user's browser.
std::u16string HelpPagesUrlFor(std::u16string_view exePath);

// What the About box shows: the program's title, its version, its legal notice and its
// description from the executable's version resource, and the address of the program's help
// pages, which a click on the link opens. A toolkit's box lays these out; nothing here draws.
struct TAboutBoxTexts {
  static constexpr char16_t kCaption[] = u"バージョン情報";

  std::u16string ProductName;
  std::u16string Version;
  std::u16string Copyright;
  std::u16string Comments;
  std::u16string Url;

  // The texts for a program titled `title` whose resource `info` has read; the link's address
  // is left empty.
  static TAboutBoxTexts From(std::u16string_view title, const TkAppInfo& info);
  // Reads the resource of the executable at `executable`, afresh, and links to the help pages
  // beside it. Throws the Exception of TkAppInfo when it has no usable resource.
  static TAboutBoxTexts OfExecutable(std::u16string_view title, const std::u16string& executable);
  // The same for the running program.
  static TAboutBoxTexts OfRunningProgram(std::u16string_view title);
};

}  // namespace quillora
