// Differential check: random valid traces go through the reader, and every
// record's figures and every report figure are compared with a naive
// recomputation from the plain list of events. The naive side pairs each
// leave with its entry by identifier and sums the waits directly, and gets
// the mean content by counting who is inside over each interval between the
// sorted event times, instead of the program's running area.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/report.h"
#include "core/run_state.h"
#include "core/trace_reader.h"
#include "support/memory_input.h"

namespace {

using tracestat::ElementStats;
using tracestat::EntityId;
using tracestat::RunState;

enum Record { queueUni, queuePak, resourceUni, resourcePak, kRecords };

constexpr std::array<std::string_view, kRecords> kEnterName{"ured_uni", "ured_pak", "usal_uni", "usal_pak"};
constexpr std::array<std::string_view, kRecords> kLeaveName{"izred_uni", "izred_pak", "izsal_uni",
                                                            "izsal_pak"};

// One below the list capacity, as a real model keeps it.
constexpr std::size_t kMaxInside = 19;

struct Event {
  Record record;
  bool enter;
  EntityId id;
  double time;
};

struct Trace {
  std::vector<Event> events;
  double endTime = 0.0;
  std::string text;
};

enum Action { arrive, startService, passThrough, finish, kActions };

struct Shape {
  const char* name;
  std::uint64_t seed;
  int steps;
  std::array<double, kActions> weights;
  double sameTimeShare;  // share of steps that do not advance the clock
  // Times on a grid of 1/ticksPerUnit print as short decimals, the shape
  // simulation models write; 0 leaves them at full double precision.
  std::int64_t ticksPerUnit;
  bool spreadIds;  // identifiers over the whole 32-bit range instead of 1, 2, 3...
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name << " seed " << shape.seed; }

std::string formatTime(double t) {
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), t);
  EXPECT_EQ(error, std::errc());
  return {text.data(), end};
}

// Entities of a two-sided model: they arrive in a queue, move on to its
// service point (some at their very instant of arrival, a zero wait), and
// finish there, all interleaved at random and leaving in any order.
// Whatever is inside when the steps run out stays inside.
Trace generateTrace(const Shape& shape) {
  std::mt19937_64 random(shape.seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::exponential_distribution<double> gap(8.0);
  std::discrete_distribution<int> action(shape.weights.begin(), shape.weights.end());
  std::array<std::vector<EntityId>, kRecords> inside;
  Trace trace;
  double now = 0.0;
  std::int64_t ticks = 0;
  std::uint32_t serial = 0;

  const auto advance = [&] {
    if (shape.ticksPerUnit == 0) {
      now += gap(random);
      return;
    }
    const auto scale = static_cast<double>(shape.ticksPerUnit);
    ticks += std::max<std::int64_t>(1, std::llround(gap(random) * scale));
    now = static_cast<double>(ticks) / scale;
  };
  const auto emit = [&](Record record, bool enter, EntityId id) {
    trace.events.push_back({record, enter, id, now});
    auto& ids = inside[record];
    if (enter) {
      ids.push_back(id);
    } else {
      ids.erase(std::find(ids.begin(), ids.end(), id));
    }
  };
  const auto takeAny = [&](Record record) {
    const auto& ids = inside[record];
    return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
  };
  // Never repeated; spread, they take both signs and every length.
  const auto freshId = [&] {
    ++serial;
    return static_cast<EntityId>(shape.spreadIds ? serial * 2654435761u : serial);
  };

  for (int step = 0; step < shape.steps; ++step) {
    if (unit(random) >= shape.sameTimeShare) {
      advance();
    }
    const Record queue = unit(random) < 0.6 ? queueUni : queuePak;
    const Record resource = queue == queueUni ? resourceUni : resourcePak;
    const bool queueFree = inside[queue].size() < kMaxInside;
    const bool serviceFree = inside[resource].size() < kMaxInside;
    switch (action(random)) {
      case arrive:
        if (queueFree) {
          emit(queue, true, freshId());
        }
        break;
      case startService:
        if (!inside[queue].empty() && serviceFree) {
          const EntityId id = takeAny(queue);
          emit(queue, false, id);
          emit(resource, true, id);
        }
        break;
      case passThrough:
        if (queueFree && serviceFree) {
          const EntityId id = freshId();
          emit(queue, true, id);
          emit(queue, false, id);
          emit(resource, true, id);
        }
        break;
      default:
        if (!inside[resource].empty()) {
          emit(resource, false, takeAny(resource));
        }
        break;
    }
  }
  advance();
  trace.endTime = now;

  for (const Event& event : trace.events) {
    trace.text += event.enter ? kEnterName[event.record] : kLeaveName[event.record];
    trace.text += ',' + std::to_string(event.id) + ',' + formatTime(event.time) + '\n';
  }
  trace.text += "vsim,0," + formatTime(trace.endTime) + '\n';
  return trace;
}

struct Expected {
  std::int64_t entries = 0;
  std::int64_t content = 0;
  std::int64_t maxContent = 0;
  std::int64_t zeroEntries = 0;
  double totalTime = 0.0;
  double area = 0.0;
  std::vector<std::pair<EntityId, double>> inside;  // oldest first
};

Expected recompute(const Trace& trace, Record record) {
  Expected expected;
  std::vector<Event> own;
  for (const Event& event : trace.events) {
    if (event.record == record) {
      own.push_back(event);
    }
  }

  std::int64_t running = 0;
  for (const Event& event : own) {
    if (event.enter) {
      ++expected.entries;
      expected.inside.emplace_back(event.id, event.time);
      expected.maxContent = std::max(expected.maxContent, ++running);
      continue;
    }
    const auto entry = std::find_if(expected.inside.begin(), expected.inside.end(),
                                    [&](const auto& entity) { return entity.first == event.id; });
    const double stay = event.time - entry->second;
    expected.totalTime += stay;
    expected.zeroEntries += stay == 0.0 ? 1 : 0;
    expected.inside.erase(entry);
    --running;
  }
  expected.content = static_cast<std::int64_t>(expected.inside.size());

  // Content over [times[i], times[i+1]) is the count of entries at or before
  // times[i] minus the count of leaves at or before it.
  std::vector<double> times{0.0, trace.endTime};
  for (const Event& event : trace.events) {
    times.push_back(event.time);
  }
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  std::stable_sort(own.begin(), own.end(), [](const Event& a, const Event& b) { return a.time < b.time; });
  std::size_t next = 0;
  std::int64_t contentNow = 0;
  for (std::size_t i = 0; i + 1 < times.size(); ++i) {
    for (; next < own.size() && own[next].time <= times[i]; ++next) {
      contentNow += own[next].enter ? 1 : -1;
    }
    expected.area += static_cast<double>(contentNow) * (times[i + 1] - times[i]);
  }
  return expected;
}

void expectClose(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::abs(expected))) << what;
}

