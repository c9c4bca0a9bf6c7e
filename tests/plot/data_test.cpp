// --data's percentiles against exact nearest-rank quantiles of stays laid
// out by hand, for one run and for many runs pooled.

#include "plot/data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/stay_quantiles.h"
#include "plot/many_runs.h"
#include "plot/plot_run.h"
#include "plot/reading.h"
#include "support/memory_input.h"

namespace {

using tracestat::PlotRun;

constexpr double kShares[] = {0.5, 0.9, 0.95, 0.99};

// Stays laid out one entity at a time, ten time units apart, so that no two
// are inside at once: each waits in the universal queue, then is served at
// the packet service point.
struct Stays {
  std::vector<double> waits;
  std::vector<double> services;
};

std::string traceOf(const Stays& stays) {
  std::ostringstream trace;
  trace.precision(17);
  for (std::size_t i = 0; i < stays.waits.size(); ++i) {
    const double start = 10.0 * static_cast<double>(i + 1);
    const std::size_t id = i + 1;
    trace << "ured_uni," << id << ',' << start << '\n';
    trace << "izred_uni," << id << ',' << start + stays.waits[i] << '\n';
    trace << "usal_pak," << id << ',' << start + 5 << '\n';
    trace << "izsal_pak," << id << ',' << start + 5 + stays.services[i] << '\n';
  }
  trace << "vsim,0," << 10.0 * static_cast<double>(stays.waits.size() + 1) << '\n';
  return trace.str();
}

// The stays as the run takes them, from the times of the trace traceOf
// writes: the difference of two times, rounded.
Stays asTimed(Stays stays) {
  for (std::size_t i = 0; i < stays.waits.size(); ++i) {
    const double start = 10.0 * static_cast<double>(i + 1);
    stays.waits[i] = (start + stays.waits[i]) - start;
    stays.services[i] = (start + 5 + stays.services[i]) - (start + 5);
  }
  return stays;
}

// Stays below 4.9 over many octaves, with zeros and ties among them.
Stays randomStays(unsigned seed, std::size_t count) {
  std::mt19937 random(seed);
  std::lognormal_distribution<double> spread(-1.0, 2.0);
  Stays stays;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::vector<double>* values : {&stays.waits, &stays.services}) {
      const double value = std::min(spread(random), 4.875);
      values->push_back(i % 7 == 0 ? 0.0 : i % 11 == 0 ? 0.25 : value);
    }
  }
  return asTimed(stays);
}

// The value of rank ceil(p n), n the count.
double nearestRank(std::vector<double> values, double share) {
  std::ranges::sort(values);
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

// The percentiles' table of --data: each record's values by their share.
std::map<std::string, std::vector<std::pair<double, std::string>>> percentileRows(const std::string& csv) {
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line) && line != "percentile,p,value") {
  }
  std::map<std::string, std::vector<std::pair<double, std::string>>> rows;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string record;
    std::string share;
    std::string value;
    std::getline(fields, record, ',');
    std::getline(fields, share, ',');
    std::getline(fields, value);
    rows[record].emplace_back(std::stod(share), value);
  }
  return rows;
}

// Each value within the sketch's 1/128 of the exact one, and 0 exactly.
void expectPercentiles(const std::vector<std::pair<double, std::string>>& rows,
                       const std::vector<double>& stays) {
  ASSERT_EQ(rows.size(), std::size(kShares));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "p " << kShares[i]);
    EXPECT_EQ(rows[i].first, kShares[i]);
    const double exact = nearestRank(stays, kShares[i]);
    const double value = std::stod(rows[i].second);
    if (exact == 0.0) {
      EXPECT_EQ(value, 0.0);
    } else {
      EXPECT_LE(std::abs(value - exact), exact / 128) << exact;
    }
  }
}

void expectNone(const std::vector<std::pair<double, std::string>>& rows) {
  ASSERT_EQ(rows.size(), std::size(kShares));
  for (const auto& [share, value] : rows) {
    EXPECT_EQ(value, "nan") << share;
  }
}

PlotRun runOf(const Stays& stays) {
  PlotRun run;
  const tracestat::testing_support::MemoryInput in(traceOf(stays));
  tracestat::readPlotTrace(in.fd(), run);
  return run;
}

TEST(Data, GivesEachRecordsPercentilesAfterTheHistograms) {
  const struct {
    const char* what;
    Stays stays;
  } cases[] = {
      {"random stays", randomStays(5, 1500)},
      {"one stay", {{1.75}, {0.0}}},
      {"every stay 0", {{0, 0, 0}, {0, 0, 0}}},
      {"ties at the ranks", {{1, 1, 1, 1, 3, 3, 3, 3, 3, 3}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string csv = tracestat::binsCsv(runOf(c.stays));
    EXPECT_LT(csv.find("\nhistogram,low,high,count\n"), csv.find("\npercentile,p,value\n"));
    const auto rows = percentileRows(csv);
    expectPercentiles(rows.at("queue_uni"), c.stays.waits);
    expectPercentiles(rows.at("resource_pak"), c.stays.services);
    // No entity waited in the packet queue or was served universally.
    expectNone(rows.at("queue_pak"));
    expectNone(rows.at("resource_uni"));
  }
}

// The runs' sketches merge exactly: the pooled percentiles are those of one
// sketch of every stay, and near the exact ones of all the stays together.
TEST(Data, GivesManyRunsThePercentilesOfAllTheirStaysPooled) {
  tracestat::ManyRuns runs({});
  tracestat::StayQuantiles allWaits;
  Stays all;
  for (const unsigned seed : {1u, 2u, 3u}) {
    Stays stays = randomStays(seed, 400 * seed);
    for (double& wait : stays.waits) {
      wait = std::min(wait * seed, 4.875);
    }
    stays = asTimed(stays);
    for (const double wait : stays.waits) {
      allWaits.add(wait);
    }
    all.waits.insert(all.waits.end(), stays.waits.begin(), stays.waits.end());
    all.services.insert(all.services.end(), stays.services.begin(), stays.services.end());
    runs.add(tracestat::runOfMany(runOf(stays)));
  }
  EXPECT_TRUE(runs.quantiles(0) == allWaits);
  const auto rows = percentileRows(tracestat::runsCsv(runs));
  expectPercentiles(rows.at("queue_uni"), all.waits);
  expectPercentiles(rows.at("resource_pak"), all.services);
  expectNone(rows.at("queue_pak"));
  for (std::size_t i = 0; i < std::size(kShares); ++i) {
    EXPECT_EQ(std::stod(rows.at("queue_uni")[i].second), *allWaits.quantile(kShares[i]));
  }
}

}  // namespace
