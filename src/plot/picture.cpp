#include "plot/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "core/records.h"
#include "core/report.h"
#include "plot/count_panel.h"
#include "plot/histogram_panel.h"
#include "plot/number_text.h"
#include "plot/page.h"
#include "plot/panel.h"
#include "plot/svg_writer.h"

namespace tracestat {
namespace {

// How the panels draw their counts: step by step while every count has
// changed no more than once in two columns of pixels, else by time bins, of
// which a panel holds at most kMostDrawnBins, a few pixels each. A stroke a
// change would make a barcode of a busy panel, and panels drawn alike
// compare at a glance.
constexpr double kColumnsPerChange = 2;
constexpr std::size_t kMostDrawnBins = 256;

bool drawnStepByStep(const PlotRun& run) {
  for (int record = 0; record < kRecords; ++record) {
    const StepSeries& series = run.series(record);
    if (!series.exact() || static_cast<double>(series.steps().size() - 1) * kColumnsPerChange > kCountWidth) {
      return false;
    }
  }
  return true;
}

// The series' bins as a panel draws them, its grid's neighbours merged in
// pairs until few enough.
std::vector<SeriesBin> drawnBins(const StepSeries& series) {
  std::vector<SeriesBin> bins = series.grid();
  while (bins.size() > kMostDrawnBins) {
    bins = coarsened(bins, 2);
  }
  return bins;
}

// The width of the bins the panels draw: the same for every record, as
// every series is held to the end of the run.
double drawnBinWidth(const PlotRun& run) {
  const std::vector<SeriesBin> bins = drawnBins(run.series(0));
  return bins.size() > 1 ? bins[1].start - bins[0].start : run.series(0).binWidth();
}

// What a series did over the whole stretch it holds.
LevelTimes levelsOf(const StepSeries& series) {
  LevelTimes levels;
  for (const SeriesBin& bin : series.grid()) {
    levels += bin.levels;
  }
  return levels;
}

// Whether the panels show less than the whole run.
bool windowed(const PlotRun& run) { return run.window().from > 0 || run.window().to < run.endTime(); }

// A record's count over time, with the channels it may not exceed and the
// report's figures beside it.
void drawSeries(SvgWriter& svg, const PlotRun& run, const ReportFigures& figures,
                const PictureOptions& options, int record, double top, const TimeAxis& time, bool lastPanel) {
  const StepSeries& series = run.series(record);
  const RecordLook& look = lookOf(record);
  const bool queue = isQueue(record);
  const LevelTimes levels = levelsOf(series);
  CountPanel panel;
  panel.record = record;
  panel.top = top;
  panel.time = &time;
  panel.timeLabel = lastPanel;
  // A queue's rare peaks would flatten the rest of its curve against the
  // bottom: its axis reaches the level it stays below nearly all the time,
  // and the peaks above are marked.
  const double most = static_cast<double>(levels.most());
  panel.scaleTop = queue && !options.fullScale ? levels.quantile(kScaleShare) : most;
  panel.scaleTop = std::max(panel.scaleTop, static_cast<double>(infoOf(record).channels));
  for (const Reference& reference : options.references) {
    if (reference.record == record) {
      panel.references.push_back(reference.value);
      panel.scaleTop = std::max(panel.scaleTop, reference.value);
    }
  }
  if (windowed(run)) {
    panel.figuresHeading = "whole run";
  }
  panel.warmup = options.warmup;
  panel.shadeWarmup = true;
  const Figure& mean = figureOf(figures, record, queue ? "mean_content" : "mean_busy");
  panel.mean = mean.value;
  if (queue) {
    panel.figures = {"mean length " + figureText(mean),
                     "longest " + figureText(figureOf(figures, record, "max")),
                     "mean wait " + figureText(figureOf(figures, record, "mean_wait"))};
  } else {
    panel.figures = {"mean busy " + figureText(mean),
                     "utilisation " + figureText(figureOf(figures, record, "utilization")),
                     "most busy " + figureText(figureOf(figures, record, "max"))};
  }
  const bool stepwise = drawnStepByStep(run);
  const std::uint64_t zeros = run.durations(record).zeros();
  if (stepwise && zeros > 0) {
    panel.notes.push_back(groupedText(zeros) + (zeros == 1 ? " stay" : " stays") + " of zero length" +
                          (windowed(run) ? " in the whole run" : "") + ", not drawn");
  }
  const Frame frame = beginCountPanel(svg, panel);
  const std::optional<double> clipped = stepwise
                                            ? drawSteps(svg, frame, series.steps(), series.now(), look.colour)
                                            : drawBins(svg, frame, drawnBins(series), look.colour);
  if (clipped) {
    panel.notes.push_back(clippedNote(*clipped));
  }
  endCountPanel(svg, panel, frame);
}

void drawHistogram(SvgWriter& svg, const PlotRun& run, const ReportFigures& figures,
                   const PictureOptions& options, int record, double left, double top) {
  HistogramPanel panel;
  panel.record = record;
  panel.left = left;
  panel.top = top;
  panel.histogram = &run.durations(record);
  panel.logarithmic = options.logarithmicCounts;
  if (windowed(run)) {
    panel.titleNote = " (whole run)";
  }
  const Figure& mean = figureOf(figures, record, isQueue(record) ? "mean_wait" : "mean_service");
  panel.figure = "mean " + figureText(mean);
  if (std::isfinite(mean.value)) {
    panel.marks.push_back({mean.value, "mean", kRunMeanDash});
  }
  markPercentiles(panel, run.quantiles(record));
  drawHistogramPanel(svg, panel);
}

// The legend's keys.
Legend legendOf(const PlotRun& run, const PictureOptions& options) {
  Legend legend(kCountLeft, kPageWidth - 10);
  if (drawnStepByStep(run)) {
    legend.line("stroke=\"#555555\" stroke-width=\"1.5\"", "count, step by step");
  } else {
    legend.band("10 % to 90 % of the time, and mean");
    legend.outline("least and most");
    legend.line(runningMeanStroke(), "running mean");
  }
  legend.line(stroke("#555555", kRunMeanDash), "mean over the run");
  legend.line(stroke(kInk, kChannelDash), "channel count");
  if (!options.references.empty()) {
    legend.line(referenceStroke(), "reference");
  }
  if (options.warmup) {
    legend.shade("warm-up, to its end's line");
  }
  return legend;
}

// The lines under the title: what the picture shows, why it ends where it
// does when the trace did not end the run, and the stretch it draws.
std::vector<std::string> headline(const PlotRun& run, const ReportFigures& figures,
                                  std::string_view traceName, const PictureOptions& options) {
  std::vector<std::string> lines;
  if (options.title) {
    lines.push_back("Run of " + shortened(traceName) + ".");
  }
  const std::string count = groupedText(run.lines()) + (run.lines() == 1 ? " line" : " lines");
  if (run.overflow().line != 0) {
    lines.push_back("Stopped at line " + groupedText(run.overflow().line) + ": entity " +
                    std::to_string(run.overflow().id) + " would be the 21st in the " +
                    std::string(infoOf(run.overflow().record).words) + ",");
    lines.push_back("where tracestat ends " + noReportAtOverflow() +
                    "; the picture shows the run before that line.");
  } else if (!run.ended()) {
    lines.push_back("No end-of-run line (vsim): the picture ends at the last event's time, " +
                    fittedText(run.endTime(), 3) + ", after " + count + ".");
    lines.push_back("Without it the report's mean numbers inside come out inf or nan.");
  } else {
    lines.push_back("Simulation time " + figureText(figures[0]) + " (the trace's time units), " + count +
                    ".");
    if (run.endTime() > run.state().simTime) {
      // Events after the end-of-run line, or an end time earlier than an
      // event's: the run's clock went on past the report's.
      lines.push_back("An event comes later than the end of the run: the picture runs on to " +
                      fittedText(run.endTime(), 3) + ", beyond the report's simulation time.");
    }
  }
  // The verdict every tool shares, where the lines above do not say it.
  for (const RunFault& fault : run.watch().faults(figures)) {
    if (fault.kind != FaultKind::overflow && fault.kind != FaultKind::noEnd) {
      const bool asked = fault.message.ends_with('?');
      lines.push_back("Spoilt run, no report of one run shows this: " + fault.message + (asked ? "" : "."));
    }
  }
  if (windowed(run)) {
    const TimeWindow& window = run.window();
    const std::string to =
        window.to < run.endTime() ? plainText(window.to) : "the run's end, " + fittedText(run.endTime(), 3);
    lines.push_back("Drawn from " + plainText(window.from) + " to " + to +
                    "; the figures beside the counts and the histograms are the whole run's.");
  }
  return lines;
}

}  // namespace

std::string drawPlot(const PlotRun& run, std::string_view traceName, const PictureOptions& options) {
  const ReportFigures figures = reportFigures(run.state());
  const std::string note = drawnStepByStep(run)
                               ? std::string()
                               : "Each band, outline and mean is of one time bin of " +
                                     plainText(drawnBinWidth(run)) + " (the trace's time units).";
  Page page(options.title ? *options.title : "Run of " + shortened(traceName),
            headline(run, figures, traceName, options), legendOf(run, options), note);
  const TimeAxis time = timeAxis(run.window().from, run.series(0).now());
  for (int panel = 0; panel < kRecords; ++panel) {
    drawSeries(page.svg(), run, figures, options, recordOfPanel(panel), page.countTop(panel), time,
               panel + 1 == kRecords);
  }
  for (int panel = 0; panel < kRecords; ++panel) {
    drawHistogram(page.svg(), run, figures, options, recordOfPanel(panel), page.histogramLeft(panel),
                  page.histogramTop(panel));
  }
  return std::move(page).finish();
}

}  // namespace tracestat
