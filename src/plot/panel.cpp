/*
 * Turns record and panel numbers into looks, and data values into pixels, for the code that draws
 * panels. Frame clamps and scales each value, and the axis functions place their ticks through the
 * same Frame as the curves, so the two line up. Legend first collects keys and works out their
 * places only on demand. Both its row count and its drawing come from that one calculation, so the
 * space reserved matches what is drawn.
 */
#include "plot/panel.h"

#include <algorithm>
#include <cmath>

#include "plot/number_text.h"

namespace tracestat {
namespace {

// One row a record, in kRecordInfo's order. Okabe and Ito's palette, which
// stays distinct for the common kinds of colour blindness: blue, vermillion,
// bluish green, reddish purple. Each service point's queue comes just above it.
constexpr auto kLooks = std::to_array<RecordLook>({
    {"Universal waiting queue", "entities", "waiting time", "Waiting time", "#0072B2", 0},
    {"Packet waiting queue", "entities", "waiting time", "Waiting time", "#D55E00", 2},
    {"Universal service point", "busy channels", "service time", "Service time", "#009E73", 1},
    {"Packet service point", "busy channel", "service time", "Service time", "#CC79A7", 3},
});
// to_array takes its size from the entries, so a record added without a look stops the build here.
static_assert(kLooks.size() == kRecords);

// The record each panel shows, the inverse of kLooks' panels.
constexpr std::array<int, kRecords> kPanelRecords = [] {
  // Inverts the panel column: records 0 to 3 have panels 0, 2, 1, 3, which gives {0, 2, 1, 3} here
  // too. The -1 marks a panel not yet claimed. Two records sharing a panel leave another at -1,
  // which the assertion below catches.
  std::array<int, kRecords> records{};
  records.fill(-1);
  for (int record = 0; record < kRecords; ++record) {
    records[static_cast<std::size_t>(kLooks[static_cast<std::size_t>(record)].panel)] = record;
  }
  return records;
}();
static_assert(std::ranges::find(kPanelRecords, -1) == kPanelRecords.end(), "every panel shows one record");

}  // namespace

// These three lookups index without a range check: the argument must be from 0 to kRecords - 1.
const RecordLook& lookOf(int record) { return kLooks[static_cast<std::size_t>(record)]; }
const RecordInfo& infoOf(int record) { return kRecordInfo[static_cast<std::size_t>(record)]; }
int recordOfPanel(int panel) { return kPanelRecords[static_cast<std::size_t>(panel)]; }

// Neither argument is escaped: more must already be well-formed attributes, and is set off by one
// space.
std::string stroke(std::string_view colour, std::string_view more) {
  std::string attributes = "stroke=\"" + std::string(colour) + "\"";
  if (!more.empty()) {
    attributes += ' ';
    attributes += more;
  }
  return attributes;
}

std::string fill(std::string_view colour, std::string_view more) {
  std::string attributes = "fill=\"" + std::string(colour) + "\"";
  if (!more.empty()) {
    attributes += ' ';
    attributes += more;
  }
  return attributes;
}

// SVG's y grows downwards, so the scaled height is taken off the bottom edge. An empty range with
// value at yLow divides 0 by 0, which share turns into the bottom.
double Frame::y(double value) const {
  if (logY) {
    // A count below yLow, 0 among them, stands at the bottom.
    const double low = std::log10(yLow);
    // With yLow 1 and yHigh 1000, a value of 10 gives (1 - 0) / (3 - 0), a third of the height.
    // The test keeps zero and negative values away from the logarithm; yLow itself must be above
    // 0.
    const double ratio = value > 0 ? (std::log10(value) - low) / (std::log10(yHigh) - low) : 0.0;
    return top + height - share(ratio) * height;
  }
  return top + height - share((value - yLow) / (yHigh - yLow)) * height;
}

void drawYAxis(SvgWriter& svg, const Frame& frame, const AxisTicks& ticks, std::string_view label) {
  for (const double value : ticks.values) {
    const double y = frame.y(value);
    svg.line(frame.left, y, frame.right(), y, stroke(kGrid));
    // The baseline sits 4 pixels below the grid line so that the digits look centred on it.
    svg.text(frame.left - 6, y + 4, tickLabel(ticks, value), "text-anchor=\"end\"");
  }
  svg.line(frame.left, frame.top, frame.left, frame.bottom(), stroke(kInk));
  const double middle = frame.top + frame.height / 2;
  // The rotation is about the label's own anchor point; about the origin it would swing the text
  // away from the axis.
  svg.text(frame.left - 44, middle, label,
           "text-anchor=\"middle\" transform=\"rotate(-90 " + fixedText(frame.left - 44, 1) + " " +
               fixedText(middle, 1) + ")\"");
}

void drawXAxis(SvgWriter& svg, const Frame& frame, const AxisTicks& ticks, std::string_view label) {
  for (const double value : ticks.values) {
    const double x = frame.x(value);
    svg.line(x, frame.bottom(), x, frame.bottom() + 4, stroke(kInk));
    svg.text(x, frame.bottom() + 17, tickLabel(ticks, value), "text-anchor=\"middle\"");
  }
  svg.line(frame.left, frame.bottom(), frame.right(), frame.bottom(), stroke(kInk));
  if (!label.empty()) {
    svg.text(frame.left + frame.width / 2, frame.bottom() + 34, label, "text-anchor=\"middle\"");
  }
}

void drawAxes(SvgWriter& svg, const Frame& frame, const AxisTicks& xTicks, const AxisTicks& yTicks,
              std::string_view xLabel, std::string_view yLabel) {
  // The y axis goes first so that the x axis' line covers a grid line at the bottom edge.
  drawYAxis(svg, frame, yTicks, yLabel);
  drawXAxis(svg, frame, xTicks, xLabel);
}

std::string figureText(const Figure& figure) {
  const std::string text = formatFigure(figure);
  return text.size() <= kWidestNumber ? text : fittedText(figure.number(), 3);
}

// The record and name must match an entry, since the search result is dereferenced directly. The
// reference points into figures and lasts no longer than it does.
const Figure& figureOf(const ReportFigures& figures, int record, std::string_view name) {
  const std::string_view key = infoOf(record).key;
  return *std::find_if(figures.begin(), figures.end(),
                       [&](const Figure& figure) { return figure.record == key && figure.name == name; });
}

// Walks back from the end, counting the bytes that start a character; UTF-8 continuation bytes
// have the form 10xxxxxx. cut stops moving after 69 characters, leaving room for the three dots:
// of 80 ASCII characters the last 69 are kept, from index 11.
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

// The key keeps its own copies, so the caller's text may be temporary.
void Legend::line(std::string_view attributes, std::string_view words) {
  keys_.push_back({Sample::line, std::string(attributes), std::string(words)});
}
void Legend::band(std::string_view words) { keys_.push_back({Sample::band, {}, std::string(words)}); }
void Legend::outline(std::string_view words) { keys_.push_back({Sample::outline, {}, std::string(words)}); }
void Legend::shade(std::string_view words) { keys_.push_back({Sample::shade, {}, std::string(words)}); }

std::vector<std::pair<double, int>> Legend::places() const {
  std::vector<std::pair<double, int>> places;
  double x = left_;
  int row = 0;
  for (const Key& key : keys_) {
    // 24 pixels of sample, a gap of 6, then the words' estimated width. The size is in bytes, so
    // non-ASCII words are reckoned wider than they are.
    const double width = 30 + kCharacterWidth * static_cast<double>(key.words.size());
    // A key already at the left edge stays there even when too wide, so no row is left empty. From
    // 0 to 200, two keys of 10 characters take 93 each: the second would run from 121 to 214, so
    // it wraps.
    if (x > left_ && x + width > right_) {
      x = left_;
      ++row;
    }
    places.emplace_back(x, row);
    x += width + 28;
  }
  return places;
}

// Rows never decrease along the keys, so the last key's row gives the count; without keys there is
// no last one to read.
int Legend::rows() const { return keys_.empty() ? 0 : places().back().second + 1; }

void Legend::draw(SvgWriter& svg, double y) const {
  const std::vector<std::pair<double, int>> where = places();
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    const Key& key = keys_[i];
    const double x = where[i].first;
    const double middle = y + kRowPitch * where[i].second;
    switch (key.sample) {
      case Sample::line:
        svg.line(x, middle, x + 24, middle, key.attributes);
        break;
      case Sample::band:
        svg.rect(x, middle - 5, 24, 10, "fill=\"#888888\" fill-opacity=\"0.35\"");
        svg.line(x, middle, x + 24, middle, "stroke=\"#555555\" stroke-width=\"1.2\"");
        break;
      case Sample::outline: {
        const std::string attributes = stroke("#555555", "stroke-width=\"0.6\" stroke-opacity=\"0.7\"");
        svg.line(x, middle - 7, x + 24, middle - 7, attributes);
        svg.line(x, middle + 7, x + 24, middle + 7, attributes);
        break;
      }
      case Sample::shade:
        svg.rect(x, middle - 7, 24, 14, "fill=\"#000000\" fill-opacity=\"0.08\"");
        break;
    }
    svg.text(x + 30, middle + 4, key.words, "font-size=\"12\"");
  }
}

}  // namespace tracestat
