// The summary's reading with lists wider than tracestat's, against figures
// worked out apart from it with lists that never fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/records.h"
#include "core/report.h"
#include "core/trace_reader.h"
#include "summary/long_queues.h"
#include "summary/runs.h"
#include "support/memory_input.h"

namespace tracestat {
namespace {

using long_queues::longQueueRun;
using long_queues::TraceEvent;
using long_queues::traceText;
using long_queues::Worked;
using long_queues::workedFigures;

RunReading readText(const std::string& text, const Windows& windows, int capacity) {
  const testing_support::MemoryInput file(text);
  return readRun(file.fd(), windows, std::nullopt, capacity);
}

void expectFigures(const RunReading& reading, const std::vector<double>& expected) {
  ASSERT_EQ(reading.outcome, RunReading::Outcome::run) << reading.problem;
  ASSERT_EQ(expected.size(), kReportFigures);
  for (std::size_t i = 0; i < kReportFigures; ++i) {
    EXPECT_EQ(reading.figures.number(i), expected[i]) << reading.figures.figure(i).key();
  }
}

TEST(CapacityTest, AQueueOfSixtyGivesTheFiguresOfListsThatNeverFill) {
  std::mt19937 random(60);
  for (int round = 0; round < 5; ++round) {
    const std::vector<TraceEvent> events = longQueueRun(random);
    const Worked worked = workedFigures(events);
    const std::int64_t longest = std::max(worked.maxContent[0], worked.maxContent[1]);
    ASSERT_GE(longest, 60);
    const std::string trace = traceText(events);
    for (const int capacity : {static_cast<int>(longest), 1000}) {
      SCOPED_TRACE(capacity);
      expectFigures(readText(trace, {}, capacity), worked.figures);
    }
  }
}

// The further figures too: every wait, service and time in system of lists
// that never fill, each entity's queue entry kept until its release.
TEST(CapacityTest, AQueueOfSixtyGivesTheFurtherFiguresOfListsThatNeverFill) {
  std::mt19937 random(63);
  const std::vector<WaitLimit> limits = {{"0", 0.0}, {"1", 1.0}, {"4", 4.0}};
  const std::vector<ExtraFigure> names = extraFigures(limits);
  for (int round = 0; round < 3; ++round) {
    const std::vector<TraceEvent> events = longQueueRun(random);
    const Worked worked = workedFigures(events, limits);
    ASSERT_GE(std::max(worked.maxContent[0], worked.maxContent[1]), 60);
    const testing_support::MemoryInput file(traceText(events));
    const RunReading reading = readRun(file.fd(), {}, limits, 1000);
    expectFigures(reading, worked.figures);
    ASSERT_EQ(worked.further.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(long_queues::same(reading.figures.number(kReportFigures + i), worked.further[i]))
          << names[i].key() << ": " << reading.figures.number(kReportFigures + i) << " against "
          << worked.further[i];
    }
  }
}

// One short of the longest queue is an overflow where a queue first grows
// that long, named by the lists' capacity; tracestat's 20 keep their words.
TEST(CapacityTest, ListsOneShortOverflowWhereTheQueueOutgrowsThem) {
  std::mt19937 random(61);
  const std::vector<TraceEvent> events = longQueueRun(random);
  const Worked worked = workedFigures(events);
  const auto longest = static_cast<int>(*std::ranges::max_element(worked.maxContent));
  std::uint64_t line = 0;
  std::array<int, 4> content{};
  for (std::size_t i = 0; i + 1 < events.size() && line == 0; ++i) {
    int& inside = content[static_cast<unsigned>(events[i].record)];
    inside += events[i].enter ? 1 : -1;
    line = inside == longest ? i + 1 : 0;
  }
  const std::string trace = traceText(events);
  const RunReading reading = readText(trace, {}, longest - 1);
  ASSERT_EQ(reading.outcome, RunReading::Outcome::overflow);
  EXPECT_EQ(reading.line, line);
  EXPECT_EQ(reading.problem, "line " + std::to_string(line) + ": a " + ordinal(longest) +
                                 " entity inside one queue or service point, beyond the lists' capacity of " +
                                 std::to_string(longest - 1));
  const RunReading tracestats = readText(trace, {}, EntityList::kCapacity);
  ASSERT_EQ(tracestats.outcome, RunReading::Outcome::overflow);
  EXPECT_NE(
      tracestats.problem.find(": a 21st entity inside one queue or service point, where tracestat stops " +
                              noReportAtOverflow()),
      std::string::npos)
      << tracestats.problem;
}

// With a warm-up the lists keep their capacity after the cut: the figures
// are those of the trace in which the sixty inside at the cut enter at 0.
TEST(CapacityTest, AWarmUpKeepsTheListsWide) {
  std::mt19937 random(62);
  const std::vector<TraceEvent> events = longQueueRun(random);
  // Where a queue holds the most, so that the cut starts it far past 20.
  std::array<std::vector<EntityId>, 4> inside;
  std::size_t cut = 0;
  std::size_t most = 0;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    std::vector<EntityId>& list = inside[static_cast<unsigned>(events[i].record)];
    if (events[i].enter) {
      list.push_back(events[i].id);
    } else {
      list.erase(std::ranges::find(list, events[i].id));
    }
    // Cut between two times, so that no event falls on it.
    if (inside[0].size() > most && events[i + 1].time > events[i].time) {
      most = inside[0].size();
      cut = i + 1;
    }
  }
  ASSERT_GE(most, 60u);
  const double t0 = (events[cut - 1].time + events[cut].time) / 2.0;
  std::array<std::vector<EntityId>, 4> atCut;
  for (std::size_t i = 0; i < cut; ++i) {
    std::vector<EntityId>& list = atCut[static_cast<unsigned>(events[i].record)];
    if (events[i].enter) {
      list.push_back(events[i].id);
    } else {
      list.erase(std::ranges::find(list, events[i].id));
    }
  }
  std::vector<TraceEvent> shifted;
  for (int record = 0; record < 4; ++record) {
    for (const EntityId id : atCut[static_cast<unsigned>(record)]) {
      shifted.push_back({record, true, id, 0.0});
    }
  }
  for (std::size_t i = cut; i < events.size(); ++i) {
    shifted.push_back({events[i].record, events[i].enter, events[i].id, events[i].time - t0});
  }
  Windows windows;
  windows.warmup = t0;
  expectFigures(readText(traceText(events), windows, 1000), workedFigures(shifted).figures);
}

TEST(CapacityDeathTest, TracestatStillEndsAtItsTwentyFirstEntity) {
  std::mt19937 random(60);
  const std::string trace = traceText(longQueueRun(random));
  const testing_support::MemoryInput file(trace);
  EXPECT_EXIT(
      {
        RunState state;
        readTrace(file.fd(), state);
      },
      testing::ExitedWithCode(1), "^Greska dodaj id\n$");
}

}  // namespace
}  // namespace tracestat
