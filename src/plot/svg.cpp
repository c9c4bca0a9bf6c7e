#include "plot/svg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "cli/escape.h"
#include "core/report.h"

namespace tracestat {
namespace {

// Okabe and Ito's palette, which stays distinct for the common kinds of
// colour blindness: blue, vermillion, bluish green, reddish purple.
constexpr std::array<std::string_view, kRecords> kColours = {"#0072B2", "#D55E00", "#009E73", "#CC79A7"};
constexpr std::string_view kInk = "#222222";
constexpr std::string_view kGrid = "#E4E4E4";

constexpr double kWidth = 960;
constexpr double kLeft = 72;        // room for the y axis' ticks and label
constexpr double kPlotWidth = 712;  // leaves 176 on the right for the figures
constexpr double kSeriesHeight = 104;
constexpr double kSeriesPitch = 156;  // from one series panel's top to the next one's
constexpr double kSeriesTop = 132;
constexpr double kHistogramWidth = 260;  // leaves 210 on the right for the figures
constexpr double kHistogramHeight = 130;
constexpr double kHistogramPitchX = 470;
constexpr double kHistogramPitchY = 200;

// Drawn from the top: each service point's queue, then the service point.
constexpr std::array<int, kRecords> kPanelOrder = {0, 2, 1, 3};

struct Names {
  std::string_view title;
  std::string_view axis;      // what the count is
  std::string_view duration;  // what the histogram's durations are
  std::string_view durationTitle;
};
constexpr std::array<Names, kRecords> kNames = {{
    {"Universal waiting queue (UNIVERZALNI)", "entities", "waiting time", "Waiting time, universal queue"},
    {"Packet waiting queue (PAKETSKI)", "entities", "waiting time", "Waiting time, packet queue"},
    {"Universal service point (UNIVERZALNI)", "busy channels", "service time",
     "Service time, universal service point"},
    {"Packet service point (PAKETSKI)", "busy channel", "service time", "Service time, packet service point"},
}};

void appendXml(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// Coordinates with one decimal: a tenth of a pixel is finer than any screen.
void appendCoordinate(std::string& out, double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  out.append(text, result.ptr);
}

std::string fixed(double value, int decimals) {
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, result.ptr);
}

// A count with its thousands set apart by commas: 1,000,003.
std::string grouped(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), 1, ',');
  }
  return digits;
}

// Tick values 0, step, 2 step, ... up to top, with step 1, 2 or 5 times a
// power of ten, about target of them; integer steps only when whole is set.
// With beyond set, the last tick is at or beyond top.
struct Ticks {
  double step = 1;
  int decimals = 0;
  std::vector<double> values;
};

Ticks ticksUpTo(double top, int target, bool whole, bool beyond = false) {
  Ticks ticks;
  const double raw = top / target;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  ticks.step = 10 * power;
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= raw) {
      ticks.step = factor * power;
      break;
    }
  }
  if (whole) {
    ticks.step = std::max(ticks.step, 1.0);
  }
  // At the ends of the doubles a power of ten is 0 or beyond them: the axis
  // then has its ends alone.
  if (!(ticks.step > 0) || !std::isfinite(ticks.step)) {
    ticks.step = top;
  }
  ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(ticks.step) + 1e-9)));
  ticks.values.push_back(0.0);
  for (int i = 1; i <= 2 * target + 1; ++i) {
    const double value = i * ticks.step;
    if (!std::isfinite(value) || value > top * (1 + 1e-9)) {
      break;
    }
    ticks.values.push_back(value);
  }
  const double next = static_cast<double>(ticks.values.size()) * ticks.step;
  if (beyond && ticks.values.back() < top && std::isfinite(next)) {
    ticks.values.push_back(next);
  }
  return ticks;
}

// A tick label: plain decimals, whole numbers with their thousands set
// apart, thousands of whole counts as "k", and for very large or small
// values the shortest scientific form.
std::string tickLabel(double value, const Ticks& ticks, bool whole) {
  if (whole && ticks.step >= 1000 && ticks.step < 1e7 && value != 0) {
    return fixed(value / 1000, std::max(0, 3 - static_cast<int>(std::floor(std::log10(ticks.step))))) + "k";
  }
  if (ticks.step >= 1e7 || ticks.step < 1e-4) {
    if (value == 0) {
      return "0";
    }
    // A multiple of the step, 1, 2 or 5 times a power of ten, needs its
    // digits down to that power and no more: 3e-09, not 3.0000000000000004e-09.
    const int digits = std::max(0, static_cast<int>(std::floor(std::log10(value) + 1e-9) -
                                                    std::floor(std::log10(ticks.step) + 1e-9)));
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits);
    return std::string(text, result.ptr);
  }
  if (ticks.decimals == 0) {
    return grouped(static_cast<std::uint64_t>(value));
  }
  return fixed(value, ticks.decimals);
}

