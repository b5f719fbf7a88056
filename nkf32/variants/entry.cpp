// The entry of a second copy of the engine built with fewer vector paths. Compiled with the
// engine's sources under another namespace name (-Dnkf=nkf_<variant>), so that one test or
// fuzz target can hold the shipped engine and its portable reference side by side; the entry
// takes plain types, because each copy's Options is a type of its own.
#include "convert.h"
#include "simd.h"
#include "variant.h"

namespace nkf {

std::size_t VariantConvert(int input, int output, const unsigned char* in, std::size_t in_size,
                           unsigned char* out, std::size_t capacity) {
  Options options;
  if (input >= 0) {
    options.input = static_cast<Code>(input);
  }
  options.output = static_cast<Code>(output);
  return Convert(options, in, in_size, out, capacity);
}

int VariantDetect(const unsigned char* in, std::size_t in_size) {
  return static_cast<int>(DetectCode(in, in_size));
}

}  // namespace nkf
