// tracestat-gen: writes the event trace of a simulated run of two service
// points to standard output, valid by construction, for benchmarks, for
// differential checks of tracestat and for trying designs out. It links
// nothing of tracestat, so that a fault in the core cannot bend the traces
// the core is measured and checked on.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <variant>

#include "gen/model.h"
#include "gen/options.h"
#include "gen/trace_writer.h"

namespace {

// A queue as long as a large limit lets it grow may find no memory: that
// ends the run with one line, as any other trouble does, not with an abort.
[[noreturn]] void endOutOfMemory() {
  std::fputs("tracestat-gen: out of memory\n", stderr);
  std::_Exit(tracestat::gen::kTrouble);
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(endOutOfMemory);
  const auto parsed = tracestat::gen::parseArguments(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  const auto& options = std::get<tracestat::gen::Options>(parsed);
  // Static: the output block is too large for the stack.
  static tracestat::gen::TraceWriter out(options.shape);
  tracestat::gen::writeRun(options.design, options.stops, options.seed, out);
  out.flush();
  return EXIT_SUCCESS;
}
