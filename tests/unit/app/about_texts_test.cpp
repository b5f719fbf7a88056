// What the About box shows, read from version resources the version tests build.
#include <gtest/gtest.h>

#include <string>

#include "app/UnitFormAboutBox.h"
#include "platform/Exception.h"
#include "platform/Shell.h"
#include "platform/Text.h"

namespace quillora {
namespace {

std::u16string Fixture(const char* name) {
  return FromUtf8(std::string(VERSION_FIXTURES) + "/" + name);
}

#ifndef _WIN32  // the fixtures are ELF files; the Windows reader is tested on its own program
// The title as given, the file version (not the product version) after its prefix, a missing
// notice as the prefix alone, and the help pages installed beside the executable.
TEST(AboutBoxTexts, ComeFromTheTitleAndTheResource) {
  const TAboutBoxTexts texts =
      TAboutBoxTexts::OfExecutable(u"Quillora", Fixture("no_copyright.elf"));
  EXPECT_EQ(texts.ProductName, u"Quillora");
  EXPECT_EQ(texts.Version, u"バージョン 0.1.0.0");
  EXPECT_EQ(texts.Copyright, u"(C) ");
  EXPECT_FALSE(texts.Comments.empty());
  EXPECT_EQ(texts.Url, FileUrl(FromUtf8(std::string(VERSION_FIXTURES) + "/help/index.html")));
  EXPECT_EQ(TAboutBoxTexts::OfExecutable(u"", Fixture("no_copyright.elf")).ProductName, u"");
}
#endif

TEST(AboutBoxTexts, AnUnusableResourceIsTheReadersFailure) {
  for (const char* name : {"no_translation.elf", "absent"}) {
    try {
      TAboutBoxTexts::OfExecutable(u"Quillora", Fixture(name));
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), u"バージョン情報を取得できません") << name;
    }
  }
}

}  // namespace
}  // namespace quillora
