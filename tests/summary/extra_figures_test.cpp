/*
 * Checks the percentiles, shares over a limit, throughputs and times in system that readRun works
 * out from a trace against a second, simpler count. randomLines makes a list of events; textOf
 * turns it into trace text for readExtra, while expectedOf replays the same list with maps, so
 * both counts start from the same events. Reading then finds a figure by its key, which works as
 * long as extraFigures and readRun are given the same limits in the same order. The later tests
 * fix the edge cases by hand, the undefined further figures and the exact keys.
 */
#include "summary/extra_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "summary/runs.h"
#include "support/memory_input.h"

namespace tracestat {
namespace {

// The index is the record: 0 and 1 are the queues, 2 and 3 the service points, in the same order
// of sides. The code below counts on this when it goes from a queue to its point with side + 2 and
// back with record - 2.
constexpr const char* kEnter[] = {"ured_uni", "ured_pak", "usal_uni", "usal_pak"};
constexpr const char* kLeave[] = {"izred_uni", "izred_pak", "izsal_uni", "izsal_pak"};

struct Line {
  int record;
  bool enter;
  int id;
  double time;
};

// Without an end the trace gets no vsim line. std::to_string writes six decimals, which is exact
// for the halves randomLines uses, so the times read back equal those expectedOf subtracts.
std::string textOf(const std::vector<Line>& lines, std::optional<double> end) {
  std::string trace;
  for (const Line& line : lines) {
    trace += std::string(line.enter ? kEnter[line.record] : kLeave[line.record]) + ',' +
             std::to_string(line.id) + ',' + std::to_string(line.time) + '\n';
  }
  if (end) {
    trace += "vsim,0," + std::to_string(*end) + '\n';
  }
  return trace;
}

// A random run: entities join a queue, leave it for its service point and
// are released; some seize without queueing, some are still inside at the
// end, and ids come from a pool of 60, so that they are reused after
// leaving. Times are whole or halves, so that stays tie.
std::vector<Line> randomLines(std::mt19937& random, int steps) {
  std::uniform_int_distribution<int> choice(0, 9);
  std::vector<Line> lines;
  std::vector<int> queued[2];
  std::vector<int> served[2];
  std::vector<int> free;
  // Ids spread wide, so that the table of those timed sees them collide.
  std::uniform_int_distribution<int> anyId(1, 1000000);
  // Draws until 60 different ids are there. A repeat must be refused: the same id inside a record
  // twice would overwrite its own entry time in expectedOf's maps.
  while (free.size() < 60) {
    const int id = anyId(random);
    if (std::ranges::find(free, id) == free.end()) {
      free.push_back(id);
    }
  }
  double now = 0.0;
  for (int step = 0; step < steps; ++step) {
    // Three steps in ten leave the clock where it is, so events share a time; the others move it
    // on by 0.5 to 3.
    now += choice(random) < 3 ? 0.0 : 0.5 * std::uniform_int_distribution<int>(1, 6)(random);
    const int side = choice(random) % 2;
    const int what = choice(random);
    // At most 18 entities are on one side, queue and point together, which keeps each record under
    // the 20 that a list holds. A roll that cannot be carried out falls to the next branch: with
    // 18 there, it moves the queue on or releases someone instead. A step may also write nothing,
    // so a short run can have no lines at all.
    if (what < 3 && !free.empty() && queued[side].size() + served[side].size() < 18) {
      const int id = free.front();
      free.erase(free.begin());
      // Now and then an entity seizes with no queue entry.
      if (what == 0 && served[side].size() < 2) {
        lines.push_back({side + 2, true, id, now});
        served[side].push_back(id);
      } else {
        lines.push_back({side, true, id, now});
        queued[side].push_back(id);
      }
    } else if (what < 7 && !queued[side].empty()) {
      // The queue is left in order of arrival, and the point is entered at the same instant. The
      // number of channels is not looked at here, which is how some runs come to be spoilt.
      const int id = queued[side].front();
      queued[side].erase(queued[side].begin());
      lines.push_back({side, false, id, now});
      lines.push_back({side + 2, true, id, now});
      served[side].push_back(id);
    } else if (!served[side].empty()) {
      // Whoever is released is drawn at random, so stays at a point end in another order than they
      // began.
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, served[side].size() - 1)(random);
      const int id = served[side][at];
      served[side].erase(served[side].begin() + static_cast<std::ptrdiff_t>(at));
      lines.push_back({side + 2, false, id, now});
      free.push_back(id);
    }
  }
  return lines;
}

// What the further figures are, computed apart from the reading: each
// record's stays, and each point's times from queue entry to release.
struct Expected {
  std::vector<double> stays[4];
  std::vector<double> system[2];
  double end = 0.0;
};

// Entities still inside at the end add no stay. The lookup with at() throws on a leave that has no
// entry; randomLines writes a leave just for an id it holds.
Expected expectedOf(const std::vector<Line>& lines, double end) {
  Expected expected;
  std::map<int, double> inside[4];
  std::map<int, double> joined[2];
  for (const Line& line : lines) {
    if (line.enter) {
      inside[line.record][line.id] = line.time;
      // The joining time outlives the leave from the queue and is dropped at the release. An
      // entity that joins at 1, is served from 3.5 and released at 5 gives a wait of 2.5, a
      // service of 1.5 and 4 in system. One that seized without queueing has no entry here and so
      // adds no time in system.
      if (line.record < 2) {
        joined[line.record][line.id] = line.time;
      }
      continue;
    }
    expected.stays[line.record].push_back(line.time - inside[line.record].at(line.id));
    inside[line.record].erase(line.id);
    if (line.record >= 2) {
      const auto found = joined[line.record - 2].find(line.id);
      if (found != joined[line.record - 2].end()) {
        expected.system[line.record - 2].push_back(line.time - found->second);
        joined[line.record - 2].erase(found);
      }
    }
  }
  expected.end = end;
  return expected;
}

// Nearest rank: x(k), k = ceil(p n).
double nearestRank(std::vector<double> values, double p) {
  std::ranges::sort(values);
  const auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(k, 1) - 1];
}

