// What every panel of the pictures shares: the records' looks, a plot
// area's frame with its scales, its axes, and the texts beside it.

#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records.h"
#include "core/report.h"
#include "plot/axis_ticks.h"
#include "plot/svg_writer.h"

namespace tracestat {

// What the picture says and shows of a record beyond kRecordInfo's facts.
struct RecordLook {
  std::string_view title;          // the count's panel, before the service point's name
  std::string_view countAxis;      // what the count is
  std::string_view durationAxis;   // what the histogram's durations are
  std::string_view durationTitle;  // the histogram's panel, before the record's words
  std::string_view colour;
  int panel;  // from the top among the counts, in reading order among the histograms
};

const RecordLook& lookOf(int record);
const RecordInfo& infoOf(int record);
// The record the panel-th panel shows, from the top or in reading order.
int recordOfPanel(int panel);

inline constexpr std::string_view kInk = "#222222";
inline constexpr std::string_view kGrid = "#E4E4E4";
inline constexpr std::string_view kQuiet = "#666666";  // notes beside the curves

// The strokes every picture draws alike, as attributes.
inline constexpr std::string_view kRunMeanDash = "stroke-dasharray=\"7 4\"";
// A percentile's mark in a histogram, dotted apart from the mean's dashes.
inline constexpr std::string_view kPercentileDash = "stroke-dasharray=\"2 3\"";
inline constexpr std::string_view kChannelDash = "stroke-dasharray=\"2 3\"";

// A stroke of colour, with what else the attributes say.
std::string stroke(std::string_view colour, std::string_view more = {});
// A fill of colour.
std::string fill(std::string_view colour, std::string_view more = {});

// A plot area with its scales: x from xLow to xHigh, y from yLow to yHigh,
// linear or logarithmic; a value beyond a scale's end is drawn at that end.
struct Frame {
  double left = 0.0;
  double top = 0.0;
  double width = 0.0;
  double height = 0.0;
  double xLow = 0.0;
  double xHigh = 1.0;
  double yLow = 0.0;
  double yHigh = 1.0;
  bool logY = false;

  double x(double value) const { return left + share((value - xLow) / (xHigh - xLow)) * width; }
  double y(double value) const;
  double bottom() const { return top + height; }
  double right() const { return left + width; }
  // Clamped to [0, 1]; a not-a-number (infinity over infinity) gives 0.
  static double share(double ratio) { return ratio >= 1 ? 1 : ratio > 0 ? ratio : 0; }
};

// The grid lines and labels of the y axis' ticks, its line and its label.
void drawYAxis(SvgWriter& svg, const Frame& frame, const AxisTicks& ticks, std::string_view label);
// The ticks and labels of the x axis, its line and its label (none for an
// empty one).
void drawXAxis(SvgWriter& svg, const Frame& frame, const AxisTicks& ticks, std::string_view label);
// Both.
void drawAxes(SvgWriter& svg, const Frame& frame, const AxisTicks& xTicks, const AxisTicks& yTicks,
              std::string_view xLabel, std::string_view yLabel);

// A figure of the report as the picture writes it: as the report does,
// unless that is too wide for the picture.
std::string figureText(const Figure& figure);
const Figure& figureOf(const ReportFigures& figures, int record, std::string_view name);

// The pictures' font size, in pixels, unless a text says otherwise.
inline constexpr int kPageFontSize = 12;

// About the width of a character of the sans-serif face at 12 pixels.
inline constexpr double kCharacterWidth = 6.3;

// A name of at most 72 characters: a longer one loses its start, whole
// characters of UTF-8 at a time.
std::string shortened(std::string_view name);

// A legend: keys, each a sample and its words, in rows from left to
// right, a key that would reach beyond right starting the next row.
class Legend {
 public:
  static constexpr double kRowPitch = 18;

  Legend(double left, double right) : left_(left), right_(right) {}
  // Keys with samples 24 pixels wide: a line of these attributes, a band
  // with its middle line, an outline above and below, a shaded stretch.
  void line(std::string_view attributes, std::string_view words);
  void band(std::string_view words);
  void outline(std::string_view words);
  void shade(std::string_view words);

  // The rows the keys take.
  int rows() const;
  // Draws the keys, the first row centred on y.
  void draw(SvgWriter& svg, double y) const;

 private:
  enum class Sample { line, band, outline, shade };
  struct Key {
    Sample sample;
    std::string attributes;
    std::string words;
  };
  // Where each key goes: its x, and its row.
  std::vector<std::pair<double, int>> places() const;

  double left_;
  double right_;
  std::vector<Key> keys_;
};

}  // namespace tracestat
