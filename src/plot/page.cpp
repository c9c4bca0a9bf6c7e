/*
 * Stacks the page from the top down, each offset derived from the one above, so extra lines or
 * legend rows push the panels down and lengthen the document. The constructor fixes the offsets
 * and draws the heading and legend. The position methods then only read those offsets, for callers
 * that draw panels through svg().
 */
#include "plot/page.h"

#include <algorithm>

#include "core/records.h"
#include "plot/count_panel.h"
#include "plot/histogram_panel.h"

namespace tracestat {
namespace {

constexpr double kTitleY = 30;
constexpr double kFirstLine = 50;
constexpr double kLinePitch = 16;

}  // namespace

Page::Layout Page::layoutFor(std::size_t lines, int legendRows, bool note) {
  Layout layout{};
  // Up to two lines leave the legend at 90, as 50 + 16 * 2 + 8 = 90; a third moves it to 106.
  layout.legendY = std::max(90.0, kFirstLine + kLinePitch * static_cast<double>(lines) + 8);
  layout.noteY = layout.legendY + Legend::kRowPitch * legendRows;
  layout.seriesTop = layout.noteY + (note ? 42 : 24);
  layout.histogramTop = layout.seriesTop + kRecords * kCountPitch + 52;
  layout.height = layout.histogramTop + 2 * kHistogramPitchY - 20;
  return layout;
}

// layout_ is declared before svg_ and so initialised first, which svg_'s height relies on.
Page::Page(std::string_view title, const std::vector<std::string>& lines, const Legend& legend,
           std::string_view legendNote)
    : layout_(layoutFor(lines.size(), legend.rows(), !legendNote.empty())),
      svg_(kPageWidth, layout_.height,
           "font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\" font-size=\"12\" " + fill(kInk)) {
  // Drawn first, since SVG paints later shapes over earlier ones.
  svg_.rect(0, 0, kPageWidth, layout_.height, fill("#FFFFFF"));
  svg_.text(kCountLeft, kTitleY, title, "font-size=\"18\" font-weight=\"bold\"");
  for (std::size_t line = 0; line < lines.size(); ++line) {
    svg_.text(kCountLeft, kFirstLine + kLinePitch * static_cast<double>(line), lines[line],
              "font-size=\"13\"");
  }
  legend.draw(svg_, layout_.legendY);
  if (!legendNote.empty()) {
    svg_.text(kCountLeft, layout_.noteY, legendNote, "font-size=\"12\"");
  }
}

double Page::countTop(int panel) const { return layout_.seriesTop + panel * kCountPitch; }
double Page::histogramLeft(int panel) const { return kCountLeft + (panel % 2) * kHistogramPitchX; }
double Page::histogramTop(int panel) const { return layout_.histogramTop + (panel / 2) * kHistogramPitchY; }

}  // namespace tracestat
