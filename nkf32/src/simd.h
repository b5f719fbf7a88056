// Which vector paths the engine is built with. A build can leave them out (NKF_PORTABLE: none,
// NKF_NO_AVX2: SSE2 alone), so that the portable loops, which a processor without SSE2 or a
// port to another architecture runs, are tested on this one too. The shipped component keeps
// every path and chooses AVX2 at run time where the processor has it.
#pragma once

#if defined(__SSE2__) && !defined(NKF_PORTABLE)
#define NKF_SSE2 1
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(NKF_PORTABLE) && \
    !defined(NKF_NO_AVX2)
#define NKF_AVX2 1
#endif

namespace nkf {

// The vector paths this copy of the engine runs on this processor, for tests and benchmarks.
enum SimdPath : unsigned { kSimdNone = 0, kSimdSse2 = 1, kSimdAvx2 = 2 };
unsigned ActiveSimdPaths();

}  // namespace nkf
