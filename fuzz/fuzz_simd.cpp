// Fuzzes the engine's vector paths against its portable loops: the same input converted by the
// engine as built (SSE2, and AVX2 where the processor has it), by a copy with SSE2 alone and by
// a copy without either must give the same bytes and the same length, into buffers of the same
// capacity, and detection must choose the same code. The input's first byte picks the codes and
// the capacity (the whole output, or a part of the length it needs, so that the vector paths
// meet the end of the room as well as the end of the input); the rest is the text. Every buffer
// is sized exactly, so the address sanitizer sees a write past the room a path was given.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "convert.h"
#include "variant.h"

namespace {

constexpr int kInputs[] = {-1, static_cast<int>(nkf::Code::kShiftJis),
                           static_cast<int>(nkf::Code::kJis), static_cast<int>(nkf::Code::kEucJp),
                           static_cast<int>(nkf::Code::kUtf8)};
constexpr int kOutputs[] = {static_cast<int>(nkf::Code::kShiftJis),
                            static_cast<int>(nkf::Code::kJis), static_cast<int>(nkf::Code::kEucJp),
                            static_cast<int>(nkf::Code::kUtf8)};
constexpr std::size_t kCodePairs = std::size(kInputs) * std::size(kOutputs);
constexpr std::size_t kCapacitySteps = 12;

std::size_t ConvertShipped(int input, int output, const unsigned char* in, std::size_t n,
                           unsigned char* out, std::size_t capacity) {
  nkf::Options options;
  if (input >= 0) {
    options.input = static_cast<nkf::Code>(input);
  }
  options.output = static_cast<nkf::Code>(output);
  return nkf::Convert(options, in, n, out, capacity);
}

using ConvertFn = std::size_t (*)(int, int, const unsigned char*, std::size_t, unsigned char*,
                                  std::size_t);

struct Result {
  std::unique_ptr<unsigned char[]> bytes;
  std::size_t length;
};

Result Run(ConvertFn convert, int input, int output, const unsigned char* in, std::size_t n,
           std::size_t capacity) {
  Result r{std::make_unique<unsigned char[]>(capacity), 0};
  r.length = convert(input, output, in, n, r.bytes.get(), capacity);
  return r;
}

[[noreturn]] void Fail(const char* what, int input, int output, std::size_t capacity) {
  std::fprintf(stderr, "fuzz_simd: %s (input %d, output %d, capacity %zu)\n", what, input, output,
               capacity);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t pair = data[0] % kCodePairs;
  const std::size_t step = data[0] / kCodePairs % (kCapacitySteps + 1);
  const int input = kInputs[pair / std::size(kOutputs)];
  const int output = kOutputs[pair % std::size(kOutputs)];
  const std::size_t n = size - 1;
  auto text = std::make_unique<unsigned char[]>(n);
  if (n != 0) {
    std::memcpy(text.get(), data + 1, n);
  }

  const Result whole =
      Run(nkf_portable::VariantConvert, input, output, text.get(), n, nkf::MaxOutput(n));
  // Step 0: the room for any output; else that part of the length needed.
  const std::size_t capacity = step == 0 ? nkf::MaxOutput(n) : whole.length * step / kCapacitySteps;
  const Result reference =
      Run(nkf_portable::VariantConvert, input, output, text.get(), n, capacity);
  const ConvertFn fast[] = {ConvertShipped, nkf_sse2::VariantConvert};
  for (const ConvertFn convert : fast) {
    const Result r = Run(convert, input, output, text.get(), n, capacity);
    if (r.length != whole.length || r.length != reference.length) {
      Fail("the vector path gave another length", input, output, capacity);
    }
    if (std::memcmp(r.bytes.get(), reference.bytes.get(), std::min(capacity, r.length)) != 0) {
      Fail("the vector path gave other bytes", input, output, capacity);
    }
  }
  const int detected = nkf_portable::VariantDetect(text.get(), n);
  if (static_cast<int>(nkf::DetectCode(text.get(), n)) != detected ||
      nkf_sse2::VariantDetect(text.get(), n) != detected) {
    Fail("the vector path detected another code", input, output, capacity);
  }
  return 0;
}
