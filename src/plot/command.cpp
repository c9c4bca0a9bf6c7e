#include "plot/command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "cli/files_at_once.h"
#include "cli/version.h"
#include "core/numbers.h"
#include "core/records.h"
#include "plot/data.h"
#include "plot/output_file.h"
#include "plot/picture.h"
#include "plot/reading.h"
#include "plot/runs_picture.h"

namespace tracestat {
namespace {

constexpr cli::Tool kTool{"tracestat-plot", TRACESTAT_VERSION};
constexpr std::string_view kStandardStream = "-";
constexpr int kSpoilt = 1;

struct Options {
  std::vector<std::string> files;
  std::string output{kStandardStream};
  bool outputNamed = false;         // -o given, even as -
  std::optional<std::string> data;  // where the CSV goes, when asked for
  PictureOptions picture;
  TimeWindow window;
  unsigned jobs = cli::defaultJobs();
};

// A number as an option gives it: the whole text, finite.
std::optional<double> numberOf(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A time of the run for --from and --to: a finite number, at least 0.
CLI::Validator aTime() {
  return CLI::Validator(
      [](const std::string& text) {
        const std::optional<double> value = numberOf(text);
        return value && *value >= 0 ? std::string() : "must be a number at least 0, not '" + text + "'";
      },
      "", "time");
}

// --window W: a whole number, at least 1.
CLI::Validator aWholeNumber() {
  return CLI::Validator(
      [](const std::string& text) {
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        const bool good = error == std::errc() && end == text.data() + text.size() && value > 0;
        return good ? std::string() : "must be a whole number greater than 0, not '" + text + "'";
      },
      "", "whole");
}

// --ref RECORD=VALUE: a record's key, and a finite number.
std::optional<Reference> referenceOf(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    return std::nullopt;
  }
  const auto info = std::ranges::find(kRecordInfo, text.substr(0, equals), &RecordInfo::key);
  const std::optional<double> value = numberOf(text.substr(equals + 1));
  if (info == kRecordInfo.end() || !value) {
    return std::nullopt;
  }
  return Reference{static_cast<int>(info - kRecordInfo.begin()), *value};
}

CLI::Validator aReference() {
  std::string keys;
  for (const RecordInfo& info : kRecordInfo) {
    keys += (keys.empty() ? "" : ", ") + std::string(info.key);
  }
  return CLI::Validator(
      [keys](const std::string& text) {
        return referenceOf(text) ? std::string()
                                 : "must be RECORD=VALUE, RECORD one of " + keys +
                                       " and VALUE a number, not '" + text + "'";
      },
      "", "reference");
}

// How messages name where an output goes.
std::string outputName(const std::string& name) {
  return name == kStandardStream ? std::string("standard output") : cli::shownName(name);
}

// The options, or the exit status to end with at once.
std::variant<Options, int> parseArguments(int argc, const char* const* argv) {
  CLI::App app(
      "Reads a queueing-simulation trace exactly as tracestat reads it and draws the run as one SVG picture: "
      "the entities in each waiting queue and the busy channels of each service point over simulation time, "
      "and histograms of the waiting and service times, with the report's figures. Given many traces of one "
      "model, it draws them together to show where their warm-up ends (Welch's procedure).\n"
      "Exit status: 0 drawn, 1 a spoilt run, drawn all the same: the trace overflows an entity list (\"" +
      std::string(kOverflowMessage) +
      "\"; the picture shows the run before that line), or no report of one run can describe it (said on "
      "standard error and across the picture), 2 a wrong option or a file that cannot be read or written.");
  cli::setUp(app, kTool);
  Options options;
  std::string data;
  app.add_option("FILE", options.files,
                 "the trace; standard input without FILE or when FILE is -. With two or more, the runs are "
                 "drawn together: each time bin's mean over them, its interval and its moving average")
      ->type_name("");
  app.add_option("-o,--output", options.output,
                 "write the picture to FILE (- for standard output); without -o it goes to standard output, "
                 "unless that is a terminal")
      ->type_name("FILE");
  app.add_option("--data", data, "also write the binned counts as CSV to FILE (- for standard output)")
      ->type_name("FILE");
  std::string title;
  std::vector<std::string> references;
  app.add_option("--from", options.window.from,
                 "draw the counts from time T on (default 0); the figures and the histograms stay the whole "
                 "run's")
      ->type_name("T")
      ->check(aTime());
  app.add_option("--to", options.window.to, "draw the counts up to time T (default the run's end)")
      ->type_name("T")
      ->check(aTime());
  app.add_option("--title", title, "the picture's title (default: Run of FILE)")->type_name("TEXT");
  app.add_option("--ref", references,
                 "draw a labelled line at VALUE on RECORD's panel (queue_uni, queue_pak, resource_uni, "
                 "resource_pak), such as a target; may be given again")
      ->type_name("RECORD=VALUE")
      ->check(aReference())
      // One value each time, or the traces after it would be taken for more.
      ->allow_extra_args(false);
  std::size_t window = 0;
  app.add_option("--warmup", options.picture.warmup,
                 "draw a line at time T0 on every count panel, where the warm-up ends (one run: the stretch "
                 "before it shaded)")
      ->type_name("T0")
      ->check(aTime());
  app.add_option("--window", window,
                 "many runs: average each bin with the W bins on either side (default: a fortieth of the "
                 "bins, at least 1; at most a quarter of them)")
      ->type_name("W")
      ->check(aWholeNumber());
  cli::addJobsOption(app, options.jobs,
                     "many runs: read N traces at once (default: the number of processors); the picture and "
                     "the data are the same whatever N is");
  app.add_flag("--full-scale", options.picture.fullScale,
               "let a queue's count axis reach its longest, not the level the queue stays below for 99 % of "
               "the time");
  app.add_flag("--log-y", options.picture.logarithmicCounts,
               "give the histograms a logarithmic count axis, by powers of ten");
  if (const std::optional<int> status = cli::parse(app, kTool, argc, argv)) {
    return *status;
  }
  options.outputNamed = app.count("--output") > 0;
  if (options.files.empty()) {
    options.files.emplace_back(kStandardStream);
  }
  if (std::ranges::count(options.files, kStandardStream) > 1) {
    cli::complain(kTool, "standard input (-) can be only one of the traces (see --help)");
    return cli::kTrouble;
  }
  if (app.count("--window") > 0) {
    if (options.files.size() < 2) {
      cli::complain(kTool, "--window averages many runs' bins: it needs two or more traces (see --help)");
      return cli::kTrouble;
    }
    options.picture.window = window;
  }
  if (app.count("--title") > 0) {
    options.picture.title = title;
  }
  for (const std::string& reference : references) {
    options.picture.references.push_back(*referenceOf(reference));
  }
  if (!(options.window.to > options.window.from)) {
    cli::complain(kTool, "--to must come after --from (see --help)");
    return cli::kTrouble;
  }
  if (app.count("--data") > 0) {
    options.data = data;
  }
  if (options.output.empty() || (options.data && options.data->empty())) {
    cli::complain(kTool, "-o and --data need a file name, or - for standard output (see --help)");
    return cli::kTrouble;
  }
  // One would overwrite the other; other names of one file are found when
  // the files are open.
  if (options.data == options.output) {
    cli::complain(kTool, "the picture and the data cannot both go to " +
                             (options.output == kStandardStream ? std::string("standard output")
                                                                : cli::shownName(options.output)) +
                             " (see --help)");
    return cli::kTrouble;
  }
  // An SVG document is a file's text; on a terminal it is a screenful of
  // markup, and a mistake rather than a wish.
  if (!options.outputNamed && ::isatty(STDOUT_FILENO)) {
    cli::complain(kTool,
                  "standard output is a terminal: name a file for the picture with -o FILE, or send "
                  "standard output to a file or a pipe (see --help)");
    return cli::kTrouble;
  }
  return options;
}

// A trace that was read: its status, when it is a regular file, so that no
// output overwrites it; or why it could not be read.
struct ReadTrace {
  std::optional<std::string> failure;
  std::optional<struct stat> file;
};

// Reads the trace into run, opened through gate.
ReadTrace readRun(const std::string& file, PlotRun& run, cli::DescriptorGate& gate) {
  ReadTrace result;
  const int fd = gate.open(file);
  if (fd < 0) {
    result.failure = cli::cannotOpen(file, errno);
    return result;
  }
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    result.file = status;
  }
  const ReadStatus read = readPlotTrace(fd, run);
  const int readError = errno;
  // A compressed trace that is corrupt or cut short is no run to draw.
  const std::string fault = gate.close(fd);
  if (read == ReadStatus::readError || !fault.empty()) {
    result.failure = fault.empty() ? cli::cannotRead(file, readError) : cli::cannotRead(file, fault);
  }
  return result;
}

std::string overflowMessage(const std::string& file, const PlotRun::Overflow& overflow) {
  return cli::shownName(file) + ": line " + std::to_string(overflow.line) + ": entity " +
         std::to_string(overflow.id) + " would be the 21st in the " +
         std::string(kRecordInfo[static_cast<std::size_t>(overflow.record)].words) +
         ", where tracestat stops " + noReportAtOverflow() + "; the picture shows the run before that line";
}

// What spoils a run, by the verdict every tool shares: an overflow, or a
// run no report of one run can describe; each to say on standard error.
struct Judgement {
  int status = 0;  // kSpoilt, or 0 for a sound run
  std::vector<std::string> complaints;

