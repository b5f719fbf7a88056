// Declares the entry of each copy of the engine that nkf32/variants/ builds: nkf_portable (no
// vector paths) and nkf_sse2 (SSE2 without AVX2). Codes are nkf::Code's values as ints; an
// input of -1 means "detect".
#pragma once

#include <cstddef>

#define NKF_DECLARE_VARIANT(ns)                                                                   \
  namespace ns {                                                                                  \
  std::size_t VariantConvert(int input, int output, const unsigned char* in, std::size_t in_size, \
                             unsigned char* out, std::size_t capacity);                           \
  int VariantDetect(const unsigned char* in, std::size_t in_size);                                \
  unsigned ActiveSimdPaths();                                                                     \
  }

#if defined(NKF_VARIANT_BUILD)
NKF_DECLARE_VARIANT(nkf)  // the copy being compiled, whose namespace is spelled nkf there
#else
NKF_DECLARE_VARIANT(nkf_portable)
NKF_DECLARE_VARIANT(nkf_sse2)
#endif
