#pragma once

// Runs whose queues grow far past tracestat's 20, and their figures worked
// out apart from the summary with lists that never fill: the report's, the
// further ones, and those of a window of the run, for the summary's
// readings with wide lists.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/records.h"
#include "core/stay_quantiles.h"
#include "summary/extra_figures.h"

namespace tracestat::long_queues {

inline constexpr std::array<const char*, 4> kEnter = {"ured_uni", "ured_pak", "usal_uni", "usal_pak"};
inline constexpr std::array<const char*, 4> kLeave = {"izred_uni", "izred_pak", "izsal_uni", "izsal_pak"};

struct TraceEvent {
  int record;  // -1 for the end
  bool enter;
  EntityId id;
  double time;
};

// A run of both sides whose queues fill far past tracestat's 20, to 60 and
// more, and drain again: entities arrive in bursts, wait, are served as
// channels free, and now and then one gives up waiting out of turn; some
// pass at once, leaving the queue at the instant they joined it. With
// halves, times come in steps of 0.5, so that every sum of a window's
// figures is exact, however it is cut and merged.
inline std::vector<TraceEvent> longQueueRun(std::mt19937& random, bool halves = false) {
  std::vector<TraceEvent> events;
  std::array<std::vector<EntityId>, 4> inside;
  double t = 0.0;
  EntityId next = 1;
  for (int step = 0; step < 4000; ++step) {
    if (random() % 5 != 0) {
      t += halves ? 0.5 * static_cast<double>(1 + random() % 2)
                  : std::uniform_real_distribution(0.0, 1.0)(random);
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

inline std::string traceText(const std::vector<TraceEvent>& events) {
  std::string text;
  for (const TraceEvent& e : events) {
    const char* name = e.record < 0 ? "vsim" : (e.enter ? kEnter : kLeave)[static_cast<unsigned>(e.record)];
    text += std::string(name) + "," + std::to_string(e.id) + "," + shortestNumber(e.time) + "\n";
  }
  return text;
}

// The run that began at t0 in the state it was in then: who is inside each
// record at t0 enters at 0, and every event from the first at or after t0
// on follows with its time shifted; an end before t0 ends nothing.
inline std::vector<TraceEvent> transformed(const std::vector<TraceEvent>& events, double t0) {
  std::array<std::vector<EntityId>, 4> inside;
  std::size_t cut = 0;
  for (; cut < events.size() && events[cut].time < t0; ++cut) {
    const TraceEvent& e = events[cut];
    if (e.record < 0) {
      continue;
    }
    std::vector<EntityId>& list = inside[static_cast<unsigned>(e.record)];
    if (e.enter) {
      list.push_back(e.id);
    } else if (const auto found = std::ranges::find(list, e.id); found != list.end()) {
      list.erase(found);
    }
  }
  std::vector<TraceEvent> shifted;
  for (int record = 0; record < 4; ++record) {
    for (const EntityId id : inside[static_cast<unsigned>(record)]) {
      shifted.push_back({record, true, id, 0.0});
    }
  }
  for (std::size_t i = cut; i < events.size(); ++i) {
    shifted.push_back({events[i].record, events[i].enter, events[i].id, events[i].time - t0});
  }
  return shifted;
}

// The window [from, to) of a run, read as the run that began at from in the
// state it was in then and ended at to.
inline std::vector<TraceEvent> windowOf(const std::vector<TraceEvent>& events, double from, double to) {
  std::vector<TraceEvent> before;
  for (const TraceEvent& e : events) {
    if (e.time >= to || e.record < 0) {
      break;
    }
    before.push_back(e);
  }
  std::vector<TraceEvent> window = transformed(before, from);
  window.push_back({-1, false, 0, to - from});
  return window;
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
  std::vector<double> figures;  // the report's, in its order
  std::vector<double> further;  // extraFigures', in their order
  std::array<std::int64_t, 4> maxContent{};
};

// The figures of a run, from their definitions: the report's, and the
// further ones for limits, percentiles by the same sketch, from stays
// paired up by a map of their own, each time in system from an entity's
// joining of the queue to its release.
inline Worked workedFigures(const std::vector<TraceEvent>& events, std::span<const WaitLimit> limits = {}) {
  constexpr double kUndefined = std::numeric_limits<double>::quiet_NaN();
  std::array<Tally, 4> tallies;
  std::array<std::vector<double>, 4> stays;
  std::array<std::map<EntityId, double>, 2> joined;
  std::array<std::vector<double>, 2> system;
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
      if (isQueue(e.record)) {
        joined[static_cast<unsigned>(e.record)][e.id] = e.time;
      }
      continue;
    }
    const auto found = std::ranges::find(tally.inside, e.id, &std::pair<EntityId, double>::first);
    if (found == tally.inside.end()) {
      continue;
    }
    const double stay = e.time - found->second;
    stays[static_cast<unsigned>(e.record)].push_back(stay);
    tally.total += stay;
    tally.advance(e.time);
    tally.inside.erase(found);
    tally.zero += isQueue(e.record) && stay == 0.0 ? 1 : 0;
    if (!isQueue(e.record)) {
      std::map<EntityId, double>& of = joined[static_cast<unsigned>(e.record - 2)];
      if (const auto entry = of.find(e.id); entry != of.end()) {
        system[static_cast<unsigned>(e.record - 2)].push_back(e.time - entry->second);
        of.erase(entry);
      }
    }
  }
  Worked worked;
  for (int record = 0; record < 4; ++record) {
    Tally& tally = tallies[static_cast<unsigned>(record)];
    tally.advance(end);
    const auto content = static_cast<std::int64_t>(tally.inside.size());
    const auto left = static_cast<double>(tally.entries - content);
    std::vector<double>& f = worked.figures;
    if (record == 0) {
      f.push_back(end);
    }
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

    std::vector<double>& g = worked.further;
    const auto percentiles = [&](const std::vector<double>& values) {
      StayQuantiles sketch;
      for (const double value : values) {
        sketch.add(value);
      }
      for (const double p : {0.50, 0.90, 0.95, 0.99}) {
        g.push_back(sketch.quantile(p).value_or(kUndefined));
      }
    };
    const std::vector<double>& ofRecord = stays[static_cast<unsigned>(record)];
    percentiles(ofRecord);
    const auto n = static_cast<double>(ofRecord.size());
    if (isQueue(record)) {
      for (const WaitLimit& limit : limits) {
        const auto over = std::ranges::count_if(ofRecord, [&](double w) { return w > limit.value; });
        g.push_back(ofRecord.empty() ? kUndefined : static_cast<double>(over) / n);
      }
      continue;
    }
    const std::vector<double>& times = system[static_cast<unsigned>(record - 2)];
    double sum = 0.0;
    for (const double time : times) {
      sum += time;
    }
    g.push_back(end != 0.0 ? n / end : kUndefined);
    g.push_back(times.empty() ? kUndefined : sum / static_cast<double>(times.size()));
    percentiles(times);
    g.push_back(static_cast<double>(times.size()));
  }
  return worked;
}

// Two figures alike, a not-a-number one equal to itself.
inline bool same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace tracestat::long_queues