  void tell() const {
    for (const std::string& complaint : complaints) {
      cli::complain(kTool, complaint);
    }
  }
};

Judgement judged(const std::string& file, const PlotRun& run) {
  Judgement judgement;
  if (run.overflow().line != 0) {
    judgement.complaints.push_back(overflowMessage(file, run.overflow()));
  } else {
    for (const RunFault& fault : run.watch().faults(reportFigures(run.state()))) {
      judgement.complaints.push_back(cli::shownName(file) + ": a spoilt run: " + fault.message);
    }
  }
  judgement.status = judgement.complaints.empty() ? 0 : kSpoilt;
  return judgement;
}

std::string cannotWrite(const std::string& name, int error) {
  if (name == kStandardStream) {
    return "cannot write standard output";
  }
  return "cannot write " + cli::shownName(name) + ": " +
         (error != 0 ? std::strerror(error) : "unknown error");
}

// The picture's and the data's files, open and known to be apart from each
// other and from the trace; the exit status to end with when they are not.
struct Outputs {
  OutputFile picture;
  std::optional<OutputFile> data;
};

std::optional<int> openOutputs(const Options& options, const std::vector<ReadTrace>& traces,
                               Outputs& outputs) {
  if (!outputs.picture.open(options.output)) {
    cli::complain(kTool, cannotWrite(options.output, errno));
    return cli::kTrouble;
  }
  if (options.data && !outputs.data.emplace().open(*options.data)) {
    cli::complain(kTool, cannotWrite(*options.data, errno));
    outputs.picture.discard();
    return cli::kTrouble;
  }
  std::optional<std::string> refusal;
  if (outputs.data && outputs.picture.sameAs(*outputs.data)) {
    refusal = outputName(options.output) + " (the picture) and " + outputName(*options.data) +
              " (the data) are one file: one would overwrite the other (see --help)";
  }
  for (std::size_t i = 0; i < traces.size() && !refusal; ++i) {
    const std::optional<struct stat>& file = traces[i].file;
    if (file && outputs.picture.isFile(*file)) {
      refusal = outputName(options.output) + " (the picture) is the trace " +
                cli::shownName(options.files[i]) + ": it would overwrite it (see --help)";
    } else if (file && outputs.data && outputs.data->isFile(*file)) {
      refusal = outputName(*options.data) + " (the data) is the trace " + cli::shownName(options.files[i]) +
                ": it would overwrite it (see --help)";
    }
  }
  if (refusal) {
    cli::complain(kTool, *refusal);
    outputs.picture.discard();
    if (outputs.data) {
      outputs.data->discard();
    }
    return cli::kTrouble;
  }
  return std::nullopt;
}

// Opens the outputs and writes the picture and the data that draw makes;
// the exit status, status itself when all went well.
template <typename Draw, typename Data>
int writeOutputs(const Options& options, const std::vector<ReadTrace>& traces, Draw draw, Data data,
                 int status) {
  Outputs outputs;
  if (const std::optional<int> refused = openOutputs(options, traces, outputs)) {
    return *refused;
  }
  if (!outputs.picture.write(draw())) {
    cli::complain(kTool, cannotWrite(options.output, errno));
    return cli::kTrouble;
  }
  if (outputs.data && !outputs.data->write(data())) {
    cli::complain(kTool, cannotWrite(*options.data, errno));
    return cli::kTrouble;
  }
  return status;
}

std::string traceName(const std::string& file) {
  return file == kStandardStream ? std::string(cli::kStandardInputName) : file;
}

int drawOne(const Options& options) {
  const std::string& file = options.files.front();
  // On the heap: a run's bins are larger than a stack may be allowed to grow.
  const auto run = std::make_unique<PlotRun>(options.window);
  cli::DescriptorGate gate;
  const std::vector<ReadTrace> traces{readRun(file, *run, gate)};
  if (traces.front().failure) {
    cli::complain(kTool, *traces.front().failure);
    return cli::kTrouble;
  }
  if (options.window.from > 0 && !(run->endTime() > options.window.from)) {
    cli::complain(kTool, cli::shownName(file) + " ends at " + shortestNumber(run->endTime()) +
                             ", not after --from " + shortestNumber(options.window.from) +
                             ": there is nothing to draw");
    return cli::kTrouble;
  }
  const Judgement judgement = judged(file, *run);
  judgement.tell();
  return writeOutputs(
      options, traces, [&] { return drawPlot(*run, traceName(file), options.picture); },
      [&] { return binsCsv(*run); }, judgement.status);
}

// One trace of many as the thread that read it leaves it: the run itself
// is gone by then, and only what the picture keeps of it waits its turn.
struct TraceOfMany {
  ReadTrace trace;
  Judgement judgement;
  std::optional<RunOfMany> run;  // when read
};

// The runs jobs at once, each read into a run of its own that goes once the
// picture of many has taken what it needs of it, and taken in the order
// named, so that the picture and the data, and what standard error says,
// are those of reading them one after another: up to the first trace that
// cannot be read, which ends the command.
int drawMany(const Options& options) {
  ManyRuns runs(options.window);
  std::vector<ReadTrace> traces;
  std::vector<std::string> names;
  int status = 0;
  // Set once a trace could not be read: the traces after it are not read.
  std::atomic<bool> failed = false;
  cli::DescriptorGate gate;
  cli::readInOrder(
      options.files.size(), options.jobs,
      [&](std::size_t i) {
        TraceOfMany read;
        if (failed) {
          return read;
        }
        const std::string& file = options.files[i];
        const auto run = std::make_unique<PlotRun>(options.window);
        read.trace = readRun(file, *run, gate);
        if (!read.trace.failure) {
          read.judgement = judged(file, *run);
          read.run = runOfMany(*run);
        }
        return read;
      },
      [&](std::size_t i, TraceOfMany&& read) {
        if (failed) {
          return;
        }
        if (read.trace.failure) {
          cli::complain(kTool, *read.trace.failure);
          failed = true;
          return;
        }
        read.judgement.tell();
        status = std::max(status, read.judgement.status);
        runs.add(std::move(*read.run));
        traces.push_back(std::move(read.trace));
        names.push_back(traceName(options.files[i]));
      });
  if (failed) {
    return cli::kTrouble;
  }
  if (commonGrid(runs).bins == 0) {
    cli::complain(kTool, "the runs share no stretch of time after " + shortestNumber(options.window.from) +
                             ": there is nothing to draw");
    return cli::kTrouble;
  }
  return writeOutputs(
      options, traces, [&] { return drawRuns(runs, names, options.picture); }, [&] { return runsCsv(runs); },
      status);
}

}  // namespace

int plotCommand(int argc, const char* const* argv) {
  const std::variant<Options, int> parsed = parseArguments(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  const Options& options = std::get<Options>(parsed);
  return options.files.size() == 1 ? drawOne(options) : drawMany(options);
}

}  // namespace tracestat
