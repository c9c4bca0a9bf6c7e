// tracestat-plot: reads a trace exactly as tracestat reads it and draws the
// run: the queues and busy channels over time, and how long entities waited.

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/cli.h"
#include "cli/version.h"
#include "core/records.h"
#include "plot/data.h"
#include "plot/picture.h"
#include "plot/reading.h"

namespace {

namespace cli = tracestat::cli;

constexpr cli::Tool kTool{"tracestat-plot", TRACESTAT_VERSION};
constexpr std::string_view kStandardStream = "-";
constexpr int kOverflow = 1;

struct Options {
  std::string file{kStandardStream};
  std::string output{kStandardStream};
  std::optional<std::string> data;  // where the CSV goes, when asked for
};

// The options, or the exit status to end with at once.
std::variant<Options, int> parseArguments(int argc, char** argv) {
  CLI::App app(
      "Reads a queueing-simulation trace exactly as tracestat reads it and draws the run as one SVG picture: "
      "the entities in each waiting queue and the busy channels of each service point over simulation time, "
      "and histograms of the waiting and service times, with the report's figures.\n"
      "Exit status: 0 drawn, 1 the trace overflows an entity list "
      "(\"Greska dodaj id\"; the picture shows the run before that line), "
      "2 a wrong option or a file that cannot be read or written.");
  cli::setUp(app, kTool);
  Options options;
  std::string data;
  app.add_option("FILE", options.file, "the trace; standard input without FILE or when FILE is -")
      ->type_name("");
  app.add_option("-o,--output", options.output, "write the picture to FILE instead of standard output")
      ->type_name("FILE");
  app.add_option("--data", data, "also write the binned counts as CSV to FILE (- for standard output)")
      ->type_name("FILE");
  if (const std::optional<int> status = cli::parse(app, kTool, argc, argv)) {
    return *status;
  }
  if (app.count("--data") > 0) {
    options.data = data;
  }
  if (options.output.empty() || (options.data && options.data->empty())) {
    cli::complain(kTool, "-o and --data need a file name, or - for standard output (see --help)");
    return cli::kTrouble;
  }
  // One would overwrite the other.
  if (options.data == options.output) {
    cli::complain(kTool, "the picture and the data cannot both go to " +
                             (options.output == kStandardStream ? std::string("standard output")
                                                                : cli::shownName(options.output)) +
                             " (see --help)");
    return cli::kTrouble;
  }
  return options;
}

// Reads the trace into run; says so and returns false when it cannot.
bool readRun(const std::string& file, tracestat::PlotRun& run) {
  const int fd = cli::openInput(file);
  if (fd < 0) {
    cli::complain(kTool, cli::cannotOpen(file, errno));
    return false;
  }
  const tracestat::ReadStatus read = tracestat::readPlotTrace(fd, run);
  const int readError = errno;
  cli::closeInput(fd);
  if (read == tracestat::ReadStatus::readError) {
    cli::complain(kTool, cli::cannotRead(file, readError));
    return false;
  }
  return true;
}

std::string overflowMessage(const std::string& file, const tracestat::PlotRun::Overflow& overflow) {
  return cli::shownName(file) + ": line " + std::to_string(overflow.line) + ": entity " +
         std::to_string(overflow.id) + " would be the 21st in the " +
         std::string(tracestat::kRecordInfo[static_cast<std::size_t>(overflow.record)].words) +
         ", where tracestat stops with \"Greska dodaj id\" and writes no report; the picture shows the run "
         "before that line";
}

// Writes text to the named file, or to standard output for "-"; says so and
// returns false when that fails.
bool writeTo(const std::string& name, const std::string& text) {
  if (name == kStandardStream) {
    std::cout << text;
    return cli::finishOutput(kTool, std::cout);
  }
  errno = 0;
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  if (out) {
    out << text;
    out.close();
  }
  if (!out) {
    cli::complain(kTool, "cannot write " + cli::shownName(name) + ": " +
                             (errno != 0 ? std::strerror(errno) : "unknown error"));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::variant<Options, int> parsed = parseArguments(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  const Options& options = std::get<Options>(parsed);
  tracestat::PlotRun run;
  if (!readRun(options.file, run)) {
    return cli::kTrouble;
  }
  const bool overflowed = run.overflow().line != 0;
  if (overflowed) {
    cli::complain(kTool, overflowMessage(options.file, run.overflow()));
  }
  const std::string traceName = options.file == kStandardStream ? "standard input" : options.file;
  if (!writeTo(options.output, tracestat::drawPlot(run, traceName)) ||
      (options.data && !writeTo(*options.data, tracestat::binsCsv(run)))) {
    return cli::kTrouble;
  }
  return overflowed ? kOverflow : 0;
}
