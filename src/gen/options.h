#pragma once

#include <cstdint>
#include <variant>

#include "gen/model.h"
#include "gen/trace_writer.h"

namespace tracestat::gen {

struct Options {
  Design design;
  Stops stops;
  std::uint64_t seed = 1;
  Shape shape;
};

// The options of argv, or the exit status to end with at once: 0 after the
// help or the version, kTrouble after saying on standard error which option
// or value is wrong, or that the help or the version could not be written.
std::variant<Options, int> parseArguments(int argc, const char* const* argv);

}  // namespace tracestat::gen
