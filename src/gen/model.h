#pragma once

#include <cstdint>
#include <limits>

#include "gen/clock.h"
#include "gen/trace_writer.h"

namespace tracestat::gen {

// The model: entities arrive with exponential interarrival times and go to
// the universal side (two channels) or the packet side (one channel). On its
// side an entity joins the queue, leaves it as soon as a channel is free,
// seizes the service point and releases it after an exponential service time;
// an arrival that finds its queue full is turned away and writes nothing.
//
// The defaults put both service points at 70 % utilisation: queues build up
// now and then, now and then one fills and turns arrivals away, and still
// about a third of the entities pass without waiting. Mean waits and service
// times of a few time units keep four significant digits in the report's
// three decimals, which is what makes a byte-for-byte comparison of two
// reports worth something; lines average about 28 bytes.
struct Design {
  // Mean times, in time units.
  double meanInterarrival = 1.0;
  double meanServiceUni = 2.33;
  double meanServicePak = 1.75;
  // The share of the arrivals that go to the universal side.
  double shareUni = 0.6;
  // tracestat's entity lists hold 20 entries, and the end-of-run line adds
  // one to each: 19 is the longest queue on which it never overflows.
  std::uint64_t queueLimit = 19;
};

// The run stops before the next event once it has written `lines` lines or
// `bytes` bytes, or when that event would come after `until`; the end-of-run
// line then carries the last event's time, or `until`. It stops, too, before
// an entity's id would pass 2147483647, the largest tracestat reads.
struct Stops {
  std::uint64_t lines = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t bytes = std::numeric_limits<std::uint64_t>::max();
  Ticks until = kLastTick;
};

// Writes the trace of one run of the model to out; the same design, stops
// and seed give the same lines.
void writeRun(const Design& design, const Stops& stops, std::uint64_t seed, TraceWriter& out);

}  // namespace tracestat::gen
