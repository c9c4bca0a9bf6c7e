#include "plot/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "core/records.h"
#include "core/report.h"
#include "plot/axis_ticks.h"
#include "plot/number_text.h"
#include "plot/svg_writer.h"

namespace tracestat {
namespace {

// What the picture says and shows of a record beyond kRecordInfo's facts.
struct RecordLook {
  std::string_view title;          // the count's panel, before the service point's name
  std::string_view countAxis;      // what the count is
  std::string_view durationAxis;   // what the histogram's durations are
  std::string_view durationTitle;  // the histogram's panel, before the record's words
  std::string_view colour;
  int panel;  // from the top among the counts, in reading order among the histograms
};

// One row a record, in kRecordInfo's order. Okabe and Ito's palette, which
// stays distinct for the common kinds of colour blindness: blue, vermillion,
// bluish green, reddish purple. Each service point's queue comes just above it.
constexpr auto kLooks = std::to_array<RecordLook>({
    {"Universal waiting queue", "entities", "waiting time", "Waiting time", "#0072B2", 0},
    {"Packet waiting queue", "entities", "waiting time", "Waiting time", "#D55E00", 2},
    {"Universal service point", "busy channels", "service time", "Service time", "#009E73", 1},
    {"Packet service point", "busy channel", "service time", "Service time", "#CC79A7", 3},
});
static_assert(kLooks.size() == kRecords);

// The record each panel shows, the inverse of kLooks' panels.
constexpr std::array<int, kRecords> kPanelRecords = [] {
  std::array<int, kRecords> records{};
  records.fill(-1);
  for (int record = 0; record < kRecords; ++record) {
    records[static_cast<std::size_t>(kLooks[static_cast<std::size_t>(record)].panel)] = record;
  }
  return records;
}();
static_assert(std::ranges::find(kPanelRecords, -1) == kPanelRecords.end(), "every panel shows one record");

const RecordLook& lookOf(int record) { return kLooks[static_cast<std::size_t>(record)]; }
const RecordInfo& infoOf(int record) { return kRecordInfo[static_cast<std::size_t>(record)]; }

constexpr std::string_view kInk = "#222222";
constexpr std::string_view kGrid = "#E4E4E4";

constexpr double kWidth = 960;
constexpr double kLeft = 72;        // room for the y axis' ticks and label
constexpr double kPlotWidth = 712;  // leaves 176 on the right for the figures
constexpr double kSeriesHeight = 104;
constexpr double kSeriesPitch = 156;     // from one series panel's top to the next one's
constexpr double kSeriesTop = 150;       // below the title, its lines and the legend's two
constexpr double kHistogramWidth = 260;  // leaves 210 on the right for the figures
constexpr double kHistogramHeight = 130;
constexpr double kHistogramPitchX = 470;
constexpr double kHistogramPitchY = 200;

// A stroke of colour, with what else the attributes say.
std::string stroke(std::string_view colour, std::string_view more = {}) {
  std::string attributes = "stroke=\"" + std::string(colour) + "\"";
  if (!more.empty()) {
    attributes += ' ';
    attributes += more;
  }
  return attributes;
}

// A plot area with its scales: x from 0 to xTop, y from 0 to yTop.
struct Frame {
  double left, top, width, height, xTop, yTop;