void expectRecord(const ElementStats& actual, const Expected& expected, double endTime,
                  const std::string& name) {
  EXPECT_EQ(actual.entries, expected.entries) << name;
  EXPECT_EQ(actual.content, expected.content) << name;
  EXPECT_EQ(actual.maxContent, expected.maxContent) << name;
  expectClose(actual.totalTime, expected.totalTime, name + " totalTime");
  expectClose(actual.area, expected.area, name + " area");
  EXPECT_EQ(actual.endTime, endTime) << name;
  ASSERT_EQ(actual.list.count, static_cast<int>(expected.inside.size())) << name;
  for (int i = 0; i < actual.list.count; ++i) {
    EXPECT_EQ(actual.list.idAt(i), expected.inside[i].first) << name << " position " << i;
    EXPECT_EQ(actual.list.timeAt(i), expected.inside[i].second) << name << " position " << i;
  }
}

// One report line as the naive side predicts it: its label, and either an
// exact text or a figure that the report rounds to three decimals.
struct ReportLine {
  std::string label;
  std::string text;
  double figure = 0.0;
  bool isFigure = false;
};

ReportLine exactLine(std::string label, std::string text) { return {std::move(label), std::move(text)}; }
ReportLine countLine(std::string label, std::int64_t value) {
  return exactLine(std::move(label), std::to_string(value));
}
ReportLine figureLine(std::string label, double value) { return {std::move(label), "", value, true}; }

void addQueueBlock(std::vector<ReportLine>& lines, const Expected& q, double endTime,
                   const std::string& name) {
  const auto left = static_cast<double>(q.entries - q.content);
  lines.push_back(exactLine("STATISTIKE REDA CEKANJA - ", name));
  lines.push_back(countLine("Broj entiteta koji je usao u red cekanja: ", q.entries));
  lines.push_back(countLine("Preostali broj entiteta u redu cekanja: ", q.content));
  lines.push_back(countLine("Maksimalni broj entiteta u redu: ", q.maxContent));
  lines.push_back(figureLine("Srednje vreme cekanja u redu: ", q.totalTime / left));
  lines.push_back(figureLine("Srednji broj entiteta u redu: ", q.area / endTime));
  lines.push_back(countLine("Broj entiteta koji je prosao kroz red bez zadrzavanja: ", q.zeroEntries));
  lines.push_back(figureLine("Procenat ulaza bez zadrzavanja: ",
                             100.0 * static_cast<double>(q.zeroEntries) / static_cast<double>(q.entries)));
  lines.push_back(figureLine("Srednje vreme cekanja u redu (iskljuc. ent. koji se nisu zadrzali): ",
                             q.totalTime / (left - static_cast<double>(q.zeroEntries))));
  lines.push_back(exactLine("", ""));
}

