// A panel of a count over time: its frame and axes, the channels it may
// not exceed, the lines asked for, the figures beside it; and the curves
// drawn in it, step by step or by time bins.

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plot/axis_ticks.h"
#include "plot/panel.h"
#include "plot/series.h"
#include "plot/svg_writer.h"

namespace tracestat {

inline constexpr double kCountLeft = 72;    // room for the count axis' ticks and label
inline constexpr double kCountWidth = 712;  // leaves 176 on the right for the figures
inline constexpr double kCountHeight = 104;
inline constexpr double kCountPitch = 156;  // from one panel's top to the next one's

// The stretch of time the count panels show, and the ticks of its axis,
// the last at its end.
struct TimeAxis {
  double from = 0.0;
  double to = 1.0;
  AxisTicks ticks;
};
// A stretch that ends where it starts is given a length of 1, to show.
TimeAxis timeAxis(double from, double to);

// What a count panel shows around its curve.
struct CountPanel {
  int record = 0;
  double top = 0.0;  // the plot area's
  const TimeAxis* time = nullptr;
  bool timeLabel = false;            // the time axis' words, under the last panel
  double scaleTop = 1.0;             // the count axis reaches this at least
  std::optional<double> mean;        // a dashed line at the run's mean
  std::string figuresHeading;        // above the figures, when they are not the picture's own
  std::vector<std::string> figures;  // beside the curve, the first at the mean's height
  int figureSize = kPageFontSize;    // their font's, in pixels
  std::vector<std::string> notes;    // on the title's line, at the right
  std::vector<double> references;    // lines asked for, each labelled with its value
  std::optional<double> warmup;      // a vertical line at the end of the warm-up
  bool shadeWarmup = false;          // and the stretch before it shaded
};

// Draws the panel up to its curve: its title, axes, the shaded warm-up, the
// references and the channel count. Returns the frame the curve is drawn in: its top is
// the top tick and a twelfth more, and a value above it is drawn clipped.
Frame beginCountPanel(SvgWriter& svg, const CountPanel& panel);
// Draws what goes over the curve: the run's mean, the warm-up's line, the
// figures and the notes.
void endCountPanel(SvgWriter& svg, const CountPanel& panel, const Frame& frame);

// A count step by step from the first step's time to end, each change as a
// step to its value; a value held for no time is not drawn (an entity that
// came and left at once, one that took another's place). Values above the
// frame are drawn clipped, each stretch of them marked at the top. Returns
// the highest such value, or nothing when none was clipped.
std::optional<double> drawSteps(SvgWriter& svg, const Frame& frame, std::span<const Step> steps, double end,
                                std::string_view colour);

// A binned count: the least and the most it was in each bin as a light
// outline, so that no peak is lost; the levels below which it stayed for
// 10 % and 90 % of each bin's time as a band, where it spent most of that
// time; its time-weighted mean as a line; and the running mean from the
// start, which settles where the run has left its start-up stretch. A bin
// whose most is above the frame is marked at the top. Returns the highest
// such most, or nothing when none was clipped.
std::optional<double> drawBins(SvgWriter& svg, const Frame& frame, std::span<const SeriesBin> bins,
                               std::string_view colour);

// The running mean's stroke, which no bin mean and no run mean has.
std::string runningMeanStroke();
// A reference line's.
std::string referenceStroke();
// The mark at the top of a frame above a value drawn clipped.
void markClipped(SvgWriter& svg, const Frame& frame, double x, std::string_view colour);
// The note that goes with the marks.
std::string clippedNote(double most);

}  // namespace tracestat
