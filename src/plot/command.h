// tracestat-plot's command: its options, the reading of the trace and the
// writing of the picture and the data, and the exit status; main is this
// alone, so that the tests can run the whole command.

#pragma once

namespace tracestat {

// Runs tracestat-plot with these arguments (argv[0] its name) and returns
// its exit status.
int plotCommand(int argc, const char* const* argv);

}  // namespace tracestat