  double x(double value) const { return left + share(value / xTop) * width; }
  double y(double value) const { return top + height - share(value / yTop) * height; }
  // Clamped to [0, 1]; a not-a-number (infinity over infinity) gives 0.
  static double share(double ratio) { return ratio >= 1 ? 1 : ratio > 0 ? ratio : 0; }
  double bottom() const { return top + height; }
  double right() const { return left + width; }
};

void drawAxes(SvgWriter& svg, const Frame& frame, const AxisTicks& xTicks, const AxisTicks& yTicks,
              std::string_view xLabel, std::string_view yLabel) {
  for (const double value : yTicks.values) {
    const double y = frame.y(value);
    svg.line(frame.left, y, frame.right(), y, stroke(kGrid));
    svg.text(frame.left - 6, y + 4, tickLabel(yTicks, value), "text-anchor=\"end\"");
  }
  for (const double value : xTicks.values) {
    const double x = frame.x(value);
    svg.line(x, frame.bottom(), x, frame.bottom() + 4, stroke(kInk));
    svg.text(x, frame.bottom() + 17, tickLabel(xTicks, value), "text-anchor=\"middle\"");
  }
  svg.line(frame.left, frame.bottom(), frame.right(), frame.bottom(), stroke(kInk));
  svg.line(frame.left, frame.top, frame.left, frame.bottom(), stroke(kInk));
  if (!xLabel.empty()) {
    svg.text(frame.left + frame.width / 2, frame.bottom() + 34, xLabel, "text-anchor=\"middle\"");
  }
  const double middle = frame.top + frame.height / 2;
  svg.text(frame.left - 44, middle, yLabel,
           "text-anchor=\"middle\" transform=\"rotate(-90 " + fixedText(frame.left - 44, 1) + " " +
               fixedText(middle, 1) + ")\"");
}

// A figure of the report as the picture writes it: as the report does,
// unless that is too wide for the picture.
std::string figureText(const Figure& figure) {
  const std::string text = formatFigure(figure);
  return text.size() <= kWidestNumber ? text : fittedText(figure.number(), 3);
}

const Figure& figureOf(const ReportFigures& figures, int record, std::string_view name) {
  const std::string_view key = infoOf(record).key;
  return *std::find_if(figures.begin(), figures.end(),
                       [&](const Figure& figure) { return figure.record == key && figure.name == name; });
}

// A count step by step: along to each change's time, then up or down to its
// value, so that a value held for no time is a vertical stroke.
void drawSteps(SvgWriter& svg, const Frame& frame, const StepSeries& series, double end,
               std::string_view colour) {
  svg.beginPath("fill=\"none\" " + stroke(colour, "stroke-width=\"1.5\""));
  svg.pathPoint('M', frame.x(0), frame.y(0));
  for (const Step& step : series.steps()) {
    svg.pathAlong('H', frame.x(step.time));
    svg.pathAlong('V', frame.y(static_cast<double>(step.value)));
  }
  svg.pathAlong('H', frame.x(end));
  svg.endPath();
}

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
    if (!series.exact() || static_cast<double>(series.steps().size() - 1) * kColumnsPerChange > kPlotWidth) {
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

// A path along the bins at the height each one gives, flat over each bin.
template <typename Height>
void binSteps(SvgWriter& svg, const Frame& frame, const std::vector<SeriesBin>& bins, Height height,
              char first) {
  char command = first;
  for (const SeriesBin& bin : bins) {
    svg.pathPoint(command, frame.x(bin.start), frame.y(height(bin)));
    command = 'L';
    svg.pathPoint(command, frame.x(bin.end), frame.y(height(bin)));
  }
}

// A binned count: the least and the most it was in each bin as a light
// outline, so that no peak is lost; the levels below which it stayed for
// 10 % and 90 % of each bin's time as a band, where it spent most of that
// time; its time-weighted mean as a line; and the running mean from the
// start, which settles where the run has left its start-up stretch.
void drawBins(SvgWriter& svg, const Frame& frame, const std::vector<SeriesBin>& bins,
              std::string_view colour) {
  const auto least = [](const SeriesBin& bin) { return static_cast<double>(bin.min); };
  const auto most = [](const SeriesBin& bin) { return static_cast<double>(bin.max); };
  const auto low = [](const SeriesBin& bin) { return static_cast<double>(bin.p10); };
  const auto high = [](const SeriesBin& bin) { return static_cast<double>(bin.p90); };
  const auto mean = [](const SeriesBin& bin) { return bin.mean; };
  const std::string outline =
      "fill=\"none\" " + stroke(colour, "stroke-width=\"0.6\" stroke-opacity=\"0.45\"");
  svg.beginPath(outline);
  binSteps(svg, frame, bins, most, 'M');
  svg.endPath();
  svg.beginPath(outline);
  binSteps(svg, frame, bins, least, 'M');
  svg.endPath();

  svg.beginPath("fill=\"" + std::string(colour) + "\" fill-opacity=\"0.3\" stroke=\"none\"");
  binSteps(svg, frame, bins, high, 'M');
  const std::vector<SeriesBin> reversed(bins.rbegin(), bins.rend());
  char command = 'L';
  for (const SeriesBin& bin : reversed) {
    svg.pathPoint(command, frame.x(bin.end), frame.y(low(bin)));
    svg.pathPoint(command, frame.x(bin.start), frame.y(low(bin)));
  }
  svg.closePath();
  svg.endPath();

  svg.beginPath("fill=\"none\" " + stroke(colour, "stroke-width=\"1.2\""));
  binSteps(svg, frame, bins, mean, 'M');
  svg.endPath();

  svg.beginPath("fill=\"none\" " + stroke(kInk, "stroke-width=\"1.2\""));
  command = 'M';
  double area = 0.0;
  for (const SeriesBin& bin : bins) {
    area += bin.mean * (bin.end - bin.start);
    if (bin.end > 0) {
      svg.pathPoint(command, frame.x(bin.end), frame.y(area / bin.end));
      command = 'L';
    }
  }
  svg.endPath();
}

// A record's count over time, with the channels it may not exceed and the
// report's figures beside it.
void drawSeries(SvgWriter& svg, const PlotRun& run, const ReportFigures& figures, int record, double top,
                const AxisTicks& timeTicks, bool lastPanel) {
  const StepSeries& series = run.series(record);
  const RecordLook& look = lookOf(record);
  const int channels = infoOf(record).channels;
  const std::int64_t most = figureOf(figures, record, "max").count;
  const double end = run.endTime() > 0 ? run.endTime() : 1.0;
  const AxisTicks yTicks =
      axisTicks(static_cast<double>(std::max<std::int64_t>({most, channels, 1})), 4, AxisKind::count);
  const double yTop =
      std::max(yTicks.values.back(), static_cast<double>(std::max<std::int64_t>(most, channels))) * 1.08;
  const Frame frame{kLeft, top, kPlotWidth, kSeriesHeight, end, yTop};

  svg.text(kLeft, top - 10, std::string(look.title) + " (" + std::string(infoOf(record).pointName) + ")",
           "font-size=\"14\" font-weight=\"bold\"");
  drawAxes(svg, frame, timeTicks, yTicks, lastPanel ? "simulation time (in the trace's time units)" : "",
           look.countAxis);

  if (channels > 0) {
    const double y = frame.y(channels);
    svg.line(frame.left, y, frame.right(), y, stroke(kInk, "stroke-dasharray=\"2 3\""));
    svg.text(frame.right() - 4, y - 4, std::to_string(channels) + (channels == 1 ? " channel" : " channels"),
             "text-anchor=\"end\" font-size=\"11\" fill=\"" + std::string(kInk) + "\"");
  }

  if (drawnStepByStep(run)) {
    drawSteps(svg, frame, series, run.endTime(), look.colour);
  } else {
    drawBins(svg, frame, drawnBins(series), look.colour);
  }

  // The report's figures beside the curve, the mean at its own height.
  const bool queue = isQueue(record);
  const Figure& mean = figureOf(figures, record, queue ? "mean_content" : "mean_busy");
  double textY = frame.top + 12;
  if (std::isfinite(mean.value)) {
    const double y = frame.y(mean.value);
    svg.line(frame.left, y, frame.right(), y, stroke(look.colour, "stroke-dasharray=\"7 4\""));
    textY = std::clamp(y + 4, frame.top + 12, frame.bottom() - 30);
  }
  const std::string attributes = "fill=\"" + std::string(look.colour) + "\" font-weight=\"bold\"";
  const double textX = frame.right() + 10;
  svg.text(textX, textY, std::string(queue ? "mean length " : "mean busy ") + figureText(mean), attributes);
  if (queue) {
    svg.text(textX, textY + 16, "longest " + figureText(figureOf(figures, record, "max")), attributes);
    svg.text(textX, textY + 32, "mean wait " + figureText(figureOf(figures, record, "mean_wait")),
             attributes);
  } else {
    svg.text(textX, textY + 16, "utilisation " + figureText(figureOf(figures, record, "utilization")),
             attributes);
    svg.text(textX, textY + 32, "most busy " + figureText(figureOf(figures, record, "max")), attributes);
  }
}

// A record's durations, with the report's mean among them and the counts
// beside them.
void drawHistogram(SvgWriter& svg, const PlotRun& run, const ReportFigures& figures, int record, double left,
                   double top) {
  const Histogram& histogram = run.durations(record);
  const RecordLook& look = lookOf(record);
  const std::string colour(look.colour);
  const auto buckets = histogram.buckets();
  std::uint64_t most = histogram.zeros();
  for (const std::uint64_t count : buckets) {
    most = std::max(most, count);
  }
  // Buckets of durations near the largest double reach beyond it.
  const double span = histogram.width() > 0
                          ? std::min(histogram.width() * static_cast<double>(buckets.size()),
                                     std::numeric_limits<double>::max())
                          : 1.0;
  const AxisTicks xTicks = axisTicks(span, 4, AxisKind::measure, LastTick::reachesTop);
  const AxisTicks yTicks =
      axisTicks(static_cast<double>(std::max<std::uint64_t>(most, 1)), 4, AxisKind::count);
  const double xTop = std::max(span, xTicks.values.back());
  const double yTop = std::max(yTicks.values.back(), static_cast<double>(most)) * 1.08;
  const Frame frame{left, top, kHistogramWidth, kHistogramHeight, xTop, yTop};
  const bool queue = isQueue(record);

  svg.text(left, top - 10, std::string(look.durationTitle) + ", " + std::string(infoOf(record).words),
           "font-size=\"14\" font-weight=\"bold\"");
  drawAxes(svg, frame, xTicks, yTicks, look.durationAxis, "entities");
  const Figure& mean = figureOf(figures, record, queue ? "mean_wait" : "mean_service");
  if (std::isfinite(mean.value) && mean.value >= 0 && mean.value <= xTop) {
    const double x = frame.x(mean.value);
    svg.line(x, frame.top, x, frame.bottom(), stroke(colour, "stroke-dasharray=\"7 4\""));
  }
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    if (buckets[i] == 0) {
      continue;
    }
    const double x = frame.x(static_cast<double>(i) * histogram.width());
    const double y = frame.y(static_cast<double>(buckets[i]));
    svg.rect(x, y, frame.x(static_cast<double>(i + 1) * histogram.width()) - x, frame.bottom() - y,
             "fill=\"" + colour + "\" stroke=\"#FFFFFF\" stroke-width=\"0.5\"");
  }
  if (histogram.zeros() > 0) {
    const double y = frame.y(static_cast<double>(histogram.zeros()));
    svg.rect(frame.left, y, 3, frame.bottom() - y, "fill=\"" + std::string(kInk) + "\"");
  }
  // The figures beside the histogram.
  const double noteX = frame.right() + 10;
  double noteY = frame.top + 12;
  svg.text(noteX, noteY, std::string(queue ? "mean wait " : "mean service ") + figureText(mean),
           "font-weight=\"bold\" fill=\"" + colour + "\"");
  const auto note = [&](const std::string& words) {
    noteY += 15;
    svg.text(noteX, noteY, words, "font-size=\"11\"");
  };
  note(groupedText(histogram.total()) + (queue ? " left the queue" : " released"));
  if (histogram.zeros() > 0) {
    note(groupedText(histogram.zeros()) + (queue ? " of them at once" : " of them at 0"));
    note("(the dark bar at 0)");
  }
  if (histogram.others() > 0) {
    note(groupedText(histogram.others()) + " below 0 or not finite,");
    note("not drawn");
  }
}

// The legend's samples, 24 pixels wide, centred on y.
void sampleLine(SvgWriter& svg, double x, double y, std::string_view attributes) {
  svg.line(x, y, x + 24, y, attributes);
}

void sampleBand(SvgWriter& svg, double x, double y) {
  svg.rect(x, y - 5, 24, 10, "fill=\"#888888\" fill-opacity=\"0.35\"");
  svg.line(x, y, x + 24, y, "stroke=\"#555555\" stroke-width=\"1.2\"");
}

void sampleOutline(SvgWriter& svg, double x, double y) {
  const std::string outline = stroke("#555555", "stroke-width=\"0.6\" stroke-opacity=\"0.7\"");
  svg.line(x, y - 7, x + 24, y - 7, outline);
  svg.line(x, y + 7, x + 24, y + 7, outline);
}

// A bin's width as the legend writes it: in full while that is short.
std::string widthText(double width) {
  const std::string shortest = shortestNumber(width);
  return shortest.size() <= kWidestNumber ? shortest : fittedText(width, 0);
}

// The words of a legend's key after its sample; returns where the next key
// goes.
double keyWords(SvgWriter& svg, double x, double y, std::string_view words) {
  // About the width of a character of the 12-pixel sans-serif face.
  constexpr double kCharacterWidth = 6.3;
  svg.text(x + 30, y + 4, words, "font-size=\"12\"");
  return x + 30 + kCharacterWidth * static_cast<double>(words.size()) + 28;
}

void drawLegend(SvgWriter& svg, const PlotRun& run, double y) {
  const bool stepwise = drawnStepByStep(run);
  double x = kLeft;
  if (stepwise) {
    sampleLine(svg, x, y, "stroke=\"#555555\" stroke-width=\"1.5\"");
    x = keyWords(svg, x, y, "count, step by step");
  } else {
    sampleBand(svg, x, y);
    x = keyWords(svg, x, y, "10 % to 90 % of the time, and mean");
    sampleOutline(svg, x, y);
    x = keyWords(svg, x, y, "least and most");
    sampleLine(svg, x, y, stroke(kInk, "stroke-width=\"1.2\""));
    x = keyWords(svg, x, y, "running mean");
  }
  sampleLine(svg, x, y, "stroke=\"#555555\" stroke-dasharray=\"7 4\"");
  x = keyWords(svg, x, y, "mean over the run");
  sampleLine(svg, x, y, stroke(kInk, "stroke-dasharray=\"2 3\""));
  keyWords(svg, x, y, "channel count");
  if (!stepwise) {
    svg.text(kLeft, y + 20,
             "Each band, outline and mean is of one time bin of " + widthText(drawnBinWidth(run)) +
                 " (the trace's time units).",
             "font-size=\"12\"");
  }
}

// The lines under the title: what the picture shows, and why it ends where
// it does when the trace did not end the run.
std::array<std::string, 2> headline(const PlotRun& run, const ReportFigures& figures) {
  const std::string lines = groupedText(run.lines()) + (run.lines() == 1 ? " line" : " lines");
  if (run.overflow().line != 0) {
    return {"Stopped at line " + groupedText(run.overflow().line) + ": entity " +
                std::to_string(run.overflow().id) + " would be the 21st in the " +
                std::string(infoOf(run.overflow().record).words) + ",",
            "where tracestat ends with \"Greska dodaj id\" and writes no report; the picture shows the run "
            "before that line."};
  }
  if (!run.ended()) {
    return {"No end-of-run line (vsim): the picture ends at the last event's time, " +
                fittedText(run.endTime(), 3) + ", after " + lines + ".",
            "Without it the report's mean numbers inside come out inf or nan."};
  }
  std::string after;
  if (run.endTime() > run.state().simTime) {
    // Events after the end-of-run line, or an end time earlier than an
    // event's: the run's clock went on past the report's.
    after = "An event comes later than the end of the run: the picture runs on to " +
            fittedText(run.endTime(), 3) + ", beyond the report's simulation time.";
  }
  return {"Simulation time " + figureText(figures[0]) + " (the trace's time units), " + lines + ".", after};
}

// A name of at most kLongest characters: a longer one loses its start,
// whole characters of UTF-8 at a time.
std::string shortened(std::string_view name) {
  constexpr std::size_t kLongest = 72;
  const auto startsCharacter = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  std::size_t characters = 0;
  std::size_t cut = name.size();
  for (std::size_t at = name.size(); at-- > 0;) {
    if (startsCharacter(name[at])) {
      ++characters;
      if (characters <= kLongest - 3) {
        cut = at;
      }
    }
  }
  return characters <= kLongest ? std::string(name) : "..." + std::string(name.substr(cut));
}

}  // namespace

std::string drawPlot(const PlotRun& run, std::string_view traceName) {
  const ReportFigures figures = reportFigures(run.state());
  const double histogramTop = kSeriesTop + kRecords * kSeriesPitch + 46;
  const double height = histogramTop + 2 * kHistogramPitchY - 20;
  SvgWriter svg(kWidth, height,
                "font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\" fill=\"" +
                    std::string(kInk) + "\"");
  svg.rect(0, 0, kWidth, height, "fill=\"#FFFFFF\"");
  svg.text(kLeft, 30, "Run of " + shortened(traceName), "font-size=\"18\" font-weight=\"bold\"");
  const std::array<std::string, 2> lines = headline(run, figures);
  svg.text(kLeft, 50, lines[0], "font-size=\"13\"");
  if (!lines[1].empty()) {
    svg.text(kLeft, 66, lines[1], "font-size=\"13\"");
  }
  drawLegend(svg, run, 90);
  const AxisTicks timeTicks = axisTicks(run.endTime() > 0 ? run.endTime() : 1.0, 8, AxisKind::measure);
  for (int panel = 0; panel < kRecords; ++panel) {
    drawSeries(svg, run, figures, kPanelRecords[static_cast<std::size_t>(panel)],
               kSeriesTop + panel * kSeriesPitch, timeTicks, panel + 1 == kRecords);
  }
  for (int panel = 0; panel < kRecords; ++panel) {
    drawHistogram(svg, run, figures, kPanelRecords[static_cast<std::size_t>(panel)],
                  kLeft + (panel % 2) * kHistogramPitchX, histogramTop + (panel / 2) * kHistogramPitchY);
  }
  return std::move(svg).finish();
}

}  // namespace tracestat
