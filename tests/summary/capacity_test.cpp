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
#include "summary/runs.h"
#include "support/memory_input.h"

namespace tracestat {
namespace {

constexpr std::array<const char*, 4> kEnter = {"ured_uni", "ured_pak", "usal_uni", "usal_pak"};
constexpr std::array<const char*, 4> kLeave = {"izred_uni", "izred_pak", "izsal_uni", "izsal_pak"};

struct TraceEvent {
  int record;  // -1 for the end
  bool enter;
  EntityId id;
  double time;
};

// A run of both sides whose queues fill far past tracestat's 20, to 60 and
// more, and drain again: entities arrive in bursts, wait, are served as
// channels free, and now and then one gives up waiting out of turn; some
// pass at once, leaving the queue at the instant they joined it.
std::vector<TraceEvent> longQueueRun(std::mt19937& random) {
  std::vector<TraceEvent> events;
  std::array<std::vector<EntityId>, 4> inside;
  double t = 0.0;
  EntityId next = 1;
  for (int step = 0; step < 4000; ++step) {
    if (random() % 5 != 0) {
      t += std::uniform_real_distribution(0.0, 1.0)(random);
    }
    // Bursts of arrivals in the first quarter of every thousand steps.
    const bool burst = step % 1000 < 250;
    const auto side = static_cast<int>(random() % 2);
    const int point = side + 2;
    const auto channels = static_cast<std::size_t>(kRecordInfo[static_cast<unsigned>(point)].channels);
    const unsigned roll = random() % 10;
    if (roll < (burst ? 8u : 2u)) {
      events.push_back({side, true, next, t});
      inside[static_cast<unsigned>(side)].push_back(next++);
    } else if (!inside[static_cast<unsigned>(side)].empty() &&
               inside[static_cast<unsigned>(point)].size() < channels) {
      // The oldest goes to service, or one gives up out of turn.
      std::vector<EntityId>& queue = inside[static_cast<unsigned>(side)];
      const bool givesUp = random() % 8 == 0;
      const std::size_t who = givesUp ? random() % queue.size() : 0;
      const EntityId id = queue[who];
      queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(who));
      events.push_back({side, false, id, t});
      if (!givesUp) {
        events.push_back({point, true, id, t});
        inside[static_cast<unsigned>(point)].push_back(id);
      }
    } else if (!inside[static_cast<unsigned>(point)].empty()) {
      std::vector<EntityId>& served = inside[static_cast<unsigned>(point)];
      const std::size_t who = random() % served.size();
      events.push_back({point, false, served[who], t});
      served.erase(served.begin() + static_cast<std::ptrdiff_t>(who));
    }
  }
  events.push_back({-1, false, 0, t + 1.0});
  return events;
}

std::string traceText(const std::vector<TraceEvent>& events) {
  std::string text;
  for (const TraceEvent& e : events) {
    const char* name = e.record < 0 ? "vsim" : (e.enter ? kEnter : kLeave)[static_cast<unsigned>(e.record)];
    text += std::string(name) + "," + std::to_string(e.id) + "," + shortestNumber(e.time) + "\n";
  }
  return text;
}

// One record's tally, with a list that never fills.
struct Tally {
  std::vector<std::pair<EntityId, double>> inside;
  std::int64_t entries = 0;
  std::int64_t maxContent = 0;
  std::int64_t zero = 0;
  double total = 0.0;
  double area = 0.0;
  double last = 0.0;

  void advance(double t) {
    area += (t - last) * static_cast<double>(inside.size());
    last = t;
  }
};

struct Worked {
  std::vector<double> figures;  // in the report's order
  std::array<std::int64_t, 4> maxContent{};
};

// The report's figures of a run, from their definitions.
Worked workedFigures(const std::vector<TraceEvent>& events) {
  std::array<Tally, 4> tallies;
  double end = 0.0;
  for (const TraceEvent& e : events) {
    if (e.record < 0) {
      end = e.time;
      break;
    }
    Tally& tally = tallies[static_cast<unsigned>(e.record)];
    if (e.enter) {
      tally.advance(e.time);
      ++tally.entries;
      tally.inside.emplace_back(e.id, e.time);
      tally.maxContent = std::max(tally.maxContent, static_cast<std::int64_t>(tally.inside.size()));
      continue;
    }
    const auto found = std::ranges::find(tally.inside, e.id, &std::pair<EntityId, double>::first);
    if (found == tally.inside.end()) {
      continue;
    }
    const double stay = e.time - found->second;
    tally.total += stay;
    tally.advance(e.time);
    tally.inside.erase(found);
    tally.zero += isQueue(e.record) && stay == 0.0 ? 1 : 0;
  }
  Worked worked;
  worked.figures.push_back(end);
  for (int record = 0; record < 4; ++record) {
    Tally& tally = tallies[static_cast<unsigned>(record)];
    tally.advance(end);
    const auto content = static_cast<std::int64_t>(tally.inside.size());
    const auto left = static_cast<double>(tally.entries - content);
    std::vector<double>& f = worked.figures;
    f.insert(f.end(), {static_cast<double>(tally.entries), static_cast<double>(content),
                       static_cast<double>(tally.maxContent), tally.total / left, tally.area / end});
    if (isQueue(record)) {
      f.insert(f.end(), {static_cast<double>(tally.zero),
                         static_cast<double>(tally.zero) * 100.0 / static_cast<double>(tally.entries),
                         tally.total / (left - static_cast<double>(tally.zero))});
    } else {
      f.push_back(tally.area / end / kRecordInfo[static_cast<unsigned>(record)].channels);
    }
    worked.maxContent[static_cast<unsigned>(record)] = tally.maxContent;
  }
  return worked;
}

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