class Svg {
 public:
  std::string out;

  // An element's start, up to its last attribute: its coordinates, then
  // the attributes given as text.
  void open(std::string_view name, std::initializer_list<std::pair<std::string_view, double>> coordinates,
            std::string_view attributes) {
    out += '<';
    out += name;
    for (const auto& [attribute, value] : coordinates) {
      out += ' ';
      out += attribute;
      out += "=\"";
      appendCoordinate(out, value);
      out += '"';
    }
    if (!attributes.empty()) {
      out += ' ';
      out += attributes;
    }
  }

  void text(double x, double y, std::string_view content, std::string_view attributes = {}) {
    open("text", {{"x", x}, {"y", y}}, attributes);
    out += '>';
    appendXml(out, content);
    out += "</text>\n";
  }

  void line(double x1, double y1, double x2, double y2, std::string_view attributes) {
    open("line", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}}, attributes);
    out += "/>\n";
  }

  void rect(double x, double y, double width, double height, std::string_view attributes) {
    open("rect", {{"x", x}, {"y", y}, {"width", width}, {"height", height}}, attributes);
    out += "/>\n";
  }

  // A path's data, point by point: move, then lines.
  void point(char command, double x, double y) {
    out += command;
    appendCoordinate(out, x);
    out += ',';
    appendCoordinate(out, y);
  }
};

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

void drawAxes(Svg& svg, const Frame& frame, const Ticks& xTicks, const Ticks& yTicks, std::string_view xLabel,
              std::string_view yLabel) {
  for (const double value : yTicks.values) {
    const double y = frame.y(value);
    svg.line(frame.left, y, frame.right(), y, "stroke=\"" + std::string(kGrid) + "\"");
    svg.text(frame.left - 6, y + 4, tickLabel(value, yTicks, true), "text-anchor=\"end\"");
  }
  for (const double value : xTicks.values) {
    const double x = frame.x(value);
    svg.line(x, frame.bottom(), x, frame.bottom() + 4, "stroke=\"" + std::string(kInk) + "\"");
    svg.text(x, frame.bottom() + 17, tickLabel(value, xTicks, false), "text-anchor=\"middle\"");
  }
  svg.line(frame.left, frame.bottom(), frame.right(), frame.bottom(), "stroke=\"" + std::string(kInk) + "\"");
  svg.line(frame.left, frame.top, frame.left, frame.bottom(), "stroke=\"" + std::string(kInk) + "\"");
  if (!xLabel.empty()) {
    svg.text(frame.left + frame.width / 2, frame.bottom() + 34, xLabel, "text-anchor=\"middle\"");
  }
  const double middle = frame.top + frame.height / 2;
  svg.text(frame.left - 44, middle, yLabel,
           "text-anchor=\"middle\" transform=\"rotate(-90 " + fixed(frame.left - 44, 1) + " " +
               fixed(middle, 1) + ")\"");
}

const Figure& figureOf(const ReportFigures& figures, int record, std::string_view name) {
  const std::string_view key = kRecordInfo[static_cast<std::size_t>(record)].key;
  return *std::find_if(figures.begin(), figures.end(),
                       [&](const Figure& figure) { return figure.record == key && figure.name == name; });
}

// A count step by step: along to each change's time, then up or down to its
// value, so that a value held for no time is a vertical stroke.
void drawSteps(Svg& svg, const Frame& frame, const StepSeries& series, double end,
               const std::string& colour) {
  std::string& out = svg.out;
  out += "<path fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" d=\"";
  svg.point('M', frame.x(0), frame.y(0));
  for (const Step& step : series.steps()) {
    out += 'H';
    appendCoordinate(out, frame.x(step.time));
    out += 'V';
    appendCoordinate(out, frame.y(static_cast<double>(step.value)));
  }
  out += 'H';
  appendCoordinate(out, frame.x(end));
  out += "\"/>\n";
}

