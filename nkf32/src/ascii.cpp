/*
 * Copies leading runs of plain JIS bytes in 64-byte blocks with AVX2 when the processor has it,
 * and reports which vector paths are active. CopyJisAsciiBlocks chooses its copier once and
 * returns how many bytes it copied, a multiple of 64; the caller converts the rest.
 */
#include "ascii.h"

#include "simd.h"
#if defined(NKF_AVX2)
#include <immintrin.h>
#endif

namespace nkf {
namespace {

#if defined(NKF_AVX2)
__attribute__((target("avx2"))) std::size_t CopyAvx2(const unsigned char* p, std::size_t n,
                                                     unsigned char* o) {
  const __m256i from = _mm256_set1_epi8(0x0E);
  // dx is the byte minus 0x0E, wrapping, so min(dx, 13) equals dx only for bytes 0x0E through
  // 0x1B: 0x1B gives 13 and stops the copy, 0x1C gives 14 and passes.
  const __m256i span = _mm256_set1_epi8(0x1B - 0x0E);
  std::size_t i = 0;
  while (n - i >= 64) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    const __m256i dx = _mm256_sub_epi8(x, from);
    const __m256i dy = _mm256_sub_epi8(y, from);
    // OR-ing x and y carries any byte's top bit into the mask, so a byte at 0x80 or above also
    // stops.
    const __m256i stop = _mm256_or_si256(
        _mm256_or_si256(x, y), _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(dx, span), dx),
                                               _mm256_cmpeq_epi8(_mm256_min_epu8(dy, span), dy)));
    // A block holding any stop byte is left wholly uncopied for the caller.
    if (_mm256_movemask_epi8(stop) != 0) {
      break;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i + 32), y);
    i += 64;
  }
  return i;
}
#endif

// Copying nothing hands the whole input to the caller's loop.
std::size_t CopyNothing(const unsigned char*, std::size_t, unsigned char*) {
  return 0;
}

using Copy = std::size_t (*)(const unsigned char*, std::size_t, unsigned char*);

Copy Choose() {
#if defined(NKF_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    return CopyAvx2;
  }
#endif
  return CopyNothing;
}

}  // namespace

unsigned ActiveSimdPaths() {
  unsigned paths = kSimdNone;
#if defined(NKF_SSE2)
  paths |= kSimdSse2;
#endif
#if defined(NKF_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) {
    paths |= kSimdAvx2;
  }
#endif
  return paths;
}

std::size_t CopyJisAsciiBlocks(const unsigned char* p, std::size_t n, unsigned char* o) {
  // The static runs the processor check only on the first call.
  static const Copy copy = Choose();
  return copy(p, n, o);
}

}  // namespace nkf