void addResourceBlock(std::vector<ReportLine>& lines, const Expected& r, double endTime, int channels,
                      const std::string& name) {
  const double meanBusy = r.area / endTime;
  lines.push_back(exactLine("STATISTIKE RESURSA - ", name));
  lines.push_back(countLine("Broj entiteta koji je usao u resurs: ", r.entries));
  lines.push_back(countLine("Preostali broj entiteta u resursu: ", r.content));
  lines.push_back(countLine("Maksimalni broj zauzetih kanala opsluge: ", r.maxContent));
  lines.push_back(
      figureLine("Srednje vreme opsluge: ", r.totalTime / static_cast<double>(r.entries - r.content)));
  lines.push_back(figureLine("Srednji broj zauzetih kanala: ", meanBusy));
  lines.push_back(figureLine("Iskoriscenost: ", meanBusy / channels));
  lines.push_back(exactLine("", ""));
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

void expectReport(const std::string& report, const std::vector<ReportLine>& expected) {
  const std::vector<std::string> actual = splitLines(report);
  ASSERT_EQ(actual.size(), expected.size()) << report;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const ReportLine& line = expected[i];
    ASSERT_TRUE(actual[i].starts_with(line.label)) << "line " << i + 1 << ": " << actual[i];
    const std::string value = actual[i].substr(line.label.size());
    if (!line.isFigure) {
      EXPECT_EQ(value, line.text) << "line " << i + 1;
      continue;
    }
    ASSERT_TRUE(std::isfinite(line.figure)) << "line " << i + 1 << ": the trace shape gives no figure";
    const std::size_t point = value.find('.');
    ASSERT_NE(point, std::string::npos) << "line " << i + 1 << ": " << value;
    EXPECT_EQ(value.size() - point - 1, 3u) << "line " << i + 1 << ": " << value;
    // Three decimals: half a unit of the last digit, and rounding on top.
    EXPECT_NEAR(std::strtod(value.c_str(), nullptr), line.figure, 0.0005 + 1e-9 * std::abs(line.figure))
        << "line " << i + 1 << ": " << actual[i];
  }
}

class Differential : public ::testing::TestWithParam<Shape> {};

TEST_P(Differential, RecordsAndReportMatchANaiveRecomputation) {
  const Shape& shape = GetParam();
  const Trace trace = generateTrace(shape);

  std::array<Expected, kRecords> expected;
  for (int r = 0; r < kRecords; ++r) {
    expected[r] = recompute(trace, static_cast<Record>(r));
  }
  // The shape must exercise what the check is about, or it proves little.
  for (int r = 0; r < kRecords; ++r) {
    ASSERT_GT(expected[r].entries - expected[r].content, 100) << "record " << r;
  }
  ASSERT_GT(expected[queueUni].zeroEntries + expected[queuePak].zeroEntries, 10);
  std::int64_t leftInside = 0;
  for (const Expected& record : expected) {
    leftInside += record.content;
  }
  ASSERT_GT(leftInside, 0);

  RunState state;
  const tracestat::testing_support::MemoryInput in(trace.text);
  ASSERT_EQ(tracestat::readTrace(in.fd(), state), tracestat::ReadStatus::endOfInput);

  EXPECT_EQ(state.simTime, trace.endTime);
  expectRecord(state.queueUni, expected[queueUni], trace.endTime, "queueUni");
  expectRecord(state.queuePak, expected[queuePak], trace.endTime, "queuePak");
  expectRecord(state.resourceUni, expected[resourceUni], trace.endTime, "resourceUni");
  expectRecord(state.resourcePak, expected[resourcePak], trace.endTime, "resourcePak");
  EXPECT_EQ(state.queueUni.zeroEntries, expected[queueUni].zeroEntries);
  EXPECT_EQ(state.queuePak.zeroEntries, expected[queuePak].zeroEntries);

  std::vector<ReportLine> lines;
  lines.push_back(figureLine("Vreme simulacije: ", trace.endTime));
  lines.push_back(exactLine("", ""));
  addQueueBlock(lines, expected[queueUni], trace.endTime, "UNIVERZALNI");
  addQueueBlock(lines, expected[queuePak], trace.endTime, "PAKETSKI");
  addResourceBlock(lines, expected[resourceUni], trace.endTime, 2, "UNIVERZALNI");
  addResourceBlock(lines, expected[resourcePak], trace.endTime, 1, "PAKETSKI");
  std::ostringstream out;
  tracestat::printReport(out, state);
  expectReport(out.str(), lines);
}

INSTANTIATE_TEST_SUITE_P(RandomTraces, Differential,
                         ::testing::Values(
                             // Service keeps up: records mostly hold a few entities, many pass
                             // their queue without a wait.
                             Shape{"balanced", 20240601, 6000, {1.0, 1.0, 1.0, 2.5}, 0.2, 1'000'000, false},
                             // Arrivals outpace service, so the lists sit at 19 and leaves come
                             // out of the middle of full lists.
                             Shape{"congested", 7, 8000, {2.5, 1.0, 1.0, 1.0}, 0.1, 0, true},
                             // Many events at one instant: zero waits and zero-length intervals.
                             Shape{"bursts", 99, 6000, {1.0, 1.0, 1.0, 2.0}, 0.7, 1000, true},
                             // Over a megabyte of text, so lines straddle the reader's blocks.
                             Shape{"long", 4242, 60000, {1.2, 1.0, 1.0, 2.4}, 0.2, 1'000'000, false}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
