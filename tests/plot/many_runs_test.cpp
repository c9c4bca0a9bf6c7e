// Many runs in one picture against independent computations: the mean and
// the interval over runs against each run's own --data bins, Welch's moving
// average against its definition, and pooled histograms against one
// histogram of every duration.

#include "plot/many_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "plot/data.h"
#include "plot/reading.h"
#include "support/memory_input.h"

namespace {

using tracestat::Histogram;
using tracestat::ManyRuns;
using tracestat::PlotRun;

TEST(WelchAverage, AveragesEachBinWithItsNeighboursAndFewerNearTheStart) {
  struct Case {
    std::vector<double> means;
    std::size_t w;
    std::vector<double> averages;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7}, 2, {1, 2, 3, 4, 5}},
      {{0, 3, 0, 3, 0, 3}, 1, {0, 1, 2, 1, 2}},
      {{4, 8}, 1, {4}},
      {{4}, 1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tracestat::welchAverage(c.means, c.w), c.averages);
  }
}

TEST(Histogram, PoolsRunsAsOneHistogramOfEveryDuration) {
  std::mt19937 random(11);
  std::exponential_distribution<double> duration(1.0);
  Histogram all;
  Histogram pooled;
  for (const double scale : {0.01, 3.0, 500.0, 0.2}) {
    Histogram run;
    for (int i = 0; i < 5000; ++i) {
      const double value = i % 9 == 0 ? 0.0 : duration(random) * scale;
      run.add(value);
      all.add(value);
    }
    pooled.add(run);
  }
  pooled.add(Histogram{});
  EXPECT_EQ(pooled.width(), all.width());
  EXPECT_EQ(pooled.zeros(), all.zeros());
  EXPECT_EQ(pooled.total(), all.total());
  EXPECT_TRUE(std::ranges::equal(pooled.buckets(), all.buckets()));
}

// A generated run of so many events.
std::string generatedTrace(int seed, int events) {
  const std::string command = std::string(TRACESTAT_GEN_BINARY) + " --events " + std::to_string(events) +
                              " --seed " + std::to_string(seed);
  FILE* const pipe = popen(command.c_str(), "r");
  std::string trace;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    trace.append(buffer, got);
  }
  EXPECT_EQ(pclose(pipe), 0);
  return trace;
}

struct Row {
  std::string series;
  std::vector<double> values;
};

// The series' lines of --data, before the histograms' table.
std::vector<Row> seriesRows(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the header
  std::vector<Row> rows;
  while (std::getline(in, line) && !line.starts_with("histogram,")) {
    std::istringstream fields(line);
    Row row;
    std::getline(fields, row.series, ',');
    for (std::string field; std::getline(fields, field, ',');) {
      row.values.push_back(std::stod(field));
    }
    rows.push_back(row);
  }
  return rows;
}

// Five runs of different lengths: their picture's bins, row by row, are
// the mean over the runs of what each run's own data gives for that
// stretch (the integral of its bins' means over it, over its length), and
// the interval of that mean by Student's t with 4 degrees of freedom.
TEST(ManyRuns, BinsAreTheMeanAndIntervalOfEachRunsOwnBins) {
  constexpr double kT4 = 2.7764451051977987;  // t(0.975, 4)
  for (const tracestat::TimeWindow window : {tracestat::TimeWindow{}, tracestat::TimeWindow{300, 1e9}}) {
    SCOPED_TRACE(testing::Message() << "from " << window.from);
    ManyRuns runs(window);
    std::vector<std::vector<Row>> own;
    double shortest = 1e300;
    for (int seed = 1; seed <= 5; ++seed) {
      const auto run = std::make_unique<PlotRun>(window);
      const tracestat::testing_support::MemoryInput in(generatedTrace(seed, 3000 + 700 * seed));
      tracestat::readPlotTrace(in.fd(), *run);
      runs.add(tracestat::runOfMany(*run));
      own.push_back(seriesRows(tracestat::binsCsv(*run)));
      shortest = std::min(shortest, run->endTime());
    }
    const std::vector<Row> rows = seriesRows(tracestat::runsCsv(runs));
    ASSERT_FALSE(rows.empty());
    const double width = rows.front().values[1] - rows.front().values[0];
    EXPECT_EQ(width, std::exp2(std::round(std::log2(width))));
    for (const char* series : {"queue_uni", "queue_pak", "resource_uni", "resource_pak"}) {
      SCOPED_TRACE(series);
      std::size_t bin = 0;
      for (const Row& row : rows) {
        if (row.series != series) {
          continue;
        }
        SCOPED_TRACE(testing::Message() << "bin " << bin);
        const double start = row.values[0];
        const double end = row.values[1];
        ASSERT_EQ(start, window.from + static_cast<double>(bin) * width);
        ASSERT_EQ(end, start + width);
        ASSERT_LE(end, shortest);
        std::vector<double> means;
        for (const std::vector<Row>& runRows : own) {
          double area = 0.0;
          for (const Row& mine : runRows) {
            const double overlap = std::min(end, mine.values[1]) - std::max(start, mine.values[0]);
            if (mine.series == series && overlap > 0) {
              area += mine.values[4] * overlap;  // its mean over its stretch
            }
          }
          means.push_back(area / width);
        }
        double mean = 0.0;
        for (const double m : means) {
          mean += m / 5;
        }
        double squares = 0.0;
        for (const double m : means) {
          squares += (m - mean) * (m - mean);
        }
        const double half = kT4 * std::sqrt(squares / 4 / 5);
        const double slack = 1e-9 * std::max(1.0, mean);
        EXPECT_NEAR(row.values[2], mean, slack);
        EXPECT_NEAR(row.values[3], mean - half, slack);
        EXPECT_NEAR(row.values[4], mean + half, slack);
        ++bin;
      }
      // Every whole bin the shortest run covers, and no more.
      EXPECT_EQ(bin, static_cast<std::size_t>(std::floor((shortest - window.from) / width)));
    }
  }
}

TEST(ManyRuns, ShareNoBinWhenARunNeverLeavesItsStart) {
  ManyRuns runs({});
  for (const char* trace : {"ured_uni,1,1\nvsim,0,5\n", "ured_uni,1,0\nvsim,0,0\n"}) {
    PlotRun run;
    const tracestat::testing_support::MemoryInput in(trace);
    tracestat::readPlotTrace(in.fd(), run);
    runs.add(tracestat::runOfMany(run));
  }
  EXPECT_EQ(tracestat::commonGrid(runs).bins, 0u);
}

}  // namespace
