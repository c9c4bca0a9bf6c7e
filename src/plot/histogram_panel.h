// A panel of a histogram of durations: the buckets up to where nearly all
// of them end, the durations of exactly 0 apart, the marks of the figures
// among them, and the counts beside them.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/stay_quantiles.h"
#include "plot/axis_ticks.h"
#include "plot/histogram.h"
#include "plot/svg_writer.h"

namespace tracestat {

inline constexpr double kHistogramWidth = 260;  // the zero bar's slot and the buckets'
inline constexpr double kHistogramHeight = 130;
inline constexpr double kHistogramPitchX = 470;
inline constexpr double kHistogramPitchY = 200;

// How much of the durations the axis reaches: the rest is counted at its
// end. A few long ones would squeeze the rest into a corner.
inline constexpr double kShownShare = 0.995;
// Bars to the axis' end at most: narrower ones would be slivers.
inline constexpr std::size_t kMostBars = 64;

// What a panel draws of a histogram: its buckets merged in pairs until at
// most kMostBars reach the bucket that holds the kShownShare quantile of
// the durations (those of 0 among them); the axis from 0 to its top tick at
// or beyond that bucket's end; the bars from 0 that start before it; and
// what lies beyond.
struct HistogramView {
  double barWidth = 0.0;  // 0 while no duration is positive
  std::vector<std::uint64_t> bars;
  AxisTicks ticks;
  double axisEnd = 1.0;
  std::uint64_t beyond = 0;  // in bars that start at axisEnd or after
};
HistogramView histogramView(const Histogram& histogram);

// A vertical mark at value among the durations (the run's mean; a
// percentile), labelled at its top; dash its stroke's dashes, if any.
struct HistogramMark {
  double value = 0.0;
  std::string label;
  std::string_view dash;
};

struct HistogramPanel {
  int record = 0;
  double left = 0.0;
  double top = 0.0;  // the plot area's
  const Histogram* histogram = nullptr;
  bool logarithmic = false;  // the count axis by powers of ten
  std::string titleNote;     // after the title, when the durations are not the picture's own stretch
  std::vector<HistogramMark> marks;
  std::string figure;  // beside the panel, in the record's colour, the notes of counts under it
};

// Adds to panel the marks of the percentiles kPercentiles marks, from
// quantiles, the sketch of the same durations; those of 0 stand at the zero
// bar and are not marked.
void markPercentiles(HistogramPanel& panel, const StayQuantiles& quantiles);

void drawHistogramPanel(SvgWriter& svg, const HistogramPanel& panel);

}  // namespace tracestat