// A binned count: each bin's range, least to most, as one band, its
// time-weighted mean as a line over it, and the running mean from time 0,
// which settles where the run has left its start-up stretch.
void drawBins(Svg& svg, const Frame& frame, const std::vector<SeriesBin>& bins, const std::string& colour) {
  std::string& out = svg.out;
  out += "<path fill=\"" + colour + "\" fill-opacity=\"0.3\" stroke=\"none\" d=\"";
  char command = 'M';
  for (const SeriesBin& bin : bins) {
    svg.point(command, frame.x(bin.start), frame.y(static_cast<double>(bin.max)));
    command = 'L';
    svg.point(command, frame.x(bin.end), frame.y(static_cast<double>(bin.max)));
  }
  for (auto bin = bins.rbegin(); bin != bins.rend(); ++bin) {
    svg.point('L', frame.x(bin->end), frame.y(static_cast<double>(bin->min)));
    svg.point('L', frame.x(bin->start), frame.y(static_cast<double>(bin->min)));
  }
  out += "Z\"/>\n";
  out += "<path fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.2\" d=\"";
  command = 'M';
  for (const SeriesBin& bin : bins) {
    if (std::isnan(bin.mean)) {
      continue;
    }
    svg.point(command, frame.x(bin.start), frame.y(bin.mean));
    command = 'L';
    svg.point(command, frame.x(bin.end), frame.y(bin.mean));
  }
  out += "\"/>\n";
  out += "<path fill=\"none\" stroke=\"" + std::string(kInk) + "\" stroke-width=\"1.2\" d=\"";
  command = 'M';
  double area = 0.0;
  for (const SeriesBin& bin : bins) {
    area += std::isnan(bin.mean) ? 0.0 : bin.mean * (bin.end - bin.start);
    if (bin.end > 0) {
      svg.point(command, frame.x(bin.end), frame.y(area / bin.end));
      command = 'L';
    }
  }
  out += "\"/>\n";
}

void drawSeries(Svg& svg, const PlotRun& run, const ReportFigures& figures, int record, double top,
                const Ticks& timeTicks, bool lastPanel) {
  const StepSeries& series = run.series(record);
  const int channels = kRecordInfo[static_cast<std::size_t>(record)].channels;
  const std::int64_t most = figureOf(figures, record, "max").count;
  const double end = run.endTime() > 0 ? run.endTime() : 1.0;
  const Ticks yTicks = ticksUpTo(static_cast<double>(std::max<std::int64_t>({most, channels, 1})), 4, true);
  const double yTop =
      std::max(yTicks.values.back(), static_cast<double>(std::max<std::int64_t>(most, channels))) * 1.08;
  const Frame frame{kLeft, top, kPlotWidth, kSeriesHeight, end, yTop};
  const std::string colour(kColours[static_cast<std::size_t>(record)]);
  const Names& names = kNames[static_cast<std::size_t>(record)];

  svg.text(kLeft, top - 10, names.title, "font-size=\"14\" font-weight=\"bold\"");
  drawAxes(svg, frame, timeTicks, yTicks, lastPanel ? "simulation time (in the trace's time units)" : "",
           names.axis);

  if (channels > 0) {
    const double y = frame.y(channels);
    svg.line(frame.left, y, frame.right(), y,
             "stroke=\"" + std::string(kInk) + "\" stroke-dasharray=\"2 3\"");
    svg.text(frame.right() - 4, y - 4, std::to_string(channels) + (channels == 1 ? " channel" : " channels"),
             "text-anchor=\"end\" font-size=\"11\" fill=\"" + std::string(kInk) + "\"");
  }

  if (series.exact()) {
    drawSteps(svg, frame, series, run.endTime(), colour);
  } else {
    drawBins(svg, frame, series.bins(), colour);
  }

  // The report's figures beside the curve, the mean at its own height.
  const bool queue = channels == 0;
  const Figure& mean = figureOf(figures, record, queue ? "mean_content" : "mean_busy");
  double textY = frame.top + 12;
  if (std::isfinite(mean.value)) {
    const double y = frame.y(mean.value);
    svg.line(frame.left, y, frame.right(), y, "stroke=\"" + colour + "\" stroke-dasharray=\"7 4\"");
    textY = std::clamp(y + 4, frame.top + 12, frame.bottom() - 30);
  }
  const std::string attributes = "fill=\"" + colour + "\" font-weight=\"bold\"";
  const double textX = frame.right() + 10;
  svg.text(textX, textY, std::string(queue ? "mean length " : "mean busy ") + formatFigure(mean), attributes);
  if (queue) {
    svg.text(textX, textY + 16, "longest " + formatFigure(figureOf(figures, record, "max")), attributes);
    svg.text(textX, textY + 32, "mean wait " + formatFigure(figureOf(figures, record, "mean_wait")),
             attributes);
  } else {
    svg.text(textX, textY + 16, "utilisation " + formatFigure(figureOf(figures, record, "utilization")),
             attributes);
    svg.text(textX, textY + 32, "most busy " + formatFigure(figureOf(figures, record, "max")), attributes);
  }
}

