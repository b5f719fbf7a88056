#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/Text.h"

namespace quillora {

// A fresh folder for one test, removed with everything in it afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // No mkdtemp here: random names are tried until one is new.
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 100);
      root_ = std::filesystem::temp_directory_path() / ("quillora-" + std::to_string(random()));
      if (std::filesystem::create_directory(root_))
        break;
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "quillora-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
#endif
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

#ifdef _WIN32
  // Names are UTF-8 here; Windows' narrow strings would be read in the system's code page.
  std::u16string Path(const std::string& name) const {
    const std::u8string text = Native(name).u8string();
    return FromUtf8(std::string(text.begin(), text.end()));
  }
  std::filesystem::path Native(const std::string& name) const {
    // "\" as the rules write it, so that paths compare as the program makes them.
    return (root_ / std::filesystem::path(std::u8string(name.begin(), name.end())))
        .make_preferred();
  }
#else
  // The UTF-16 path of name inside the folder.
  std::u16string Path(const std::string& name) const {
    return FromUtf8((root_ / name).string());
  }
  std::filesystem::path Native(const std::string& name) const {
    return root_ / name;
  }
#endif
  void WriteFile(const std::string& name, const std::string& bytes = "x") const {
    std::filesystem::create_directories(Native(name).parent_path());
    std::ofstream(Native(name), std::ios::binary) << bytes;
  }

  std::filesystem::path root_;
};

}  // namespace quillora