struct Reading {
  RunReading run;
  std::vector<ExtraFigure> names;

  // The position of a key among the names, added to kReportFigures, is the number of its figure.
  // An unknown key fails the test but does not stop it.
  double value(const std::string& key) const {
    const auto figure = std::ranges::find(names, key, &ExtraFigure::key);
    EXPECT_NE(figure, names.end()) << key;
    return run.figures.number(kReportFigures + static_cast<std::size_t>(figure - names.begin()));
  }
  double report(const std::string& key) const {
    for (std::size_t i = 0; i < kReportFigures; ++i) {
      if (run.figures.figure(i).key() == key) {
        return run.figures.number(i);
      }
    }
    ADD_FAILURE() << key;
    return 0.0;
  }
};

Reading readExtra(const std::string& trace, const std::vector<WaitLimit>& limits) {
  const testing_support::MemoryInput file(trace);
  return {readRun(file.fd(), {}, limits), extraFigures(limits)};
}

constexpr const char* kQueues[] = {"queue_uni", "queue_pak"};
constexpr const char* kPoints[] = {"resource_uni", "resource_pak"};
constexpr std::pair<double, const char*> kPercentiles[] = {
    {0.5, "p50"}, {0.9, "p90"}, {0.95, "p95"}, {0.99, "p99"}};

void expectPercentiles(const Reading& reading, const std::string& prefix, const std::vector<double>& stays) {
  for (const auto& [p, name] : kPercentiles) {
    const double got = reading.value(prefix + name);
    // No stays means an undefined figure, and going on here also keeps nearestRank from an empty
    // list.
    if (stays.empty()) {
      EXPECT_TRUE(std::isnan(got)) << prefix << name;
      continue;
    }
    const double exact = nearestRank(stays, p);
    // The percentile may be off by one part in 128: an exact 2.5 allows about 0.02. For an exact 0
    // the margin is 0 too, so zero waits must come out as zero.
    EXPECT_LE(std::fabs(got - exact), std::fabs(exact) / 128) << prefix << name << ": " << exact;
  }
}

