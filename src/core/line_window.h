#pragma once

// The window scan, which finds the line ends and commas in the bytes at a
// line's start: its portable form, which ends by including the AVX2 form.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/line_scan.h"
#include "core/line_text.h"
#include "core/read_loop.h"

namespace tracestat::detail {

// The scan of a window for readLines: the masks of its bytes, and the loop
// built on them. The portable form, which every scan without a form of its
// own takes; the AVX2 form is in simd/line_window.h.
template <LineScan>
struct LineWindow {
  static constexpr LineScan kScan = LineScan::portable;

  // The masks of the first count bytes at p.
  static WindowMasks scanBytes(const char* p, std::size_t count) noexcept {
    WindowMasks masks{0, 0};
    for (std::size_t i = 0; i < count; ++i) {
      masks.ends |= std::uint64_t{p[i] == '\n' || p[i] == '\0'} << i;
      masks.commas |= std::uint64_t{p[i] == ','} << i;
    }
    return masks;
  }

  // The place of the lowest set bit; 64 for none.
  static std::size_t lowestBit(std::uint64_t mask) noexcept {
    return static_cast<std::size_t>(std::countr_zero(mask));
  }

  static WindowMasks scan(const char* p) noexcept { return scanBytes(p, kLineWindow); }
  static WindowMasks scanHalf(const char* p) noexcept { return scanBytes(p, kHalfWindow); }

  // ReadLoop::windowLines in a function of its own for each scan, called
  // once for a run of usual lines: apart from the general road's code, its
  // values stay in registers and the line it hands out is never stored.
  template <typename Sink>
  [[gnu::noinline]] static const char* readRun(const char* p, Sink& sink) {
    return ReadLoop::windowLines<LineWindow>(p, sink);
  }

  // The loop of readLines with this scan.
  template <typename Sink>
  [[gnu::always_inline]] static ReadStatus readAll(int fd, Sink& sink) {
    return ReadLoop::all<LineWindow>(fd, sink);
  }
};

}  // namespace tracestat::detail

#include "core/simd/line_window.h"
