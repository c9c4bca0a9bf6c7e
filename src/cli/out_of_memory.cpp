// Out of memory, in every tool that links the command-line library: the
// handler is installed before the first static object is made, for the option
// parser makes its own before main. Nothing else refers to this file, so the
// library's link options name its one symbol, and no tool can lose it to the
// linker's choice of objects.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "cli/cli.h"

namespace {

[[noreturn]] void endOutOfMemory() {
  // Nothing that allocates; what output is still buffered stays unwritten.
  std::fputs(program_invocation_short_name, stderr);
  std::fputs(": out of memory\n", stderr);
  std::_Exit(tracestat::cli::kTrouble);
}

}  // namespace

// Before the objects of default priority, the option parser's among them.
extern "C" [[gnu::constructor(101)]] void tracestatHandleOutOfMemory() {
  std::set_new_handler(endOutOfMemory);
}