TEST(ExtraFiguresTest, RandomRunsGiveTheFiguresOfAnIndependentCount) {
  std::mt19937 random(7);
  for (int run = 0; run < 40; ++run) {
    const std::vector<Line> lines = randomLines(random, 1 + run * 20);
    // The end lies 1 after the last event, so the time that throughput is divided by is above 0
    // even for a run with no lines.
    const double end = (lines.empty() ? 0.0 : lines.back().time) + 1.0;
    const Expected expected = expectedOf(lines, end);
    // Limits equal to stays that occur, where "over" must leave them out.
    std::vector<WaitLimit> limits = {{"0", 0.0}, {"1.5", 1.5}, {"3", 3.0}};
    const Reading reading = readExtra(textOf(lines, end), limits);
    // A spoilt run (more served than channels, nobody at all) keeps its
    // figures, the further ones too.
    ASSERT_TRUE(reading.run.outcome == RunReading::Outcome::run ||
                reading.run.outcome == RunReading::Outcome::spoilt)
        << reading.run.problem;
    for (int q = 0; q < 2; ++q) {
      const std::vector<double>& waits = expected.stays[q];
      expectPercentiles(reading, std::string(kQueues[q]) + ".wait_", waits);
      for (const WaitLimit& limit : limits) {
        const double over = reading.value(std::string(kQueues[q]) + ".wait_over_" + limit.text);
        if (waits.empty()) {
          EXPECT_TRUE(std::isnan(over));
          continue;
        }
        // Waits and limits are exact halves and both sides divide the same two counts, so the
        // shares can be compared for equality.
        const auto count = std::ranges::count_if(waits, [&](double w) { return w > limit.value; });
        EXPECT_EQ(over, static_cast<double>(count) / static_cast<double>(waits.size())) << limit.text;
      }
    }
    for (int r = 0; r < 2; ++r) {
      const std::string point = kPoints[r];
      expectPercentiles(reading, point + ".service_", expected.stays[r + 2]);
      // Entries less those remaining are the entities that were released, with or without a queue
      // entry before.
      const double inside = reading.report(point + ".entries") - reading.report(point + ".remaining");
      EXPECT_EQ(reading.value(point + ".throughput"), inside / end);
      const std::vector<double>& system = expected.system[r];
      // With no such visit the count is 0, while the mean and the percentiles are undefined.
      EXPECT_EQ(reading.value(point + ".system_visits"), static_cast<double>(system.size()));
      expectPercentiles(reading, point + ".system_", system);
      if (system.empty()) {
        EXPECT_TRUE(std::isnan(reading.value(point + ".system_mean")));
      } else {
        double sum = 0.0;
        for (const double s : system) {
          sum += s;
        }
        EXPECT_NEAR(reading.value(point + ".system_mean"), sum / static_cast<double>(system.size()),
                    1e-9 * std::max(1.0, sum));
      }
    }
  }
}

