// tracestat-plot: reads a trace exactly as tracestat reads it and draws the
// run: the queues and busy channels over time, and how long entities waited.

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "escape.h"
#include "plot_data.h"
#include "plot_reading.h"
#include "plot_svg.h"

namespace {

constexpr std::string_view kProgram = "tracestat-plot";
// Stands for standard input as the trace and for standard output as either output.
constexpr std::string_view kStandardStream = "-";

constexpr int kDrawn = 0;
constexpr int kOverflow = 1;
constexpr int kTrouble = 2;

void complain(const std::string& what) { std::cerr << kProgram << ": " << what << std::endl; }

// Reads errno as it is now, so call it before anything else can change it. Callers zero errno
// first, so that a failure that sets none reads "unknown error" instead of an older cause.
std::string reason() { return errno != 0 ? std::strerror(errno) : "unknown error"; }

// Writes text to the named file, or to standard output for "-"; complains
// and returns false when that fails.
bool writeTo(const std::string& name, const std::string& text) {
  errno = 0;
  if (name == kStandardStream) {
    // The flush forces the bytes out here; without it a full disk or a closed pipe could go
    // unnoticed by the test below.
    std::cout << text << std::flush;
    if (!std::cout) {
      complain("cannot write standard output: " + reason());
      return false;
    }
    return true;
  }
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (out) {
    out << text;
    // Buffered text may reach the file only on closing, so the stream is tested after it. A failed
    // open skips this block and ends in the same complaint.
    out.close();
  }
  if (!out) {
    complain("cannot write '" + tracestat::escaped(name) + "': " + reason());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Where memory runs out, a thrown bad_alloc may find none either and abort
  // the program; end with one line instead, like every other trouble.
  std::set_new_handler([] {
    // A literal through fputs needs no std::string, which complain would have to build. The
    // handler must not return either, since operator new would then try again and call it once
    // more.
    std::fputs("tracestat-plot: out of memory\n", stderr);
    std::exit(kTrouble);
  });
  CLI::App app{
      "Reads a queueing-simulation trace exactly as tracestat reads it and draws the run as one SVG\n"
      "picture: the entities in each waiting queue and the busy channels of each service point over\n"
      "simulation time, and histograms of the waiting and service times, with the report's figures.\n"
      "Exit status: 0 drawn, 1 the trace overflows an entity list (\"Greska dodaj id\"; the picture\n"
      "shows the run before that line), 2 a wrong option or a file that cannot be read or written.",
      std::string(kProgram)};
  std::string file(kStandardStream);
  std::string output(kStandardStream);
  // Stays empty without --data, and then no CSV is written.
  std::string data;
  app.add_option("-o,--output", output, "write the picture to FILE instead of standard output")
      ->option_text("FILE");
  app.add_option("--data", data, "also write the binned counts as CSV to FILE (- for standard output)")
      ->option_text("FILE");
  app.add_option("FILE", file, "the trace; standard input without FILE or when FILE is -")->type_name("");
  app.set_version_flag("--version", std::string(kProgram) + " " + TRACESTAT_VERSION);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help and --version come this way too, and succeed.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(error);
    }
    complain(std::string(error.what()) + " (see --help)");
    return kTrouble;
  }
  // Checked before the trace is read. As output starts as "-", a plain "--data -" already ends
  // here; it needs -o with a file name beside it.
  if (output == kStandardStream && data == kStandardStream) {
    complain("the picture and the data cannot both go to standard output (see --help)");
    return kTrouble;
  }

  const bool standardInput = file == kStandardStream;
  // The escaped name is for messages only; open gets the name as given.
  const std::string shownName = standardInput ? "<stdin>" : tracestat::escaped(file);
  errno = 0;
  const int fd = standardInput ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    complain("cannot open '" + shownName + "': " + reason());
    return kTrouble;
  }
  tracestat::PlotRun run;
  errno = 0;
  const tracestat::ReadStatus read = tracestat::readPlotTrace(fd, run);
  // Taken before close, which may set errno itself.
  const std::string readReason = reason();
  if (!standardInput) {
    close(fd);
  }
  if (read == tracestat::ReadStatus::readError) {
    complain("cannot read '" + shownName + "': " + readReason);
    return kTrouble;
  }

  int status = kDrawn;
  // A line of 0 means that no entity list overflowed. An overflow is not fatal here: the picture
  // and the CSV are still written, and kOverflow is returned only if both writes succeed.
  if (const auto& overflow = run.overflow(); overflow.line != 0) {
    complain(shownName + ":" + std::to_string(overflow.line) + ": entity " + std::to_string(overflow.id) +
             " would be the 21st in the " +
             std::string(tracestat::kRecordNames[static_cast<std::size_t>(overflow.record)]) +
             ": tracestat ends there with \"Greska dodaj id\"; the picture shows the run before that line");
    status = kOverflow;
  }
  // The picture goes first, so when it cannot be written the CSV is not tried.
  if (!writeTo(output, tracestat::drawPlot(run, standardInput ? "standard input" : file))) {
    return kTrouble;
  }
  if (!data.empty() && !writeTo(data, tracestat::binsCsv(run))) {
    return kTrouble;
  }
  return status;
}
