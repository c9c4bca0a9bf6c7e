// What the AVX2 forms keep out of line: whether this processor runs them,
// and their byte constants. Nothing here is built for AVX2: it runs on every
// processor.

#include "core/simd/avx2.h"

#include <cstddef>
#include <cstdint>

#include "core/line_scan.h"

namespace tracestat {

#if TRACESTAT_AVX2_FORMS
LineScan bestLineScan() noexcept {
  static const bool haveAvx2 =
      __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  return haveAvx2 ? LineScan::avx2 : LineScan::portable;
}

namespace detail {

constinit const ByteConstants kByteConstants = [] {
  ByteConstants constants{};
  constants.points.fill('.');
  constants.zeros.fill('0');
  constants.above9.fill(118);
  // Little-endian lanes of the weights, low byte first.
  for (std::size_t i = 0; i < 32; i += 2) {
    constants.tens[i] = 10;
    constants.tens[i + 1] = 1;
  }
  for (std::size_t i = 0; i < 32; i += 4) {
    constants.hundreds[i] = 100;
    constants.hundreds[i + 2] = 1;
    constants.tenThousands[i] = static_cast<char>(10000 & 0xFF);
    constants.tenThousands[i + 1] = static_cast<char>(10000 >> 8);
    constants.tenThousands[i + 2] = 1;
  }
  for (std::size_t i = 0; i < 32; i += 8) {
    constexpr std::uint32_t kHundredMillion = 100000000;
    for (std::size_t b = 0; b < 4; ++b) {
      constants.hundredMillions[i + b] = static_cast<char>((kHundredMillion >> (8 * b)) & 0xFF);
    }
  }
  return constants;
}();

}  // namespace detail
#else
LineScan bestLineScan() noexcept { return LineScan::portable; }
#endif

}  // namespace tracestat
