// Throughput of the intake and statistics on an in-memory trace, without the
// pipe or the file system: the figure to watch when changing the hot path.
#include <benchmark/benchmark.h>

#include <string>

#include "core/trace_reader.h"
#include "support/memory_input.h"

namespace {

// Entities pass the universal side and the packet side in turn; every fourth
// one waits in its queue, the rest pass at once.
std::string makeTrace(int entities) {
  std::string trace;
  double now = 0.0;
  for (int id = 1; id <= entities; ++id) {
    const char* side = id % 2 == 0 ? "uni" : "pak";
    const double start = now;
    const double seized = id % 4 == 0 ? start + 0.125 : start;
    now += 0.75;
    trace += std::string("ured_") + side + "," + std::to_string(id) + "," + std::to_string(start) + "\n";
    trace += std::string("izred_") + side + "," + std::to_string(id) + "," + std::to_string(seized) + "\n";
    trace += std::string("usal_") + side + "," + std::to_string(id) + "," + std::to_string(seized) + "\n";
    trace += std::string("izsal_") + side + "," + std::to_string(id) + "," + std::to_string(now) + "\n";
  }
  return trace + "vsim,0," + std::to_string(now) + "\n";
}

void readTraceFromMemory(benchmark::State& state) {
  const std::string trace = makeTrace(static_cast<int>(state.range(0)));
  const tracestat::testing_support::MemoryInput in(trace);
  for (auto _ : state) {
    in.rewind();
    tracestat::RunState run;
    benchmark::DoNotOptimize(tracestat::readTrace(in.fd(), run));
    benchmark::DoNotOptimize(run);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(trace.size()));
  state.SetItemsProcessed(state.iterations() * (4 * state.range(0) + 1));
}

BENCHMARK(readTraceFromMemory)->Arg(250000);

}  // namespace

BENCHMARK_MAIN();
