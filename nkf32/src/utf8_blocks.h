// Shift_JIS and EUC-JP to UTF-8 for text that mixes two-byte characters with short ASCII runs,
// 64 input bytes at a time, with the widest vectors the processor has.
#pragma once

#include <cstddef>

namespace nkf {

inline constexpr std::ptrdiff_t kUtf8BlockInput = 64;  // bytes one block converts at most
inline constexpr std::ptrdiff_t kUtf8BlockReads = 80;  // readable bytes a block needs at p

// Converts the characters that start in the 64 bytes at p to UTF-8 at o, and block after block
// while one ends at its full length and the next starts at or before last; advances p past
// them and returns the end of their output. A block stops early before a byte sequence without
// a character and before an ASCII run longer than 16 bytes, for the caller to take, so p may not
// move at all. Returns null, p unchanged, where the block at p holds fewer than two ASCII runs
// (the caller's two-byte loop converts those faster), and where no vector path is built.
//
// Needs kUtf8BlockReads readable bytes at every block's start (up to last), and room for 3 bytes
// per byte taken and 16 more at o. Writes up to 16 bytes past the end it returns, which the
// output of the 16 or more input bytes after the characters it took always covers: every
// Shift_JIS or EUC-JP byte gives at least one byte of UTF-8.
unsigned char* SjisToUtf8Blocks(const unsigned char*& p, const unsigned char* last,
                                unsigned char* o);
// The same from EUC-JP; the three-byte set (0x8F) ends a block like a byte sequence without a
// character.
unsigned char* EucToUtf8Blocks(const unsigned char*& p, const unsigned char* last,
                               unsigned char* o);

}  // namespace nkf
