// The page both pictures are laid out on: the title and the lines under
// it, the legend with a note under it, four count panels one under another
// and four histograms two by two.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plot/panel.h"
#include "plot/svg_writer.h"

namespace tracestat {

inline constexpr double kPageWidth = 960;

class Page {
 public:
  // Draws the page's white ground, the title, the lines and the legend and,
  // when there is one, the note under the legend.
  Page(std::string_view title, const std::vector<std::string>& lines, const Legend& legend,
       std::string_view legendNote);

  SvgWriter& svg() { return svg_; }
  // The plot area's top of the panel-th count panel from the top.
  double countTop(int panel) const;
  // The corner of the panel-th histogram, in reading order.
  double histogramLeft(int panel) const;
  double histogramTop(int panel) const;

  std::string finish() && { return std::move(svg_).finish(); }

 private:
  struct Layout {
    double legendY;
    double noteY;
    double seriesTop;
    double histogramTop;
    double height;
  };
  static Layout layoutFor(std::size_t lines, int legendRows, bool note);

  Layout layout_;
  SvgWriter svg_;
};

}  // namespace tracestat
