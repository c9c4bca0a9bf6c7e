/*
 * Turns counts over time into SVG in layers, so the order of calls is the order of painting:
 * beginCountPanel lays down the shading, axes and reference lines, drawSteps or drawBins puts a
 * curve on them, and endCountPanel adds the mean, the warm-up's line and the texts. The Frame that
 * beginCountPanel returns maps times and counts to picture coordinates, and the later calls need
 * that same one to line up. A TimeAxis has to be made first, since a CountPanel only points to it.
 */
#include "plot/count_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "plot/number_text.h"

namespace tracestat {
namespace {

// The headroom above the top tick, so that a curve at the top tick is not
// drawn on the frame's edge.
constexpr double kHeadroom = 1.08;

// A path along the bins at the height each one gives, flat over each bin.
template <typename Height>
void binSteps(SvgWriter& svg, const Frame& frame, std::span<const SeriesBin> bins, Height height) {
  // The first point moves and the later ones draw, so where one bin ends as the next starts, the
  // path joins their heights by a vertical line. Without bins no point is written.
  char command = 'M';
  for (const SeriesBin& bin : bins) {
    svg.pathPoint(command, frame.x(bin.start), frame.y(height(bin)));
    command = 'L';
    svg.pathPoint(command, frame.x(bin.end), frame.y(height(bin)));
  }
}

// The floor of 1 gives a run that never counted anything a real axis: a scaleTop of 0 still yields
// the ticks 0 and 1 rather than a range of no length.
AxisTicks countTicks(const CountPanel& panel) {
  return axisTicks(std::max(panel.scaleTop, 1.0), 4, AxisKind::count, LastTick::reachesTop);
}

}  // namespace

TimeAxis timeAxis(double from, double to) {
  TimeAxis axis;
  axis.from = from;
  // A stretch from 5 to 5 becomes 5 to 6, which keeps the frame's width in time above zero.
  axis.to = to > from ? to : from + 1.0;
  axis.ticks = axisTicksOver(axis.from, axis.to, 8, AxisKind::measure, LastTick::isTop);
  return axis;
}

// panel.time must not be null, as it is read here without a check.
Frame beginCountPanel(SvgWriter& svg, const CountPanel& panel) {
  const RecordLook& look = lookOf(panel.record);
  const AxisTicks yTicks = countTicks(panel);
  Frame frame;
  frame.left = kCountLeft;
  frame.top = panel.top;
  frame.width = kCountWidth;
  frame.height = kCountHeight;
  frame.xLow = panel.time->from;
  frame.xHigh = panel.time->to;
  // A top tick of 5 gives 5.4. The curves compare their values with this limit, not with the tick,
  // so a count of 5 is drawn whole and a count of 6 is marked as clipped.
  frame.yHigh = yTicks.values.back() * kHeadroom;

  svg.text(frame.left, frame.top - 10,
           std::string(look.title) + " (" + std::string(infoOf(panel.record).pointName) + ")",
           "font-size=\"14\" font-weight=\"bold\"");
  if (panel.warmup && panel.shadeWarmup && *panel.warmup > frame.xLow) {
    const double x = frame.x(*panel.warmup);
    svg.rect(frame.left, frame.top, x - frame.left, frame.height, "fill=\"#000000\" fill-opacity=\"0.08\"");
  }
  drawAxes(svg, frame, panel.time->ticks, yTicks,
           panel.timeLabel ? "simulation time (in the trace's time units)" : "", look.countAxis);
  // Behind the curve, as a target is read against it.
  for (const double reference : panel.references) {
    const double y = frame.y(reference);
    svg.line(frame.left, y, frame.right(), y, referenceStroke());
    svg.text(frame.left + 4, y - 4, "reference " + plainText(reference), "font-size=\"11\" " + fill(kInk));
  }
  const int channels = infoOf(panel.record).channels;
  if (channels > 0) {
    const double y = frame.y(channels);
    svg.line(frame.left, y, frame.right(), y, stroke(kInk, kChannelDash));
    svg.text(frame.right() - 4, y - 4, std::to_string(channels) + (channels == 1 ? " channel" : " channels"),
             "text-anchor=\"end\" font-size=\"11\" " + fill(kInk));
  }
  return frame;
}

void endCountPanel(SvgWriter& svg, const CountPanel& panel, const Frame& frame) {
  const std::string colour(lookOf(panel.record).colour);
  double textY = frame.top + 12;
  if (panel.mean && std::isfinite(*panel.mean)) {
    const double y = frame.y(*panel.mean);
    svg.line(frame.left, y, frame.right(), y,
             stroke(colour, std::string(kRunMeanDash) + " stroke-width=\"1.3\""));
    textY = y + 4;
  }
  // Both ends count as inside; a warm-up that ends outside the stretch shown gets neither line nor
  // label.
  if (panel.warmup && *panel.warmup >= frame.xLow && *panel.warmup <= frame.xHigh) {
    const double x = frame.x(*panel.warmup);
    svg.line(x, frame.top, x, frame.bottom(), stroke(kInk, "stroke-width=\"1.2\""));
    // On a white halo, as the lines it crosses would hide it.
    svg.text(
        x + 4, frame.top + 11, "warm-up ends",
        "font-size=\"11\" " + fill(kInk, "stroke=\"#FFFFFF\" stroke-width=\"3\" paint-order=\"stroke\""));
  }
  // The figures beside the curve, the first at the mean's height where
  // there is room below for the rest, and below the heading in any case.
  const double lines = static_cast<double>(panel.figures.size());
  // The last of the figures may sit at most 2 below the frame's bottom. With three of them the
  // first goes no lower than bottom - 30, and the rest follow at bottom - 14 and bottom + 2. The
  // limit at the top is applied after this one and so wins when there are too many figures for the
  // height.
  textY = std::min(textY, frame.bottom() + 2 - 16 * (lines - 1));
  textY = std::max(textY, frame.top + 12 + (panel.figuresHeading.empty() ? 0 : 14));
  const double textX = frame.right() + 10;
  if (!panel.figuresHeading.empty()) {
    svg.text(textX, textY - 16, panel.figuresHeading, "font-size=\"10\" " + fill(kQuiet));
  }
  // The page's own size needs no word.
  const std::string size =
      panel.figureSize == kPageFontSize ? "" : " font-size=\"" + std::to_string(panel.figureSize) + "\"";
  for (const std::string& figure : panel.figures) {
    svg.text(textX, textY, figure, fill(colour, "font-weight=\"bold\"" + size));
    textY += 16;
  }
  std::string notes;
  for (const std::string& note : panel.notes) {
    notes += (notes.empty() ? "" : "; ") + note;
  }
  if (!notes.empty()) {
    svg.text(frame.right(), frame.top - 10, notes, "text-anchor=\"end\" font-size=\"11\" " + fill(kQuiet));
  }
}

// There must be at least one step, in order of time: the first is read before the loop, and
// changes at one instant are recognised only as neighbours.
std::optional<double> drawSteps(SvgWriter& svg, const Frame& frame, std::span<const Step> steps, double end,
                                std::string_view colour) {
  svg.beginPath("fill=\"none\" " + stroke(colour, "stroke-width=\"1.5\""));
  svg.pathPoint('M', frame.x(steps.front().time), frame.y(static_cast<double>(steps.front().value)));
  std::vector<double> clipped;
  std::optional<double> highest;
  // Starting at the limit counts as not above it, so a first value that is already too high opens
  // a stretch and gets its mark. With a limit of 5.4, the values 3, 7, 8, 4, 6 are marked at the 7
  // and at the 6, and 8 is returned.
  double last = frame.yHigh;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    // Of the changes at one instant, the last one's value is the one held.
    if (i + 1 < steps.size() && steps[i + 1].time == steps[i].time) {
      continue;
    }
    const auto value = static_cast<double>(steps[i].value);
    svg.pathAlong('H', frame.x(steps[i].time));
    svg.pathAlong('V', frame.y(value));
    if (value > frame.yHigh) {
      highest = std::max(highest.value_or(value), value);
      if (!(last > frame.yHigh)) {
        clipped.push_back(frame.x(steps[i].time));
      }
    }
    last = value;
  }
  svg.pathAlong('H', frame.x(end));
  svg.endPath();
  // The marks wait until the curve's path has ended, because each one begins a path of its own.
  for (const double x : clipped) {
    markClipped(svg, frame, x, colour);
  }
  return highest;
}

