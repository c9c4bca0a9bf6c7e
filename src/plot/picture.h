// The picture of one run: how a finished run is laid out as panels, and
// what each panel draws of it.

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plot/plot_run.h"

namespace tracestat {

// A horizontal line the analyst asks for at value on a record's panel: a
// target, a capacity.
struct Reference {
  int record = 0;
  double value = 0.0;
};

// What the analyst asks of the picture beyond the run itself.
struct PictureOptions {
  // The title in place of "Run of" the trace's name; any bytes.
  std::optional<std::string> title;
  std::vector<Reference> references;
  // A queue's count axis reaches its most, not only the level below which
  // the count stayed for 99 % of the time.
  bool fullScale = false;
  // The histograms' count axes by powers of ten.
  bool logarithmicCounts = false;
  // Where the analyst ends the warm-up: a line on every count panel, and
  // for one run the stretch before it shaded.
  std::optional<double> warmup;
  // The half-width of the moving average over many runs' bins; chosen from
  // their number when not given.
  std::optional<std::size_t> window;
};

// The level below which a queue's count stays for this share of the time
// sets its axis, unless PictureOptions::fullScale.
inline constexpr double kScaleShare = 0.99;

// The picture of a finished run as one standalone SVG document: for each
// waiting queue and service point its count over simulation time (exact
// steps while they are few, else each time bin's levels of time, its range
// and its mean), with the report's headline figures beside it, and
// histograms of the waiting and service times. Drawn over the run's window
// of time, with the figures and the histograms of the whole run. traceName
// names the trace; any bytes.
std::string drawPlot(const PlotRun& run, std::string_view traceName, const PictureOptions& options = {});

}  // namespace tracestat
