// glibc's iconv as an independent oracle for the tests: it shares nothing with the engine.
#pragma once

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace test_support {

// glibc's conversion of all of in from one code to another, or nothing when it refuses some
// byte of it. A code iconv does not know is a test failure.
inline std::optional<std::string> Iconv(const char* from, const char* to, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv lacks " << from << " -> " << to;
    return std::nullopt;
  }
  std::string out(in.size() * 4 + 16, '\0');
  // iconv's prototype takes char** for the input although it only reads it.
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  const std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
  const std::size_t flushed = iconv(cd, nullptr, nullptr, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || flushed == static_cast<std::size_t>(-1) ||
      src_left != 0) {
    return std::nullopt;
  }
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace test_support