std::optional<double> drawBins(SvgWriter& svg, const Frame& frame, std::span<const SeriesBin> bins,
                               std::string_view colour) {
  const auto least = [](const SeriesBin& bin) { return static_cast<double>(bin.min); };
  const auto most = [](const SeriesBin& bin) { return static_cast<double>(bin.max); };
  const auto low = [](const SeriesBin& bin) { return static_cast<double>(bin.p10); };
  const auto high = [](const SeriesBin& bin) { return static_cast<double>(bin.p90); };
  const auto mean = [](const SeriesBin& bin) { return bin.mean; };
  const std::string outline =
      "fill=\"none\" " + stroke(colour, "stroke-width=\"0.6\" stroke-opacity=\"0.3\"");
  svg.beginPath(outline);
  binSteps(svg, frame, bins, most);
  svg.endPath();
  svg.beginPath(outline);
  binSteps(svg, frame, bins, least);
  svg.endPath();

  svg.beginPath(fill(colour, "fill-opacity=\"0.25\" stroke=\"none\""));
  binSteps(svg, frame, bins, high);
  // The band is one closed outline: forward along the upper level, then back from the last bin to
  // the first along the lower, each bin's end before its start. Another order would make the
  // outline cross itself.
  for (auto bin = bins.rbegin(); bin != bins.rend(); ++bin) {
    svg.pathPoint('L', frame.x(bin->end), frame.y(low(*bin)));
    svg.pathPoint('L', frame.x(bin->start), frame.y(low(*bin)));
  }
  svg.closePath();
  svg.endPath();

  svg.beginPath("fill=\"none\" " + stroke(colour, "stroke-width=\"1.2\""));
  binSteps(svg, frame, bins, mean);
  svg.endPath();

  svg.beginPath(runningMeanStroke());
  char command = 'M';
  // The area under the bin means so far, divided by the time since the first bin's start. A mean
  // of 3 over 0 to 2 and then 6 over 2 to 6 gives 6 / 2 = 3 and 30 / 6 = 5. The bins must follow
  // on without gaps, as a gap would count as time spent at 0.
  double area = 0.0;
  for (const SeriesBin& bin : bins) {
    area += bin.mean * (bin.end - bin.start);
    const double length = bin.end - bins.front().start;
    // Skips a division by zero; the path's opening move then falls to the first bin that brings
    // some length.
    if (length > 0) {
      svg.pathPoint(command, frame.x(bin.end), frame.y(area / length));
      command = 'L';
    }
  }
  svg.endPath();

  std::optional<double> highest;
  // Each bin above the limit is marked at its middle, even beside another such bin, whereas
  // drawSteps marks a whole stretch once.
  for (const SeriesBin& bin : bins) {
    const auto value = static_cast<double>(bin.max);
    if (value > frame.yHigh) {
      highest = std::max(highest.value_or(value), value);
      markClipped(svg, frame, (frame.x(bin.start) + frame.x(bin.end)) / 2, colour);
    }
  }
  return highest;
}

std::string runningMeanStroke() {
  return "fill=\"none\" " + stroke(kInk, "stroke-width=\"1.3\" stroke-dasharray=\"9 3 2 3\"");
}

std::string referenceStroke() { return stroke("#9A9A9A", "stroke-width=\"3\" stroke-opacity=\"0.7\""); }

// x is a picture coordinate, already mapped by the frame, and not a time. The triangle's tip
// touches the frame's top edge and its base lies 5 below, inside the plot area.
void markClipped(SvgWriter& svg, const Frame& frame, double x, std::string_view colour) {
  svg.beginPath(fill(colour));
  svg.pathPoint('M', x - 3, frame.top + 5);
  svg.pathPoint('L', x, frame.top);
  svg.pathPoint('L', x + 3, frame.top + 5);
  svg.closePath();
  svg.endPath();
}

std::string clippedNote(double most) {
  return "\xE2\x96\xB2 peaks up to " + fittedText(most, 0) + " above the scale";
}

}  // namespace tracestat
