#include "plot/plot_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/trace_reader.h"
#include "plot/data.h"
#include "plot/picture.h"
#include "plot/reading.h"
#include "support/line_scans.h"
#include "support/memory_input.h"

namespace {

using tracestat::Histogram;
using tracestat::PlotRun;
using tracestat::RunState;

// The run a trace leaves, read with every scan the processor has and by both
// roads of the usual line; all must draw the same picture and data.
PlotRun plotOf(const std::string& text) {
  std::vector<PlotRun> runs;
  const tracestat::testing_support::MemoryInput in(text);
  for (const tracestat::LineScan scan : tracestat::testing_support::availableLineScans()) {
    for (const tracestat::LineRoad road : {tracestat::LineRoad::fast, tracestat::LineRoad::general}) {
      PlotRun& run = runs.emplace_back();
      in.rewind();
      EXPECT_EQ(tracestat::readPlotTrace(in.fd(), run, scan, road), tracestat::ReadStatus::endOfInput);
    }
  }
  const PlotRun& first = runs.front();
  for (const PlotRun& run : runs) {
    EXPECT_TRUE(tracestat::identicalRuns(run.state(), first.state()));
    EXPECT_EQ(run.lines(), first.lines());
    EXPECT_EQ(run.overflow().line, first.overflow().line);
    EXPECT_EQ(tracestat::binsCsv(run), tracestat::binsCsv(first));
    EXPECT_EQ(tracestat::drawPlot(run, "trace"), tracestat::drawPlot(first, "trace"));
  }
  return first;
}

// The count of the bucket that holds duration.
std::uint64_t bucketOf(const Histogram& histogram, double duration) {
  return histogram.buckets()[static_cast<std::size_t>(duration / histogram.width())];
}

constexpr const char* kWorked =
    "ured_uni,1,0\nizred_uni,1,0\nusal_uni,1,0\nured_uni,2,1\nizred_uni,2,1\nusal_uni,2,1\n"
    "ured_uni,3,2\nured_uni,5,2.5\nured_pak,4,2.5\nizred_pak,4,2.5\nusal_pak,4,2.5\nured_pak,6,3\n"
    "izsal_uni,1,3\nizred_uni,3,3\nusal_uni,3,3\nizsal_pak,4,4\nizred_pak,6,4\nusal_pak,6,4\n"
    "izsal_uni,2,5\nizred_uni,5,5\nusal_uni,5,5\nizsal_pak,6,5.5\nvsim,0,6\n";

TEST(PlotRun, AppliesTheRunAsTracestatDoes) {
  const PlotRun run = plotOf(kWorked);
  RunState expected;
  const tracestat::testing_support::MemoryInput in(kWorked);
  tracestat::readTrace(in.fd(), expected);
  EXPECT_TRUE(tracestat::identicalRuns(run.state(), expected));
  EXPECT_TRUE(run.ended());
  EXPECT_EQ(run.endTime(), 6.0);
  EXPECT_EQ(run.lines(), 23u);
  EXPECT_EQ(run.overflow().line, 0u);
}

TEST(PlotRun, TakesTheStaysTheLeavesAddToTotalTime) {
  const PlotRun run = plotOf(kWorked);
  // The universal queue: 1 and 2 pass at once, 3 waits 1, 5 waits 2.5.
  const Histogram& waits = run.durations(0);
  EXPECT_EQ(waits.total(), 4u);
  EXPECT_EQ(waits.zeros(), 2u);
  EXPECT_EQ(bucketOf(waits, 1.0), 1u);
  EXPECT_EQ(bucketOf(waits, 2.5), 1u);
  // The universal service point: 1 and 2 stay 3 and 4; 3 and 5 are inside at the end.
  const Histogram& services = run.durations(2);
  EXPECT_EQ(services.total(), 2u);
  EXPECT_EQ(bucketOf(services, 3.0), 1u);
  EXPECT_EQ(bucketOf(services, 4.0), 1u);
  EXPECT_EQ(run.durations(3).total(), 2u);
  EXPECT_EQ(bucketOf(run.durations(3), 1.5), 2u);
}

TEST(PlotRun, TakesThePercentilesOfTheSameStays) {
  const PlotRun run = plotOf(kWorked);
  // Nearest rank over the universal queue's waits 0, 0, 1, 2.5; the smallest
  // and the largest are exact, as is 0.
  const tracestat::StayQuantiles& waits = run.quantiles(0);
  EXPECT_EQ(waits.count(), 4u);
  EXPECT_EQ(waits.quantile(0.5), 0.0);
  // Inside the range, within the sketch's 1/128 of the value.
  EXPECT_NEAR(*waits.quantile(0.75), 1.0, 1.0 / 128);
  EXPECT_EQ(waits.quantile(0.9), 2.5);
  // The packet service point's two stays of 1.5.
  EXPECT_EQ(run.quantiles(3).quantile(0.5), 1.5);
  EXPECT_EQ(run.quantiles(3).quantile(0.95), 1.5);
  // The picture marks them where the histogram's axis reaches.
  EXPECT_NE(tracestat::drawPlot(run, "trace").find(">p90<"), std::string::npos);
}

TEST(PlotRun, ALeaveOfAnEntityThatIsNotInsideChangesNothing) {
  const PlotRun run = plotOf("usal_pak,1,1\nizsal_pak,7,2\nvsim,0,3\n");
  EXPECT_EQ(run.durations(3).total(), 0u);
  EXPECT_EQ(run.series(3).steps().size(), 2u);  // (0, 0) and the enter
}

TEST(PlotRun, StopsBeforeTheLineWhereAnEntityWouldOverflow) {
  std::string head;
  for (int id = 1; id <= 20; ++id) {
    head += "ured_pak," + std::to_string(id) + "," + std::to_string(id) + "\n";
  }
  head += "\n";  // a line that is no event still counts
  const std::string text = head + "ured_pak,21,30\nizred_pak,1,40\nvsim,0,50\n";
  const PlotRun run = plotOf(text);
  EXPECT_EQ(run.overflow().line, 22u);
  EXPECT_EQ(run.overflow().record, 1);
  EXPECT_EQ(run.overflow().id, 21);
  RunState before;
  const tracestat::testing_support::MemoryInput in(head);
  tracestat::readTrace(in.fd(), before);
  EXPECT_TRUE(tracestat::identicalRuns(run.state(), before));
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(run.endTime(), 20.0);
  EXPECT_EQ(run.series(1).bins().back().max, 20);
}

TEST(PlotRun, KeepsEveryPeakWhenTimesRunBackwards) {
  // The worked example's lines in a scrambled order: times go back and
  // forth, yet the bins still cover the run and hold each record's maximum.
  std::string lines[23];
  std::istringstream in(kWorked);
  for (std::string& line : lines) {
    std::getline(in, line);
  }
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    std::shuffle(std::begin(lines), std::end(lines), random);
    std::string text;
    for (const std::string& line : lines) {
      text += line + "\n";
    }
    const PlotRun run = plotOf(text);
    RunState state = run.state();
    for (int record = 0; record < 4; ++record) {
      const std::vector<tracestat::SeriesBin> bins = run.series(record).bins();
      std::int64_t most = 0;
      for (std::size_t i = 0; i < bins.size(); ++i) {
        most = std::max(most, bins[i].max);
        if (i + 1 < bins.size()) {
          EXPECT_EQ(bins[i].end, bins[i + 1].start);
        }
      }
      EXPECT_EQ(bins.front().start, 0.0);
      EXPECT_EQ(bins.back().end, run.endTime());
      EXPECT_EQ(most, tracestat::recordAt(state, record).maxContent) << text;
    }
  }
}

