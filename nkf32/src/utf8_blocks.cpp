#include "utf8_blocks.h"

#include <cstdint>
#include <cstring>

#include "simd.h"
#if defined(NKF_SSE2)
#include <immintrin.h>
#endif

#include "tables.h"

namespace nkf {
namespace {

// The bytes that lead a two-byte code lie in two ranges: in Shift_JIS 0x81-0x9F and 0xE0-0xFC,
// in EUC-JP 0xA1-0xFE and 0x8E (before a half-width katakana). EUC-JP's 0x8F, which leads three
// bytes, is a single byte without a character here and ends the block.
struct SjisCode {
  [[maybe_unused]] static constexpr auto kUnit = tables::SjisUnit;
  [[maybe_unused]] static constexpr unsigned char kLeads[2][2] = {{0x81, 0x9F}, {0xE0, 0xFC}};
};
struct EucCode {
  [[maybe_unused]] static constexpr auto kUnit = tables::EucUnit;
  [[maybe_unused]] static constexpr unsigned char kLeads[2][2] = {{0xA1, 0xFE}, {0x8E, 0x8E}};
};

#if defined(NKF_SSE2)
// A unit's value (Code::kUnit) by its first two bytes, read as one 16-bit number with the
// first byte high, so that a unit waits for one load after its bytes. 256 KB per code, built
// at the first block that needs it.
template <class Code>
class PairUnits {
 public:
  static const std::uint32_t* Table() {
    static const PairUnits units;
    return units.values_;
  }

 private:
  PairUnits() {
    for (unsigned first = 0; first < 256; ++first) {
      for (unsigned second = 0; second < 256; ++second) {
        values_[first << 8 | second] = Code::kUnit(first, second);
      }
    }
  }

  std::uint32_t values_[1 << 16];
};

// Character by character, every switch between a run of two-byte characters and an ASCII word
// is a branch the processor cannot foretell, and in text that mixes them those cost more than
// the conversion. Here a block's characters are found from bit masks first, and each is then
// converted by the same steps whatever its kind, with no branch on it: its table value stored,
// then the 16 input bytes from it stored after its output. An ASCII run's value has a length
// of 0, so the run itself is what stays; a two-byte or half-width character's own bytes are
// overwritten by the next character's output.
//
// high: the bytes above 0x7F; lead: the bytes that lead a two-byte code where they start a
// character. pair_units: the code's PairUnits table. Inlined into each of the functions below,
// built for their instruction sets.
[[gnu::always_inline]] inline unsigned char* ConvertBlock(const unsigned char*& p, unsigned char* o,
                                                          std::uint64_t high, std::uint64_t lead,
                                                          const std::uint32_t* pair_units) {
  // Characters start at byte 0 and after every byte that is no lead byte. In a run of lead
  // bytes they alternate, lead and trail, from the run's first byte: the trails are the run's
  // bytes (and the byte after it) at the odd distances from its start. Adding a run's first bit
  // clears the whole run, which picks out the runs that start at an even position.
  constexpr std::uint64_t kEven = 0x5555555555555555ull;
  constexpr std::uint64_t kOdd = ~kEven;
  const std::uint64_t run_starts = lead & ~(lead << 1);
  const std::uint64_t even_runs = lead & ~(lead + (run_starts & kEven));
  const std::uint64_t odd_runs = lead & ~even_runs;
  const std::uint64_t trails =
      ((even_runs | even_runs << 1) & kOdd) | ((odd_runs | odd_runs << 1) & kEven);
  // Characters that start in bytes 0-62 are taken; byte 63 is read only as a trail.
  constexpr std::uint64_t kBody = ~0ull >> 1;
  const std::uint64_t starts = ~trails & kBody;
  const std::uint64_t ascii = ~high & kBody;
  const std::uint64_t ascii_starts = starts & ascii;
  const std::uint64_t ascii_runs = ascii_starts & ~(ascii_starts << 1);
  // With fewer than two ASCII runs (a line end in Japanese text) the two-byte loop is faster.
  if ((ascii_runs & (ascii_runs - 1)) == 0) {
    return nullptr;
  }
  // Each character above 0x7F is a unit, and each ASCII run is one.
  std::uint64_t units = (starts & high) | ascii_runs;
  // The block ends before byte 63 where a character starts there, and before the first ASCII
  // run longer than the 16 bytes one store copies, which the caller's ASCII loop takes.
  unsigned stop = 64 - static_cast<unsigned>(~trails >> 63);
  const std::uint64_t run2 = ascii & ascii >> 1;
  const std::uint64_t run4 = run2 & run2 >> 2;
  const std::uint64_t run8 = run4 & run4 >> 4;
  const std::uint64_t long_runs = units & (run8 & run8 >> 8) & ascii >> 16;
  if (long_runs != 0) {
    stop = static_cast<unsigned>(__builtin_ctzll(long_runs));
    units &= (long_runs & (0 - long_runs)) - 1;
  }
  // An ASCII run ends at the next byte above 0x7F, or at byte 63.
  const std::uint64_t run_ends = high | ~kBody;
  const unsigned char* const from = p;
  while (units != 0) {
    const unsigned i = static_cast<unsigned>(__builtin_ctzll(units));
    const unsigned char* const c = from + i;
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
    const std::uint32_t v = pair_units[std::size_t{c[0]} << 8 | c[1]];
    if (v == 0) [[unlikely]] {
      stop = i;  // no character: the caller's to convert
      break;
    }
    std::memcpy(o, &v, 4);
    const unsigned length = v >> 24;  // 0 for ASCII
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + length), next);
    o += length + static_cast<unsigned>(__builtin_ctzll(run_ends >> i));
    units &= units - 1;
  }
  p = from + stop;
  return o;
}

