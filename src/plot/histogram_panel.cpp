#include "plot/histogram_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "plot/number_text.h"
#include "plot/panel.h"
#include "plot/percentiles.h"

namespace tracestat {
namespace {

// The zero bar's slot, left of the buckets' axis.
constexpr double kZeroSlot = 40;
constexpr double kZeroBar = 12;
constexpr double kHeadroom = 1.08;

// A bar from the frame's bottom to count, at most to its top; true when it
// was cut there.
bool drawBar(SvgWriter& svg, const Frame& frame, double x, double width, double count,
             const std::string& attributes) {
  const double y = frame.y(count);
  svg.rect(x, y, width, frame.bottom() - y, attributes);
  return count > frame.yHigh;
}

}  // namespace

HistogramView histogramView(const Histogram& histogram) {
  HistogramView view;
  const auto buckets = histogram.buckets();
  std::uint64_t counted = histogram.zeros();
  for (const std::uint64_t count : buckets) {
    counted += count;
  }
  if (buckets.empty()) {
    view.ticks = axisTicks(1.0, 4, AxisKind::measure, LastTick::reachesTop);
    return view;
  }
  // The bucket of the durations' kShownShare quantile, in rank: the first
  // whose count, with those before it, reaches that share.
  const auto rank = static_cast<std::uint64_t>(std::ceil(kShownShare * static_cast<double>(counted)));
  std::size_t shown = 0;
  for (std::uint64_t below = histogram.zeros(); shown + 1 < buckets.size(); ++shown) {
    below += buckets[shown];
    if (below >= rank) {
      break;
    }
  }
  std::size_t factor = 1;
  while ((shown + factor) / factor > kMostBars) {
    factor *= 2;
  }
  view.barWidth = histogram.width() * static_cast<double>(factor);
  // Buckets of durations near the largest double reach beyond it.
  const double shownEnd =
      std::min(view.barWidth * static_cast<double>(shown / factor + 1), std::numeric_limits<double>::max());
  view.ticks = axisTicks(shownEnd, 4, AxisKind::measure, LastTick::reachesTop);
  view.axisEnd = std::max(shownEnd, view.ticks.values.back());
  for (std::size_t bucket = 0; bucket < buckets.size(); ++bucket) {
    const std::size_t bar = bucket / factor;
    if (static_cast<double>(bar) * view.barWidth < view.axisEnd) {
      view.bars.resize(std::max(view.bars.size(), bar + 1));
      view.bars[bar] += buckets[bucket];
    } else {
      view.beyond += buckets[bucket];
    }
  }
  return view;
}

void markPercentiles(HistogramPanel& panel, const StayQuantiles& quantiles) {
  for (const Percentile& percentile : kPercentiles) {
    if (const std::optional<double> value = quantiles.quantile(percentile.share);
        percentile.marked && value && *value > 0) {
      panel.marks.push_back({*value, std::string(percentile.label), kPercentileDash});
    }
  }
}

void drawHistogramPanel(SvgWriter& svg, const HistogramPanel& panel) {
  const Histogram& histogram = *panel.histogram;
  const RecordLook& look = lookOf(panel.record);
  const std::string colour(look.colour);
  const HistogramView view = histogramView(histogram);
  std::uint64_t most = 0;
  for (const std::uint64_t count : view.bars) {
    most = std::max(most, count);
  }
  // The bars of positive durations set the count axis; the zero bar, often
  // far taller, is drawn on the same axis, cut at its top, its count written.
  Frame frame;
  frame.left = panel.left + kZeroSlot;
  frame.top = panel.top;
  frame.width = kHistogramWidth - kZeroSlot;
  frame.height = kHistogramHeight;
  frame.xHigh = view.axisEnd;
  AxisTicks yTicks;
  if (panel.logarithmic) {
    yTicks = logarithmicTicks(static_cast<double>(std::max<std::uint64_t>(most, 1)));
    frame.logY = true;
    // A bar of 1 rises a little above the bottom.
    frame.yLow = 0.5;
    frame.yHigh = yTicks.values.back() * 1.2;
  } else {
    yTicks = axisTicks(static_cast<double>(std::max<std::uint64_t>(most, 1)), 4, AxisKind::count,
                       LastTick::reachesTop);
    frame.yHigh = yTicks.values.back() * kHeadroom;
  }

  svg.text(panel.left, panel.top - 16,
           std::string(look.durationTitle) + ", " + std::string(infoOf(panel.record).words) + panel.titleNote,
           "font-size=\"14\" font-weight=\"bold\"");
  // The count axis stands at the zero bar's left; the durations' axis starts
  // after its slot.
  Frame countAxis = frame;
  countAxis.left = panel.left;
  countAxis.width = kHistogramWidth;
  drawYAxis(svg, countAxis, yTicks, "entities");
  drawXAxis(svg, countAxis, AxisTicks{}, "");
  drawXAxis(svg, frame, view.ticks, look.durationAxis);
  svg.text(panel.left + kZeroSlot / 2, frame.bottom() + 17, "=0",
           "text-anchor=\"middle\" font-size=\"11\" " + fill(kQuiet));

  // Each mark's label a line lower than the one before, so that marks close
  // together keep their labels apart.
  double labelTop = frame.top + 9;
  for (const HistogramMark& mark : panel.marks) {
    if (!(mark.value >= 0 && mark.value <= view.axisEnd)) {
      continue;
    }
    const double x = frame.x(mark.value);
    svg.line(x, frame.top, x, frame.bottom(), stroke(colour, mark.dash));
    svg.text(x + 3, labelTop, mark.label, "font-size=\"10\" " + fill(colour));
    labelTop += 10;
  }
  const std::string barLook = fill(colour, "stroke=\"#FFFFFF\" stroke-width=\"0.5\"");
  for (std::size_t bar = 0; bar < view.bars.size(); ++bar) {
    if (view.bars[bar] == 0) {
      continue;
    }
    const double x = frame.x(static_cast<double>(bar) * view.barWidth);
    const double right = frame.x(static_cast<double>(bar + 1) * view.barWidth);
    drawBar(svg, frame, x, right - x, static_cast<double>(view.bars[bar]), barLook);
  }
  if (histogram.zeros() > 0) {
    const double x = panel.left + (kZeroSlot - kZeroBar) / 2;
    const auto zeros = static_cast<double>(histogram.zeros());
    if (drawBar(svg, frame, x, kZeroBar, zeros, fill(kInk))) {
      // Cut: a white gap across the bar near its top.
      svg.line(x - 1, frame.top + 9, x + kZeroBar + 1, frame.top + 6,
               stroke("#FFFFFF", "stroke-width=\"2\""));
    }
    svg.text(x, std::max(frame.y(zeros), frame.top) - 3, groupedText(histogram.zeros()),
             "font-size=\"10\" " + fill(kInk));
  }
  if (view.beyond > 0) {
    svg.text(frame.right(), frame.top + 9, groupedText(view.beyond) + " longer \xE2\x86\x92",
             "text-anchor=\"end\" font-size=\"10\" " + fill(kInk));
  }

  // The figures beside the histogram.
  const double noteX = panel.left + kHistogramWidth + 10;
  double noteY = frame.top + 12;
  svg.text(noteX, noteY, panel.figure, fill(colour, "font-weight=\"bold\""));
  const auto note = [&](const std::string& words) {
    noteY += 15;
    svg.text(noteX, noteY, words, "font-size=\"11\"");
  };
  const bool queue = isQueue(panel.record);
  note(groupedText(histogram.total()) + (queue ? " left the queue" : " released"));
  if (histogram.zeros() > 0) {
    note(groupedText(histogram.zeros()) + (queue ? " of them at once," : " of them at 0,"));
    note("the dark bar at =0");
  }
  if (view.beyond > 0) {
    note(groupedText(view.beyond) + " longer than " + tickLabel(view.ticks, view.axisEnd) + ",");
    note("beyond the axis");
  }
  if (histogram.others() > 0) {
    note(groupedText(histogram.others()) + " below 0 or not finite,");
    note("not drawn");
  }
}

}  // namespace tracestat
