#pragma once

// Which instructions a reading uses: the one choice of processor every stage
// of the reading takes.

#include <type_traits>

namespace tracestat {

// Which instructions the reading of a line uses: AVX2 where the processor has
// it, or portable code. Every reading gives the same result with either.
enum class LineScan { portable, avx2 };

// The fastest scan this processor runs.
LineScan bestLineScan() noexcept;

// A scan as a type, so that a reading can be built for it.
template <LineScan kScan>
using ScanConstant = std::integral_constant<LineScan, kScan>;

}  // namespace tracestat