void drawHistogram(Svg& svg, const PlotRun& run, const ReportFigures& figures, int record, double left,
                   double top) {
  const Histogram& histogram = run.durations(record);
  const Names& names = kNames[static_cast<std::size_t>(record)];
  const std::string colour(kColours[static_cast<std::size_t>(record)]);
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
  const Ticks xTicks = ticksUpTo(span, 4, false, true);
  const Ticks yTicks = ticksUpTo(static_cast<double>(std::max<std::uint64_t>(most, 1)), 4, true);
  const double xTop = std::max(span, xTicks.values.back());
  const double yTop = std::max(yTicks.values.back(), static_cast<double>(most)) * 1.08;
  const Frame frame{left, top, kHistogramWidth, kHistogramHeight, xTop, yTop};
  const bool queue = kRecordInfo[static_cast<std::size_t>(record)].channels == 0;

  svg.text(left, top - 10, names.durationTitle, "font-size=\"14\" font-weight=\"bold\"");
  drawAxes(svg, frame, xTicks, yTicks, names.duration, "entities");
  const Figure& mean = figureOf(figures, record, queue ? "mean_wait" : "mean_service");
  if (std::isfinite(mean.value) && mean.value >= 0 && mean.value <= xTop) {
    const double x = frame.x(mean.value);
    svg.line(x, frame.top, x, frame.bottom(), "stroke=\"" + colour + "\" stroke-dasharray=\"7 4\"");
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
  svg.text(noteX, noteY, std::string(queue ? "mean wait " : "mean service ") + formatFigure(mean),
           "font-weight=\"bold\" fill=\"" + colour + "\"");
  const auto note = [&](const std::string& words) {
    noteY += 15;
    svg.text(noteX, noteY, words, "font-size=\"11\"");
  };
  note(grouped(histogram.total()) + (queue ? " left the queue" : " released"));
  if (histogram.zeros() > 0) {
    note(grouped(histogram.zeros()) + (queue ? " of them at once" : " of them at 0"));
    note("(the dark bar at 0)");
  }
  if (histogram.others() > 0) {
    note(grouped(histogram.others()) + " below 0 or not finite,");
    note("not drawn");
  }
}

// The legend's key: a short sample of a line or a band, and its words;
// returns where the next key goes.
double drawKey(Svg& svg, double x, double y, std::string_view sample, std::string_view words) {
  // About the width of a character of the 12-pixel sans-serif face.
  constexpr double kCharacterWidth = 6.3;
  svg.out += sample;
  svg.text(x + 30, y + 4, words, "font-size=\"12\"");
  return x + 30 + kCharacterWidth * static_cast<double>(words.size()) + 28;
}

std::string sampleLine(double x, double y, std::string_view attributes) {
  Svg svg;
  svg.line(x, y, x + 24, y, attributes);
  return svg.out;
}

std::string sampleBand(double x, double y) {
  Svg svg;
  svg.rect(x, y - 6, 24, 12, "fill=\"#888888\" fill-opacity=\"0.35\"");
  svg.line(x, y, x + 24, y, "stroke=\"#555555\" stroke-width=\"1.2\"");
  return svg.out;
}

void drawLegend(Svg& svg, const PlotRun& run, double y) {
  bool binned = false;
  for (int record = 0; record < kRecords; ++record) {
    binned = binned || !run.series(record).exact();
  }
  double x = kLeft;
  if (binned) {
    x = drawKey(svg, x, y, sampleBand(x, y), "least to most, and mean, in each time bin");
    x = drawKey(svg, x, y, sampleLine(x, y, "stroke=\"" + std::string(kInk) + "\" stroke-width=\"1.2\""),
                "running mean from 0");
  } else {
    x = drawKey(svg, x, y, sampleLine(x, y, "stroke=\"#555555\" stroke-width=\"1.5\""),
                "count, step by step");
  }
  x = drawKey(svg, x, y, sampleLine(x, y, "stroke=\"#555555\" stroke-dasharray=\"7 4\""),
              "mean over the run");
  drawKey(svg, x, y, sampleLine(x, y, "stroke=\"" + std::string(kInk) + "\" stroke-dasharray=\"2 3\""),
          "channel count");
}

// The lines under the title: what the picture shows, and why it ends where
// it does when the trace did not end the run.
std::array<std::string, 2> headline(const PlotRun& run, const ReportFigures& figures) {
  const std::string lines = grouped(run.lines()) + (run.lines() == 1 ? " line" : " lines");
  if (run.overflow().line != 0) {
    const int record = run.overflow().record;
    return {"Stopped at line " + grouped(run.overflow().line) + ": entity " +
                std::to_string(run.overflow().id) + " would be the 21st in the " +
                std::string(kRecordInfo[static_cast<std::size_t>(record)].words) + ",",
            "where tracestat ends with \"Greska dodaj id\" and writes no report; the picture shows the run "
            "before "
            "that line."};
  }
  if (!run.ended()) {
    return {"No end-of-run line (vsim): the picture ends at the last event's time, " +
                fixed(run.endTime(), 3) + ", after " + lines + ".",
            "Without it the report's mean numbers inside come out inf or nan."};
  }
  std::string after;
  if (run.endTime() > run.state().simTime) {
    // Events after the end-of-run line, or an end time earlier than an
    // event's: the run's clock went on past the report's.
    after = "An event comes later than the end of the run: the picture runs on to " +
            fixed(run.endTime(), 3) + ", beyond the report's simulation time.";
  }
  return {"Simulation time " + formatFigure(figures[0]) + " (the trace's time units), " + lines + ".", after};
}

// A name of at most kLongest characters: a longer one loses its start.
std::string shortened(std::string name) {
  constexpr std::size_t kLongest = 72;
  return name.size() <= kLongest ? name : "..." + name.substr(name.size() - (kLongest - 3));
}

}  // namespace

