/*
 * Draws many runs as one SVG page, with a count panel and a pooled histogram for each record.
 * drawRuns fixes the common grid, the merge factor and the half-width w first, because the
 * headline, the note and the panels must agree on them. A count panel takes its curves from the
 * merged bins over the common stretch, but the figures beside it from overRuns, which reads whole
 * runs. The histograms pool the durations of the runs instead of averaging over runs.
 */
#include "plot/runs_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "plot/count_panel.h"
#include "plot/histogram_panel.h"
#include "plot/number_text.h"
#include "plot/page.h"
#include "plot/panel.h"

namespace tracestat {
namespace {

// A figure of the report over the runs: its mean over those where it is a
// number, and the half-width of its interval.
struct FigureOverRuns {
  // Not-a-number stands for "nothing to show": all three fields when no run gave a finite value,
  // halfWidth alone when just one did.
  double mean = std::numeric_limits<double>::quiet_NaN();
  double halfWidth = std::numeric_limits<double>::quiet_NaN();
  double most = std::numeric_limits<double>::quiet_NaN();
};

// Runs whose figure is not finite are left out, so the count behind the mean and the degrees of
// freedom can be smaller than the number of runs. Values 2, 4 and 6 give mean 4, squares 8 and a
// half-width of tQuantile(2) * sqrt(8 / 2 / 3), about 1.15 times the quantile.
FigureOverRuns overRuns(const ManyRuns& runs, int record, std::string_view name) {
  std::vector<double> values;
  for (const KeptRun& run : runs.runs()) {
    const double value = figureOf(run.figures, record, name).number();
    if (std::isfinite(value)) {
      values.push_back(value);
    }
  }
  FigureOverRuns figure;
  if (values.empty()) {
    return figure;
  }
  double sum = 0.0;
  // Seeded from a real value: std::max would keep the initial not-a-number, since comparing with
  // it is false.
  figure.most = values.front();
  for (const double value : values) {
    sum += value;
    figure.most = std::max(figure.most, value);
  }
  const auto count = static_cast<double>(values.size());
  figure.mean = sum / count;
  // One value has no spread to estimate, and count - 1 would be a zero divisor.
  if (values.size() > 1) {
    double squares = 0.0;
    for (const double value : values) {
      squares += (value - figure.mean) * (value - figure.mean);
    }
    // Dividing by count - 1 gives the sample variance, and by count again the variance of the
    // mean.
    figure.halfWidth = tQuantile(count - 1) * std::sqrt(squares / (count - 1) / count);
  }
  return figure;
}

std::string withInterval(std::string_view label, const FigureOverRuns& figure) {
  std::string text = std::string(label) + " " + fittedText(figure.mean, 3);
  // A lone run's figure is written without the plus-minus part.
  if (std::isfinite(figure.halfWidth)) {
    text += " \xC2\xB1" + fittedText(figure.halfWidth, 3);
  }
  return text;
}

// The mean over runs bin by bin: its interval as a band, its own line, and
// its moving average over 2w + 1 bins as the heavy line the eye follows.
void drawRunsBins(SvgWriter& svg, const Frame& frame, const std::vector<RunsBin>& bins, std::size_t w,
                  std::string_view colour) {
  // The band is one closed outline: along the upper edges from left to right, then back along the
  // lower edges from right to left. Two points a bin make it a staircase, so two bins give eight
  // points.
  svg.beginPath(fill(colour, "fill-opacity=\"0.25\" stroke=\"none\""));
  char command = 'M';
  for (const RunsBin& bin : bins) {
    svg.pathPoint(command, frame.x(bin.start), frame.y(bin.high));
    command = 'L';
    svg.pathPoint(command, frame.x(bin.end), frame.y(bin.high));
  }
  for (auto bin = bins.rbegin(); bin != bins.rend(); ++bin) {
    svg.pathPoint('L', frame.x(bin->end), frame.y(bin->low));
    svg.pathPoint('L', frame.x(bin->start), frame.y(bin->low));
  }
  svg.closePath();
  svg.endPath();

  svg.beginPath("fill=\"none\" " + stroke(colour, "stroke-width=\"0.9\""));
  command = 'M';
  for (const RunsBin& bin : bins) {
    svg.pathPoint(command, frame.x(bin.start), frame.y(bin.mean));
    command = 'L';
    svg.pathPoint(command, frame.x(bin.end), frame.y(bin.mean));
  }
  svg.endPath();

  std::vector<double> means;
  for (const RunsBin& bin : bins) {
    means.push_back(bin.mean);
  }
  const std::vector<double> averages = welchAverage(means, w);
  svg.beginPath("fill=\"none\" " + stroke(kInk, "stroke-width=\"2\" stroke-linejoin=\"round\""));
  command = 'M';
  // averages[i] is drawn at the middle of bin i. The loop ends with averages, so a shorter result
  // just ends the line sooner, but a longer one would index past bins.
  for (std::size_t i = 0; i < averages.size(); ++i) {
    svg.pathPoint(command, frame.x((bins[i].start + bins[i].end) / 2), frame.y(averages[i]));
    command = 'L';
  }
  svg.endPath();
}

void drawRunsSeries(SvgWriter& svg, const ManyRuns& runs, const CommonGrid& grid,
                    const PictureOptions& options, int record, double top, const TimeAxis& time,
                    bool lastPanel) {
  const std::vector<RunsBin> bins = binsOverRuns(runs, grid, record, drawnFactor(grid));
  const bool queue = isQueue(record);
  CountPanel panel;
  panel.record = record;
  panel.top = top;
  panel.time = &time;
  panel.timeLabel = lastPanel;
  // The scale starts at the channel count and grows to the highest band edge and reference, so
  // that they fit the frame. A high that is not a number leaves it alone, as std::max then keeps
  // its first argument.
  panel.scaleTop = infoOf(record).channels;
  for (const RunsBin& bin : bins) {
    panel.scaleTop = std::max(panel.scaleTop, bin.high);
  }
  for (const Reference& reference : options.references) {
    if (reference.record == record) {
      panel.references.push_back(reference.value);
      panel.scaleTop = std::max(panel.scaleTop, reference.value);
    }
  }
  const FigureOverRuns mean = overRuns(runs, record, queue ? "mean_content" : "mean_busy");
  panel.mean = mean.mean;
  panel.figuresHeading = groupedText(runs.runs().size()) + " whole runs, 95 % interval";
  panel.figureSize = 11;
  if (queue) {
    panel.figures = {withInterval("mean length", mean),
                     "longest " + fittedText(overRuns(runs, record, "max").most, 0) + " in any",
                     withInterval("mean wait", overRuns(runs, record, "mean_wait"))};
  } else {
    panel.figures = {withInterval("mean busy", mean),
                     withInterval("utilisation", overRuns(runs, record, "utilization")),
                     "most busy " + fittedText(overRuns(runs, record, "max").most, 0) + " in any"};
  }
  panel.warmup = options.warmup;
  // The frame maps values with the panel's scale, so scaleTop and the references must be settled
  // before this call.
  const Frame frame = beginCountPanel(svg, panel);
  drawRunsBins(svg, frame, bins, movingWindow(bins.size(), options), lookOf(record).colour);
  endCountPanel(svg, panel, frame);
}

void drawPooledHistogram(SvgWriter& svg, const ManyRuns& runs, const PictureOptions& options, int record,
                         double left, double top) {
  HistogramPanel panel;
  panel.record = record;
  panel.left = left;
  panel.top = top;
  panel.histogram = &runs.durations(record);
  panel.logarithmic = options.logarithmicCounts;
  panel.titleNote = ", all runs";
  // The mean of all the runs' durations together, as the report takes one run's.
  const double leaves = static_cast<double>(runs.durations(record).total());
  // This weights runs by their leaves, unlike overRuns. One leave of 10 in one run and nine adding
  // up to 18 in another give 28 / 10 = 2.8, where the mean of the two means is 6. Without leaves
  // the division gives no finite mean, and no mark is drawn.
  const double mean = runs.durationSum(record) / leaves;
  panel.figure = "mean " + fittedText(mean, 3);
  if (std::isfinite(mean)) {
    panel.marks.push_back({mean, "mean", kRunMeanDash});
  }
  markPercentiles(panel, runs.quantiles(record));
  drawHistogramPanel(svg, panel);
}

// The runs' names for the headline: all of three or fewer, else the first
// and the last with how many between.
std::string namesOf(std::span<const std::string> names) {
  constexpr std::size_t kNamedAll = 3;
  // Needs at least one name. Three read "a, b and c"; five read "a, ... (3 more), e".
  std::string text = shortened(names.front());
  if (names.size() > kNamedAll) {
    return text + ", ... (" + groupedText(names.size() - 2) + " more), " + shortened(names.back());
  }
  for (std::size_t i = 1; i < names.size(); ++i) {
    text += (i + 1 == names.size() ? " and " : ", ") + shortened(names[i]);
  }
  return text;
}

// Needs at least one run: count - 1 is unsigned and would wrap round at 0.
std::vector<std::string> headline(const ManyRuns& runs, const CommonGrid& grid,
                                  std::span<const std::string> names, std::size_t w,
                                  const PictureOptions& options) {
  std::vector<std::string> lines;
  const std::size_t count = runs.runs().size();
  lines.push_back(groupedText(count) + " runs: " + namesOf(names) + ".");
  double shortest = std::numeric_limits<double>::infinity();
  double longest = -shortest;
  for (const KeptRun& run : runs.runs()) {
    shortest = std::min(shortest, run.end);
    longest = std::max(longest, run.end);
  }
  // The end of the last whole common bin, which can be earlier than the shortest run's end: from
  // 100, 12 bins of width 8 reach 196.
  const double covered = grid.from + static_cast<double>(grid.bins) * grid.width;
  const std::string ends = shortest == longest
                               ? "The runs end at " + plainText(shortest)
                               : "The runs end between " + plainText(shortest) + " and " + plainText(longest);
  lines.push_back(ends + (runs.window().to < longest ? " (or the window does)" : "") + "; drawn from " +
                  plainText(grid.from) + " to " + plainText(covered) +
                  ", in whole bins that every run covers.");
  lines.push_back("Each bin: the runs' mean of its mean, with a 95 % interval (Student's t, " +
                  groupedText(count - 1) + " degrees of freedom); moving average over " +
                  groupedText(2 * w + 1) + " bins (w = " + groupedText(w) + ").");
  if (options.warmup) {
    lines.push_back("The warm-up ends at " + plainText(*options.warmup) + ", the vertical line.");
  }
  return lines;
}

// The reference and warm-up entries appear only when the options ask for those lines.
Legend legendOf(const PictureOptions& options) {
  Legend legend(kCountLeft, kPageWidth - 10);
  legend.band("95 % interval of the mean over runs, and that mean");
  legend.line(stroke(kInk, "stroke-width=\"2\""), "moving average");
  legend.line(stroke("#555555", kRunMeanDash), "mean of the runs' means");
  legend.line(stroke(kInk, kChannelDash), "channel count");
  if (!options.references.empty()) {
    legend.line(referenceStroke(), "reference");
  }
  if (options.warmup) {
    legend.line(stroke(kInk, "stroke-width=\"1.2\""), "end of the warm-up");
  }
  return legend;
}

}  // namespace

std::size_t drawnFactor(const CommonGrid& grid) {
  std::size_t factor = 1;
  // Rounds up, so a partly filled last bin counts too. 1000 bins take factor 4 and leave 250; 1025
  // would leave 257 with 4, so they take 8 and leave 129.
  while ((grid.bins + factor - 1) / factor > kMostRunsBins) {
    factor *= 2;
  }
  return factor;
}

std::size_t movingWindow(std::size_t bins, const PictureOptions& options) {
  constexpr std::size_t kShareOfBins = 40;
  const std::size_t most = std::max<std::size_t>(bins / 4, 1);
  // The bound holds for the default and for a requested window alike. With 200 bins the default is
  // 5 and a request for 80 becomes 50; a request for 0 stays 0, an average over one bin.
  return std::min(options.window.value_or(std::max<std::size_t>(bins / kShareOfBins, 1)), most);
}

std::string drawRuns(const ManyRuns& runs, std::span<const std::string> names,
                     const PictureOptions& options) {
  const CommonGrid grid = commonGrid(runs);
  const std::size_t factor = drawnFactor(grid);
  // Must equal the number of bins drawRunsSeries gets from binsOverRuns, which works out its own w
  // from it; otherwise the headline would state another w than the one drawn.
  const std::size_t drawn = (grid.bins + factor - 1) / factor;
  const std::size_t w = movingWindow(drawn, options);
  const std::string note = "Each band and mean is of one time bin of " +
                           plainText(grid.width * static_cast<double>(factor)) +
                           " (the trace's time units); the figures beside are the whole runs'.";
  Page page(options.title ? *options.title : groupedText(runs.runs().size()) + " runs of the model",
            headline(runs, grid, names, w, options), legendOf(options), note);
  // One axis serves all count panels, which keep a pointer to it while they are drawn.
  const TimeAxis time = timeAxis(grid.from, grid.from + static_cast<double>(grid.bins) * grid.width);
  for (int panel = 0; panel < kRecords; ++panel) {
    drawRunsSeries(page.svg(), runs, grid, options, recordOfPanel(panel), page.countTop(panel), time,
                   panel + 1 == kRecords);
  }
  for (int panel = 0; panel < kRecords; ++panel) {
    drawPooledHistogram(page.svg(), runs, options, recordOfPanel(panel), page.histogramLeft(panel),
                        page.histogramTop(panel));
  }
  return std::move(page).finish();
}

}  // namespace tracestat
