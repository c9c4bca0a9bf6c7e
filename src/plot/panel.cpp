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

}  // namespace

const RecordLook& lookOf(int record) { return kLooks[static_cast<std::size_t>(record)]; }
const RecordInfo& infoOf(int record) { return kRecordInfo[static_cast<std::size_t>(record)]; }
int recordOfPanel(int panel) { return kPanelRecords[static_cast<std::size_t>(panel)]; }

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

double Frame::y(double value) const {
  if (logY) {
    // A count below yLow, 0 among them, stands at the bottom.
    const double low = std::log10(yLow);
    const double ratio = value > 0 ? (std::log10(value) - low) / (std::log10(yHigh) - low) : 0.0;
    return top + height - share(ratio) * height;
  }
  return top + height - share((value - yLow) / (yHigh - yLow)) * height;
}

void drawYAxis(SvgWriter& svg, const Frame& frame, const AxisTicks& ticks, std::string_view label) {
  for (const double value : ticks.values) {
    const double y = frame.y(value);
    svg.line(frame.left, y, frame.right(), y, stroke(kGrid));
    svg.text(frame.left - 6, y + 4, tickLabel(ticks, value), "text-anchor=\"end\"");
  }
  svg.line(frame.left, frame.top, frame.left, frame.bottom(), stroke(kInk));
  const double middle = frame.top + frame.height / 2;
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
  drawYAxis(svg, frame, yTicks, yLabel);
  drawXAxis(svg, frame, xTicks, xLabel);
}

std::string figureText(const Figure& figure) {
  const std::string text = formatFigure(figure);
  return text.size() <= kWidestNumber ? text : fittedText(figure.number(), 3);
}

const Figure& figureOf(const ReportFigures& figures, int record, std::string_view name) {
  const std::string_view key = infoOf(record).key;
  return *std::find_if(figures.begin(), figures.end(),
                       [&](const Figure& figure) { return figure.record == key && figure.name == name; });
}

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

void Legend::line(std::string_view attributes, std::string_view text) {
  svg_.line(x_, y_, x_ + 24, y_, attributes);
  words(text);
}

void Legend::band(std::string_view text) {
  svg_.rect(x_, y_ - 5, 24, 10, "fill=\"#888888\" fill-opacity=\"0.35\"");
  svg_.line(x_, y_, x_ + 24, y_, "stroke=\"#555555\" stroke-width=\"1.2\"");
  words(text);
}

void Legend::outline(std::string_view text) {
  const std::string attributes = stroke("#555555", "stroke-width=\"0.6\" stroke-opacity=\"0.7\"");
  svg_.line(x_, y_ - 7, x_ + 24, y_ - 7, attributes);
  svg_.line(x_, y_ + 7, x_ + 24, y_ + 7, attributes);
  words(text);
}

void Legend::shade(std::string_view text) {
  svg_.rect(x_, y_ - 7, 24, 14, "fill=\"#000000\" fill-opacity=\"0.08\"");
  words(text);
}

void Legend::words(std::string_view text) {
  svg_.text(x_ + 30, y_ + 4, text, "font-size=\"12\"");
  x_ += 30 + kCharacterWidth * static_cast<double>(text.size()) + 28;
}

}  // namespace tracestat