// The bytes from..to, found by their unsigned distance from from.
inline __m128i InRange(__m128i x, unsigned char from, unsigned char to) {
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(from)));
  return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(to - from))), d);
}

// The masks of 64 bytes at p: high, the bytes above 0x7F; lead, the bytes in Code's lead ranges.
template <class Code>
struct Sse2Masks {
  static void Of(const unsigned char* p, std::uint64_t& high, std::uint64_t& lead) {
    high = 0;
    lead = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const __m128i leads = _mm_or_si128(InRange(x, Code::kLeads[0][0], Code::kLeads[0][1]),
                                         InRange(x, Code::kLeads[1][0], Code::kLeads[1][1]));
      high |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(x))} << 16 * k;
      lead |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(leads))} << 16 * k;
    }
  }
};

// Block after block while each ends at its full length and the next may start; null where the
// first block at p is not for this loop (see ConvertBlock).
template <class Code, class Masks>
[[gnu::always_inline]] inline unsigned char* ConvertBlocks(const unsigned char*& p,
                                                           const unsigned char* last,
                                                           unsigned char* o) {
  const std::uint32_t* const pair_units = PairUnits<Code>::Table();
  unsigned char* done = nullptr;
  for (;;) {
    std::uint64_t high;
    std::uint64_t lead;
    Masks::Of(p, high, lead);
    const unsigned char* const from = p;
    unsigned char* const next = ConvertBlock(p, o, high, lead, pair_units);
    if (next == nullptr) {
      return done;
    }
    o = done = next;
    if (p - from < kUtf8BlockInput - 1 || p > last) {
      return o;
    }
  }
}

template <class Code>
unsigned char* BlocksSse2(const unsigned char*& p, const unsigned char* last, unsigned char* o) {
  return ConvertBlocks<Code, Sse2Masks<Code>>(p, last, o);
}

#if defined(NKF_AVX2)
// The same with 32-byte vectors, and with the bit instructions (tzcnt, shrx, blsr) that
// processors with AVX2 have, which shorten the loop over the units by a quarter.
__attribute__((target("avx2"))) inline __m256i InRange(__m256i x, unsigned char from,
                                                       unsigned char to) {
  const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(from)));
  return _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(static_cast<char>(to - from))), d);
}

template <class Code>
struct Avx2Masks {
  __attribute__((target("avx2"))) static void Of(const unsigned char* p, std::uint64_t& high,
                                                 std::uint64_t& lead) {
    high = 0;
    lead = 0;
    for (int k = 0; k < 2; ++k) {
      const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
      const __m256i leads = _mm256_or_si256(InRange(x, Code::kLeads[0][0], Code::kLeads[0][1]),
                                            InRange(x, Code::kLeads[1][0], Code::kLeads[1][1]));
      high |= std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(x))} << 32 * k;
      lead |= std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(leads))} << 32 * k;
    }
  }
};

template <class Code>
__attribute__((target("avx2,bmi,bmi2"))) unsigned char* BlocksAvx2(const unsigned char*& p,
                                                                   const unsigned char* last,
                                                                   unsigned char* o) {
  return ConvertBlocks<Code, Avx2Masks<Code>>(p, last, o);
}

using BlocksFn = unsigned char* (*)(const unsigned char*&, const unsigned char*, unsigned char*);

template <class Code>
BlocksFn Choose() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2")) {
    return BlocksAvx2<Code>;
  }
  return BlocksSse2<Code>;
}
#endif
#endif

// The widest path built, and where AVX2 is built, the one this processor has.
template <class Code>
unsigned char* Blocks(const unsigned char*& p, const unsigned char* last, unsigned char* o) {
#if defined(NKF_AVX2)
  static const BlocksFn blocks = Choose<Code>();
  return blocks(p, last, o);
#elif defined(NKF_SSE2)
  return BlocksSse2<Code>(p, last, o);
#else
  (void)p;
  (void)last;
  (void)o;
  return nullptr;
#endif
}

}  // namespace

unsigned char* SjisToUtf8Blocks(const unsigned char*& p, const unsigned char* last,
                                unsigned char* o) {
  return Blocks<SjisCode>(p, last, o);
}

unsigned char* EucToUtf8Blocks(const unsigned char*& p, const unsigned char* last,
                               unsigned char* o) {
  return Blocks<EucCode>(p, last, o);
}

}  // namespace nkf