std::string drawPlot(const PlotRun& run, std::string_view traceName) {
  const ReportFigures figures = reportFigures(run.state());
  const double histogramTop = kSeriesTop + kRecords * kSeriesPitch + 46;
  const double height = histogramTop + 2 * kHistogramPitchY - 20;
  Svg svg;
  svg.out.reserve(256 * 1024);
  svg.out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg.out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + fixed(kWidth, 0) +
             "\" height=\"" + fixed(height, 0) + "\" viewBox=\"0 0 " + fixed(kWidth, 0) + " " +
             fixed(height, 0) +
             "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\" fill=\"" +
             std::string(kInk) + "\">\n";
  svg.rect(0, 0, kWidth, height, "fill=\"#FFFFFF\"");
  svg.text(kLeft, 30, "Run of " + shortened(escaped(traceName)), "font-size=\"18\" font-weight=\"bold\"");
  const std::array<std::string, 2> lines = headline(run, figures);
  svg.text(kLeft, 50, lines[0], "font-size=\"13\"");
  if (!lines[1].empty()) {
    svg.text(kLeft, 66, lines[1], "font-size=\"13\"");
  }
  drawLegend(svg, run, 90);
  const Ticks timeTicks = ticksUpTo(run.endTime() > 0 ? run.endTime() : 1.0, 8, false);
  for (int i = 0; i < kRecords; ++i) {
    drawSeries(svg, run, figures, kPanelOrder[static_cast<std::size_t>(i)], kSeriesTop + i * kSeriesPitch,
               timeTicks, i + 1 == kRecords);
  }
  for (int i = 0; i < kRecords; ++i) {
    drawHistogram(svg, run, figures, kPanelOrder[static_cast<std::size_t>(i)],
                  kLeft + (i % 2) * kHistogramPitchX, histogramTop + (i / 2) * kHistogramPitchY);
  }
  svg.out += "</svg>\n";
  return std::move(svg.out);
}

}  // namespace tracestat