TEST(ExtraFiguresTest, EdgeRunsOfOneStayAndOfZeroWaits) {
  struct Case {
    const char* name;
    const char* trace;
    double p50, p99, over, throughput, system;
  };
  const double nan = std::nan("");
  // Each case is read with the limit 2. In the first, the wait is 3.7 - 1 = 2.7, over the limit,
  // so the share is 1; one release in a time of 10 gives 0.1, and 5 - 1 = 4 in system. In the
  // second, entity 1 is still being served at the end, hence a throughput of 0 and no time in
  // system. The percentiles must be exact here, with no margin.
  const Case cases[] = {
      {"one stay", "ured_uni,1,1\nizred_uni,1,3.7\nusal_uni,1,3.7\nizsal_uni,1,5\nvsim,0,10\n", 2.7, 2.7, 1.0,
       0.1, 4.0},
      {"every wait zero",
       "ured_uni,1,1\nizred_uni,1,1\nusal_uni,1,1\nured_uni,2,2\nizred_uni,2,2\nvsim,0,4\n", 0.0, 0.0, 0.0,
       0.0, nan},
      // A wait of exactly the limit is not over it.
      {"wait equal to the limit", "ured_uni,1,0\nizred_uni,1,2\nvsim,0,2\n", 2.0, 2.0, 0.0, 0.0, nan},
      {"no simulation time", "ured_uni,1,0\nizred_uni,1,0\nusal_uni,1,0\nizsal_uni,1,0\nvsim,0,0\n", 0.0, 0.0,
       0.0, nan, 0.0},
  };
  for (const Case& c : cases) {
    const Reading reading = readExtra(c.trace, {{"2", 2.0}});
    ASSERT_NE(reading.run.outcome, RunReading::Outcome::notARun) << c.name;
    EXPECT_EQ(reading.value("queue_uni.wait_p50"), c.p50) << c.name;
    EXPECT_EQ(reading.value("queue_uni.wait_p99"), c.p99) << c.name;
    EXPECT_EQ(reading.value("queue_uni.wait_over_2"), c.over) << c.name;
    const double throughput = reading.value("resource_uni.throughput");
    // NaN is not equal to itself, so an expected NaN has to be asked for with isnan.
    EXPECT_TRUE(std::isnan(c.throughput) ? std::isnan(throughput) : throughput == c.throughput) << c.name;
    const double system = reading.value("resource_uni.system_mean");
    EXPECT_TRUE(std::isnan(c.system) ? std::isnan(system) : system == c.system) << c.name;
    EXPECT_TRUE(std::isnan(reading.value("queue_pak.wait_p50"))) << c.name;
  }
}

TEST(ExtraFiguresTest, ARunFromAReportHasThemUndefined) {
  RunFigures figures;
  // Until setExtra is called, numbers from kReportFigures on are NaN. Two values fill the first
  // two places, and the place after them stays undefined.
  EXPECT_TRUE(std::isnan(figures.number(kReportFigures)));
  figures.setExtra({1.0, 2.0});
  EXPECT_EQ(figures.number(kReportFigures + 1), 2.0);
  EXPECT_TRUE(std::isnan(figures.number(kReportFigures + 2)));
}

TEST(ExtraFiguresTest, KeysAreTheOnesScriptsRelyOn) {
  const std::vector<WaitLimit> limits = {{"2", 2.0}, {"0.5", 0.5}};
  std::vector<std::string> keys;
  for (const ExtraFigure& figure : extraFigures(limits)) {
    keys.push_back(figure.key());
  }
  // The order counts as well as the names, since a figure's number follows from its place. Limits
  // keep the order and the text they were given: 2 comes before 0.5.
  const std::vector<std::string> expected = {
      "queue_uni.wait_p50",         "queue_uni.wait_p90",         "queue_uni.wait_p95",
      "queue_uni.wait_p99",         "queue_uni.wait_over_2",      "queue_uni.wait_over_0.5",
      "queue_pak.wait_p50",         "queue_pak.wait_p90",         "queue_pak.wait_p95",
      "queue_pak.wait_p99",         "queue_pak.wait_over_2",      "queue_pak.wait_over_0.5",
      "resource_uni.service_p50",   "resource_uni.service_p90",   "resource_uni.service_p95",
      "resource_uni.service_p99",   "resource_uni.throughput",    "resource_uni.system_mean",
      "resource_uni.system_p50",    "resource_uni.system_p90",    "resource_uni.system_p95",
      "resource_uni.system_p99",    "resource_uni.system_visits", "resource_pak.service_p50",
      "resource_pak.service_p90",   "resource_pak.service_p95",   "resource_pak.service_p99",
      "resource_pak.throughput",    "resource_pak.system_mean",   "resource_pak.system_p50",
      "resource_pak.system_p90",    "resource_pak.system_p95",    "resource_pak.system_p99",
      "resource_pak.system_visits",
  };
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace tracestat
