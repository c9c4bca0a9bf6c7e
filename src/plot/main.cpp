// tracestat-plot: reads a trace exactly as tracestat reads it and draws the
// run: the queues and busy channels over time, and how long entities waited.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cli/version.h"
#include "plot/data.h"
#include "plot/reading.h"
#include "plot/picture.h"

namespace {

namespace cli = tracestat::cli;

constexpr cli::Tool kTool{"tracestat-plot", TRACESTAT_VERSION};
constexpr std::string_view kStandardStream = "-";
constexpr int kOverflow = 1;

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
  CLI::App app(
      "Reads a queueing-simulation trace exactly as tracestat reads it and draws the run as one SVG picture: "
      "the entities in each waiting queue and the busy channels of each service point over simulation time, "
      "and histograms of the waiting and service times, with the report's figures.\n"
      "Exit status: 0 drawn, 1 the trace overflows an entity list (\"Greska dodaj id\"; the picture shows "
      "the "
      "run before that line), 2 a wrong option or a file that cannot be read or written.");
  cli::setUp(app, kTool);
  std::string file(kStandardStream);
  std::string output(kStandardStream);
  std::string data;
  app.add_option("FILE", file, "the trace; standard input without FILE or when FILE is -")->type_name("");
  app.add_option("-o,--output", output, "write the picture to FILE instead of standard output")
      ->type_name("FILE");
  app.add_option("--data", data, "also write the binned counts as CSV to FILE (- for standard output)")
      ->type_name("FILE");
  if (const std::optional<int> status = cli::parse(app, kTool, argc, argv)) {
    return *status;
  }
  const bool wantData = app.count("--data") > 0;
  if (output.empty() || (wantData && data.empty())) {
    cli::complain(kTool, "-o and --data need a file name, or - for standard output (see --help)");
    return cli::kTrouble;
  }
  // One would overwrite the other.
  if (wantData && data == output) {
    cli::complain(kTool,
                  "the picture and the data cannot both go to " +
                      (output == kStandardStream ? std::string("standard output") : cli::shownName(output)) +
                      " (see --help)");
    return cli::kTrouble;
  }

  const int fd = cli::openInput(file);
  if (fd < 0) {
    cli::complain(kTool, cli::cannotOpen(file, errno));
    return cli::kTrouble;
  }
  tracestat::PlotRun run;
  errno = 0;
  const tracestat::ReadStatus read = tracestat::readPlotTrace(fd, run);
  const int readError = errno;
  cli::closeInput(fd);
  if (read == tracestat::ReadStatus::readError) {
    cli::complain(kTool, cli::cannotRead(file, readError));
    return cli::kTrouble;
  }

  int status = 0;
  if (const auto& overflow = run.overflow(); overflow.line != 0) {
    cli::complain(kTool,
                  cli::shownName(file) + ": line " + std::to_string(overflow.line) + ": entity " +
                      std::to_string(overflow.id) + " would be the 21st in the " +
                      std::string(tracestat::kRecordInfo[static_cast<std::size_t>(overflow.record)].words) +
                      ", where tracestat stops with \"Greska dodaj id\" and writes no report; the "
                      "picture shows the run before that line");
    status = kOverflow;
  }
  if (!writeTo(output, tracestat::drawPlot(run, file == kStandardStream ? "standard input" : file))) {
    return cli::kTrouble;
  }
  if (wantData && !writeTo(data, tracestat::binsCsv(run))) {
    return cli::kTrouble;
  }
  return status;
}
