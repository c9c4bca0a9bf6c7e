#include "plot/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plot/number_text.h"
#include "plot/reading.h"
#include "support/memory_input.h"

namespace {

std::string pictureOf(const std::string& trace) {
  tracestat::PlotRun run;
  const tracestat::testing_support::MemoryInput in(trace);
  tracestat::readPlotTrace(in.fd(), run);
  return tracestat::drawPlot(run, "trace");
}

// Every coordinate is a finite number, whatever the times; a figure the
// report writes as nan or inf may only stand in a text, after a blank.
void expectFiniteCoordinates(const std::string& svg) {
  for (const std::string_view word : {"nan", "inf"}) {
    for (std::size_t at = svg.find(word); at != std::string::npos; at = svg.find(word, at + 1)) {
      const std::size_t before = at > 0 && svg[at - 1] == '-' ? at - 1 : at;
      ASSERT_GT(before, 0u);
      EXPECT_EQ(svg[before - 1], ' ') << svg.substr(before - 1, 40);
    }
  }
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

TEST(Picture, DrawsRunsAtTheEndsOfTheDoubles) {
  const char* const traces[] = {
      "",
      "vsim,0,0\n",
      "usal_pak,1,5e-324\nizsal_pak,1,1e-323\nvsim,0,2e-323\n",
      "ured_uni,1,1e-300\nizred_uni,1,1e-299\nvsim,0,1e-298\n",
      "usal_uni,1,0\nusal_uni,2,1e308\nizsal_uni,1,1.7e308\nvsim,0,1.79e308\n",
      "ured_pak,1,-5\nizred_pak,1,inf\nured_pak,2,nan\nvsim,0,-1\n",
      // A service of the largest double: the histogram's buckets reach beyond it.
      "usal_pak,1,0\nizsal_pak,1,1.7976931348623157e308\nvsim,0,1.7976931348623157e308\n",
  };
  for (const char* trace : traces) {
    SCOPED_TRACE(trace);
    expectFiniteCoordinates(pictureOf(trace));
  }
}

// Tick values far from 1 are written in scientific form with the digits
// their step has: 0 as 0, and no rounding noise of the step's multiples.
TEST(Picture, WritesTickValuesWithTheDigitsOfTheirStep) {
  struct Case {
    const char* trace;
    std::vector<const char*> ticks;
  };
  const Case cases[] = {
      {"ured_uni,1,1e-9\nizred_uni,1,3.3e-9\nvsim,0,7e-9\n", {">0</text>", ">3e-09</text>", ">6e-09</text>"}},
      {"ured_uni,1,1e-320\nizred_uni,1,2e-320\nvsim,0,3e-320\n", {">0</text>", ">1.5e-320</text>"}},
      {"ured_uni,1,1e15\nizred_uni,1,1.5e15\nvsim,0,2e15\n", {">0</text>", ">1.5e+15</text>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    const std::string svg = pictureOf(c.trace);
    for (const char* tick : c.ticks) {
      EXPECT_NE(svg.find(tick), std::string::npos) << tick;
    }
    // Every text of digits alone is a tick value, and short.
    for (std::size_t end = svg.find("</text>"); end != std::string::npos;
         end = svg.find("</text>", end + 1)) {
      const std::size_t start = svg.rfind('>', end) + 1;
      const std::string_view text(svg.data() + start, end - start);
      if (text.find_first_not_of("0123456789.e+-") == std::string_view::npos) {
        EXPECT_LE(text.size(), 8u) << text;
      }
    }
  }
}

// A count that changes changes times, at distinct times up to 1000.
std::string traceOfChanges(int changes) {
  std::string trace;
  for (int i = 0; i < changes; ++i) {
    trace += std::string(i % 2 == 0 ? "ured_uni," : "izred_uni,") + std::to_string(i / 2 + 1) + "," +
             std::to_string(1 + i) + "\n";
  }
  return trace + "vsim,0,1000\n";
}

// Step by step while every count changes at most once in two of the
// panel's 712 columns; beyond that every panel is drawn by bins, at most
// 256 of them, whose width the legend gives.
TEST(Picture, DrawsStepByStepWhileChangesAreFewAndBinsBeyond) {
  const std::string few = pictureOf(traceOfChanges(356));
  EXPECT_NE(few.find(">count, step by step</text>"), std::string::npos);
  EXPECT_EQ(few.find("time bin"), std::string::npos);
  const std::string many = pictureOf(traceOfChanges(357));
  EXPECT_EQ(many.find(">count, step by step</text>"), std::string::npos);
  EXPECT_NE(many.find(">10 % to 90 % of the time, and mean</text>"), std::string::npos);
  // 1000 / 256 is 3.9: bins of 4, 250 of them.
  EXPECT_NE(many.find("one time bin of 4 (the trace's time units)"), std::string::npos);
}

// The d attribute of the first path drawn with these attributes.
std::string pathOf(const std::string& svg, const std::string& attributes) {
  const std::size_t at = svg.find("<path " + attributes + " d=\"");
  if (at == std::string::npos) {
    return {};
  }
  const std::size_t start = svg.find(" d=\"", at) + 4;
  return svg.substr(start, svg.find('"', start) - start);
}

// The universal queue's path step by step.
constexpr const char* kUniversalSteps = "fill=\"none\" stroke=\"#0072B2\" stroke-width=\"1.5\"";

// What a step path draws, read back through the first panel's frame: the
// times it goes along to and the counts it goes up or down to, in order.
// The frame's left, top and bottom are its axes' lines; its time axis runs
// from 0 to timeTop, its count axis from 0 to the top tick and a twelfth.
struct Drawn {
  std::vector<double> times;
  std::vector<double> counts;
};
Drawn drawnSteps(const std::string& svg, double timeTop, double topTick) {
  // The count axis: the first line from x 72 to x 72.
  const std::string start = "<line x1=\"72.0\" y1=\"";
  std::size_t axis = svg.find(start);
  while (svg.compare(svg.find("x2=", axis), 10, "x2=\"72.0\" ") != 0) {
    axis = svg.find(start, axis + 1);
  }
  const double top = std::stod(svg.substr(axis + start.size()));
  const double bottom = std::stod(svg.substr(svg.find("y2=\"", axis) + 4));
  const std::string path = pathOf(svg, kUniversalSteps);
  Drawn drawn;
  for (std::size_t at = path.find_first_of("HV"); at != std::string::npos;
       at = path.find_first_of("HV", at + 1)) {
    const double value = std::stod(path.substr(at + 1));
    const double rounded =
        std::round(100 * (path[at] == 'H' ? (value - 72.0) / 712 * timeTop
                                          : (bottom - value) / (bottom - top) * topTick * 1.08)) /
        100;
    (path[at] == 'H' ? drawn.times : drawn.counts).push_back(rounded);
  }
  return drawn;
}

// A queue that holds 1 for all but a hundredth of the run, 10 in that
// hundredth: its axis reaches the level it stays below for 99 % of the
// time, with the peak marked, unless the full scale is asked for.
TEST(Picture, SetsAQueuesAxisByWhereItStaysNearlyAllTheTime) {
  std::string trace = "ured_uni,1,0\n";
  for (int id = 2; id <= 10; ++id) {
    trace += "ured_uni," + std::to_string(id) + ",50\n";
  }
  for (int id = 2; id <= 10; ++id) {
    trace += "izred_uni," + std::to_string(id) + ",50.5\n";
  }
  trace += "vsim,0,100\n";
  tracestat::PlotRun run;
  const tracestat::testing_support::MemoryInput in(trace);
  tracestat::readPlotTrace(in.fd(), run);
  const std::string scaled = tracestat::drawPlot(run, "trace");
  EXPECT_NE(scaled.find(">\xE2\x96\xB2 peaks up to 10 above the scale</text>"), std::string::npos);
  // The axis' ticks 0 and 1, the frame a twelfth higher: the 10 is cut there.
  EXPECT_EQ(drawnSteps(scaled, 100, 1).counts, (std::vector<double>{1, 1.08, 1}));
  EXPECT_NE(scaled.find("<path fill=\"#0072B2\" d=\"M"), std::string::npos) << "the peak's mark";

  tracestat::PictureOptions full;
  full.fullScale = true;
  const std::string whole = tracestat::drawPlot(run, "trace", full);
  EXPECT_EQ(whole.find("above the scale"), std::string::npos);
  EXPECT_EQ(whole.find("<path fill=\"#0072B2\" d=\"M"), std::string::npos);
  EXPECT_EQ(drawnSteps(whole, 100, 10).counts, (std::vector<double>{1, 10, 1}));
}

// Entities that come and go at one instant, and one that takes another's
// place at once, draw no spikes; the stays of no length are counted.
TEST(Picture, DrawsNoSpikeForAValueHeldForNoTime) {
  const std::string svg = pictureOf(
      "ured_uni,1,1\nizred_uni,1,1\nured_uni,2,2\nured_uni,3,3\nizred_uni,2,3\nured_uni,4,3\n"
      "ured_uni,5,3\nizred_uni,5,3\nvsim,0,4\n");
  // 0 up to 2 (1 came and went at 1), 1 from 2 to 3, 2 from 3 on (2 left
  // and 4 came at 3, 5 came and went); the 3 of an instant is no peak.
  const Drawn drawn = drawnSteps(svg, 4, 2);
  EXPECT_EQ(drawn.times, (std::vector<double>{0, 1, 2, 3, 4}));
  EXPECT_EQ(drawn.counts, (std::vector<double>{0, 0, 1, 2}));
  EXPECT_NE(svg.find(">2 stays of zero length, not drawn</text>"), std::string::npos);
  EXPECT_EQ(svg.find("above the scale"), std::string::npos);
}

TEST(Picture, DrawsTheHistogramsCountsByPowersOfTenWhenAskedTo) {
  std::string trace;
  for (int id = 1; id <= 300; ++id) {
    trace += "usal_pak," + std::to_string(id) + "," + std::to_string(id) + "\nizsal_pak," +
             std::to_string(id) + "," + std::to_string(id) + ".5\n";
  }
  tracestat::PlotRun run;
  const tracestat::testing_support::MemoryInput in(trace + "vsim,0,400\n");
  tracestat::readPlotTrace(in.fd(), run);
  tracestat::PictureOptions options;
  options.logarithmicCounts = true;
  const std::string svg = tracestat::drawPlot(run, "trace", options);
  for (const char* tick : {">1</text>", ">10</text>", ">100</text>", ">1k</text>"}) {
    EXPECT_NE(svg.find(tick), std::string::npos) << tick;
  }
  EXPECT_EQ(tracestat::drawPlot(run, "trace").find(">1k</text>"), std::string::npos);
}

// A few long waits are counted at the axis' end, not drawn far away.
TEST(Picture, CountsTheLongestDurationsBeyondTheAxis) {
  std::string trace;
  for (int id = 1; id <= 1000; ++id) {
    trace += "ured_pak," + std::to_string(id) + ",0\nizred_pak," + std::to_string(id) + ",1\n";
  }
  trace += "ured_pak,2000,0\nizred_pak,2000,300\nvsim,0,400\n";
  const std::string svg = pictureOf(trace);
  EXPECT_NE(svg.find(">1 longer \xE2\x86\x92</text>"), std::string::npos);
  EXPECT_NE(svg.find(">1 longer than 2.0,</text>"), std::string::npos);
}

TEST(Picture, SaysWhereThePictureEndsAndWhy) {
  struct Case {
    const char* trace;
    const char* words;
  };
  const Case cases[] = {
      {"usal_pak,1,0\nvsim,0,5\n", "Simulation time 5.000 (the trace's time units), 2 lines.</text>"},
      {"usal_pak,1,0\nizsal_pak,1,4\n",
       "No end-of-run line (vsim): the picture ends at the last event's time, 4.000, after 2 lines."},
      {"usal_pak,1,0\nvsim,0,5\nizsal_pak,1,8\n",
       "An event comes later than the end of the run: the picture runs on to 8.000, beyond the report's "
       "simulation time."},
      {"usal_pak,1,0\nizsal_pak,1,4\nvsim,0,2\n",
       "An event comes later than the end of the run: the picture runs on to 4.000, beyond the report's "
       "simulation time."},
  };
  for (const Case& c : cases) {
    EXPECT_NE(pictureOf(c.trace).find(c.words), std::string::npos) << c.trace;
  }
}

TEST(Picture, WritesTheTraceNameAsItIsWhereItIsUtf8) {
  tracestat::PlotRun run;
  run.finish();
  const std::string svg = tracestat::drawPlot(run, "runs/caf\xC3\xA9 \"a<b>&\"c\x01\xff.trace");
  EXPECT_NE(svg.find("Run of runs/caf\xC3\xA9 &quot;a&lt;b&gt;&amp;&quot;c\\x01\\xFF.trace</text>"),
            std::string::npos);
}

TEST(Picture, ShortensALongTraceNameByWholeCharacters) {
  tracestat::PlotRun run;
  run.finish();
  std::string name;
  for (int i = 0; i < 40; ++i) {
    name += "\xC5\xBE/";  // z with caron, two bytes
  }
  const std::string svg = tracestat::drawPlot(run, name);
  // 69 characters of the end, after "...": the first is a whole character.
  EXPECT_NE(svg.find("Run of .../\xC5\xBE/"), std::string::npos);
  EXPECT_EQ(svg.find("\\x"), std::string::npos);
}

// Figures of hundreds of digits take a scientific form short enough for
// the picture.
TEST(Picture, FitsFiguresOfAnyWidth) {
  const std::string svg = pictureOf("usal_pak,1,0\nizsal_pak,1,1e300\nured_uni,1,1e300\nvsim,0,1.5e308\n");
  EXPECT_NE(svg.find("Simulation time 1.500e+308 (the trace's time units)"), std::string::npos);
  EXPECT_NE(svg.find(">mean 1.000e+300</text>"), std::string::npos);
  for (std::size_t end = svg.find("</text>"); end != std::string::npos; end = svg.find("</text>", end + 1)) {
    const std::size_t start = svg.rfind('>', end) + 1;
    const std::string_view text(svg.data() + start, end - start);
    std::size_t digits = 0;
    for (const char c : text) {
      digits = (c >= '0' && c <= '9') || c == '.' || c == ',' ? digits + 1 : 0;
      EXPECT_LE(digits, tracestat::kWidestNumber) << text;
    }
  }
}

}  // namespace