TEST(PlotRun, WithoutAnEndOfRunLineEndsAtTheLatestTime) {
  // A time that goes back, and one that is not finite, do not move the end.
  const PlotRun run = plotOf("ured_uni,1,4\nizred_uni,1,2\nured_uni,2,inf\nusal_uni,2,nan\n");
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(run.endTime(), 4.0);
  EXPECT_EQ(run.series(0).bins().back().end, 4.0);
}

// Lines at the edges of the fast road, which it must take or leave as the
// general road reads them: the comparison is plotOf's.
TEST(PlotRun, BothRoadsDrawTheSameRunOfUnusualLines) {
  std::string full;
  for (int id = 1; id <= 20; ++id) {
    full += "usal_pak," + std::to_string(id) + "," + std::to_string(id) + ".5\n";
  }
  const std::string traces[] = {
      "ured_uni,1,12345678.90123456\nured_uni,2,1.5e-05\nured_uni,3,1e400\nizred_uni,1,1e\n"
      "ured_uni,4,.5\nizred_uni,2,5.\nured_uni,+5, 1\nizred_uni,5,-2\nured_uni,21474836480,3\nvsim,0,9\n",
      "ured_uni,1,1\0x\nizred_uni,1,2\r\r\nusal_uni,1,3\r\nvsim,0\r,3\n\r\n" + std::string(70, 'y') +
          "\nured_pak,7," + std::string(60, '1') + "\nizred_pak,7,inf\nusal_pak,7,nan\n",
      full + "izsal_pak,3,30\nusal_pak,21,31\nizsal_pak,1,32\nvsim,0,40\n",
      "ured_uni,1,1\nusal_uni,1,2\nizsal_uni,1,3.25"};
  for (const std::string& trace : traces) {
    plotOf(trace);
  }
}

// Generated runs of every shape the generator writes, long enough to merge
// bins many times.
TEST(PlotRun, BothRoadsDrawTheSameGeneratedRuns) {
  for (const char* options : {"", "--times shortest", "--times general", "--crlf", "--other-lines"}) {
    const std::string command = std::string(TRACESTAT_GEN_BINARY) + " --events 20000 --seed 5 " + options;
    FILE* const pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string trace;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      trace.append(buffer, got);
    }
    ASSERT_EQ(pclose(pipe), 0) << command;
    ASSERT_GT(trace.size(), 100000u) << command;
    EXPECT_GT(plotOf(trace).lines(), 20000u) << command;
  }
}

}  // namespace
