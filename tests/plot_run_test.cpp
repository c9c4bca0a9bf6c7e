/*
 * Feeds short traces as text through an in-memory descriptor to readPlotTrace and checks the
 * PlotRun that results. Its state is compared with that of readTrace over the same text, while its
 * durations and series are checked against figures worked out by hand. Both are looked up by
 * record number, 0 to 3, with the universal queue at 0 and the universal service point at 2. The
 * later tests cover leaves without an enter, overflow, times out of order and a missing end-of-run
 * line.
 */
#include "plot_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "memory_input.h"
#include "plot_reading.h"
#include "trace_reader.h"

namespace {

using tracestat::Histogram;
using tracestat::PlotRun;
using tracestat::RunState;

// The overflow test comes through here too, so endOfInput is expected even when the run stops
// applying lines early. EXPECT is used because ASSERT cannot return from a function with a result.
PlotRun plotOf(const std::string& text) {
  PlotRun run;
  const tracestat::testing_support::MemoryInput in(text);
  EXPECT_EQ(tracestat::readPlotTrace(in.fd(), run), tracestat::ReadStatus::endOfInput);
  return run;
}

// The count of the bucket that holds duration.
std::uint64_t bucketOf(const Histogram& histogram, double duration) {
  // The division is truncated, so bucket k holds durations from k widths up to k + 1. The index is
  // not checked: duration must lie within the buckets.
  return histogram.buckets()[static_cast<std::size_t>(duration / histogram.width())];
}

// 23 lines of event, entity and time, the last ending the run at 6. The line count and the stays
// checked below depend on this text.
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
  // Waits of no length are part of the total: two zeros, one of 1 (entity 3, from 2 to 3) and one
  // of 2.5 (entity 5, from 2.5 to 5) make 4.
  EXPECT_EQ(waits.zeros(), 2u);
  EXPECT_EQ(bucketOf(waits, 1.0), 1u);
  EXPECT_EQ(bucketOf(waits, 2.5), 1u);
  // The universal service point: 1 and 2 stay 3 and 4; 3 and 5 are inside at the end.
  const Histogram& services = run.durations(2);
  EXPECT_EQ(services.total(), 2u);
  EXPECT_EQ(bucketOf(services, 3.0), 1u);
  EXPECT_EQ(bucketOf(services, 4.0), 1u);
  EXPECT_EQ(run.durations(3).total(), 2u);
  // Entity 4 stays from 2.5 to 4 and entity 6 from 4 to 5.5: both 1.5, so one bucket counts 2.
  EXPECT_EQ(bucketOf(run.durations(3), 1.5), 2u);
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
  // The leave at 40 and the end at 50 come after the overflow and are not applied, so the run
  // stays at its last enter.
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
    // Each seed shuffles the order the one before left, so a failing order depends on the earlier
    // rounds too; the trace text is printed for that check.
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
      // The end-of-run line is shuffled as well, so the end is taken from the run and not assumed
      // to be 6.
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

}  // namespace
