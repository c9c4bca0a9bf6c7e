// tracestat-summary: many runs of a simulation, read from their traces or
// their reports, in one table of every figure's mean and confidence interval.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli.h"
#include "cli/files_at_once.h"
#include "cli/version.h"
#include "core/numbers.h"
#include "summary/formats.h"
#include "summary/runs.h"
#include "summary/stats.h"

namespace {

namespace cli = tracestat::cli;
using tracestat::kSummaryFormats;
using tracestat::SummaryFormat;

// Passed to the parser's set-up, to every complaint and to the last check of the output, so a
// change here reaches them all.
constexpr cli::Tool kTool{"tracestat-summary", TRACESTAT_VERSION};

// main keeps the largest status of all the files, so this must stay above 0 and below
// cli::kTrouble, or a file left out would hide one that could not be read.
constexpr int kLeftOut = 1;
// The widest lists --capacity gives: a list takes the room of those inside,
// but finding one that leaves out of turn walks those before it.
constexpr int kMaxCapacity = 100000;

// Keeps the order of kSummaryFormats, so front() is the default that formatHelp marks, and the
// check of --format admits just the words that main can dispatch on.
std::vector<std::string> formatNames() {
  std::vector<std::string> names;
  for (const SummaryFormat& format : kSummaryFormats) {
    names.emplace_back(format.name);
  }
  return names;
}

// "text (the default), csv or json".
std::string formatHelp() {
  const std::vector<std::string> names = formatNames();
  std::string help = names.front() + " (the default)";
  for (std::size_t i = 1; i < names.size(); ++i) {
    // Only the last name takes " or ": of three names, i = 1 adds ", csv" and i = 2 adds " or
    // json".
    help += (i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return help;
}

// A confidence level, already known to lie between 0 and 1, whose intervals
// have a finite quantile: refused where (1 + C) / 2 rounds to 1.
CLI::Validator finiteIntervals() {
  // The largest double below 1, 1 - 2^-53, is such a level: 1 + C rounds to 2, and half of that is
  // 1. To CLI11 an empty string means that the value passes, and other text is the error shown.
  return CLI::Validator(
      [](const std::string& text) {
        double confidence = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), confidence);
        return tracestat::intervalsAt(confidence)
                   ? std::string()
                   : "too close to 1: the interval would be infinite, not '" + text + "'";
      },
      "", "finite");
}

// The message and the exit status for a file that gave no run, or a
// spoilt run kept.
int complainOf(const tracestat::FileToTell& file) {
  using Outcome = tracestat::RunReading::Outcome;
  const tracestat::RunReading& reading = file.reading;
  // The three outcomes that end in kTrouble are tested before file.kept, so --keep-spoilt cannot
  // turn an unreadable file into a success.
  if (reading.outcome == Outcome::openError) {
    cli::complain(kTool, cli::cannotOpen(file.file, reading.error));
    return cli::kTrouble;
  }
  if (reading.outcome == Outcome::readError) {
    // A problem the reader put into words goes before the system's error code, which is used only
    // when there are no such words.
    cli::complain(kTool, reading.problem.empty() ? cli::cannotRead(file.file, reading.error)
                                                 : cli::cannotRead(file.file, reading.problem));
    return cli::kTrouble;
  }
  if (reading.outcome == Outcome::uncut) {
    cli::complain(kTool, cli::shownName(file.file) + ": " + reading.problem);
    return cli::kTrouble;
  }
  // A kept run is told but does not raise the exit status.
  if (file.kept) {
    cli::complain(kTool, cli::shownName(file.file) + ": " + reading.problem + "; kept (--keep-spoilt)");
    return 0;
  }
  // Spoilt, an overflow, or neither a trace nor a report: the file is no
  // sound run of the simulation, and the others still make a summary.
  cli::complain(kTool, cli::shownName(file.file) + ": " + reading.problem + "; left out" +
                           (reading.outcome == Outcome::spoilt ? " (--keep-spoilt keeps it)" : ""));
  return kLeftOut;
}

}  // namespace

// Takes the options, then makes the checks that no single option can make, then reads, complains
// and writes. Each refusal returns before readGroups, so a wrong command line prints no part of a
// summary. The steps that fill request build on each other: --extra lengthens the list of figures,
// --figures picks from it, and --bonferroni counts what was picked.
int main(int argc, char** argv) {
  CLI::App app(
      "Reads many runs of one simulation, each from its trace (read exactly as tracestat reads it) or from "
      "the report tracestat wrote, and gives every figure of the report over the runs: mean, standard "
      "deviation and the confidence interval of the mean; with --vs, the difference of two groups' "
      "means.\nExit status: 0 every file summarised, 1 a file left out (no report, a spoilt run, or neither "
      "a trace nor a report), 2 a wrong option, a file named twice, a file that could not be read or a "
      "report with --warmup or --batches.");
  cli::setUp(app, kTool);
  // The parser writes into these variables through references, so they must outlive cli::parse; an
  // option not given leaves its variable as it is set here.
  std::vector<std::string> files;
  std::vector<std::string> versus;
  tracestat::SummaryRequest request;
  unsigned jobs = cli::defaultJobs();
  // The pointers to this option and to --vs are kept because the check of the groups' order looks
  // for them in the parser's record.
  const CLI::Option* const fileOption =
      app.add_option("FILE", files, "a run's trace or report; - is standard input")
          ->required()
          ->type_name("");
  const CLI::Option* const versusOption =
      app.add_option("--vs", versus, "the runs of a second design, compared with the first")
          ->type_name("FILE...");
  app.add_flag("--paired", request.paired,
               "pair the i-th run of each group, in the order named (a shell's glob sorts them), and give "
               "the paired t interval of the mean difference instead of Welch's")
      ->needs(app.get_option("--vs"));
  cli::addJobsOption(app, jobs, "read N files at once (default: the number of processors)");
  // The range check has to come first: finiteIntervals reads the text without testing whether it
  // is a number at all.
  app.add_option("--confidence", request.confidence, "confidence level of the intervals (default 0.95)")
      ->type_name("C")
      ->check(cli::between(0.0, 1.0))
      ->check(finiteIntervals());
  // Optional, so that an option not given differs from any number; --half-width excludes
  // --precision, so at most one of the two is set.
  std::optional<double> relative;
  std::optional<double> absolute;
  app.add_option("--precision", relative,
                 "give the runs needed for a half-width of R times the mean (with --vs, of each group "
                 "for R times the difference)")
      ->type_name("R")
      ->check(cli::between(0.0, std::numeric_limits<double>::infinity()));
  app.add_option("--half-width", absolute, "give the runs needed for a half-width of H, as --precision does")
      ->type_name("H")
      ->check(cli::between(0.0, std::numeric_limits<double>::infinity()))
      ->excludes(app.get_option("--precision"));
  std::vector<std::string> keys;
  // One word for each --figures, split at its commas: in "--figures a,b run1" the keys are a and
  // b, and run1 stays a file.
  app.add_option(
         "--figures", keys,
         "give only these figures, by their keys as csv names them (sim_time, queue_uni.mean_wait, ...)")
      ->type_name("KEY[,KEY...]")
      ->delimiter(',')
      ->allow_extra_args(false);
  bool bonferroni = false;
  app.add_flag("--bonferroni", bonferroni,
               "make the confidence level hold for all the figures shown at once (or with --vs all the "
               "comparisons), each interval at 1 - (1 - C) / their number");
  std::string format(kSummaryFormats.front().name);
  app.add_option("--format", format, formatHelp())->type_name("FORMAT")->check(cli::oneOf(formatNames()));
  app.add_flag("--runs", request.perRun,
               "give every run's figures too (csv: those alone, as file,figure,value)");
  tracestat::Windows windows;
  // Kept as text, since it holds a number or the word auto; empty means that the option was not
  // given. The check lets auto past and hands other text to the range check.
  std::string warmup;
  app.add_option("--warmup", warmup,
                 "take each trace's run as if it had begun at time T0 in the state it was in then, "
                 "deleting the warm-up before it (traces only); auto: each trace's T0 chosen by MSER-5")
      ->type_name("T0|auto")
      ->check(CLI::Validator([within = cli::between(0.0, std::numeric_limits<double>::infinity())](
                                 std::string& text) { return text == "auto" ? std::string() : within(text); },
                             "", "warm-up"));
  // Excluding --vs means that batches only ever replace the first group, which the loop over
  // request.batched relies on when it sets one.runs.
  app.add_option("--batches", windows.batches,
                 "batch means of one long run: cut each trace's time (from --warmup on) into K to 2K "
                 "batches of equal length and summarise them as runs, each trace on its own")
      ->type_name("K")
      ->check(CLI::Range(2, 1 << 20).description(""))
      ->excludes(app.get_option("--vs"));
  bool extra = false;
  app.add_flag("--extra", extra,
               "give the further figures of traces after the report's: percentiles of the waits and the "
               "service times, throughput and time in system (undefined for a run read from a report)");
  std::vector<std::string> overLimits;
  // Kept as text because the limit's own spelling is stored beside its value and is what
  // duplicates are found by.
  app.add_option("--wait-over", overLimits,
                 "with --extra, give each queue's share of those that left who waited more than L")
      ->type_name("L")
      ->allow_extra_args(false)
      ->needs(app.get_option("--extra"));
  std::optional<int> capacity;
  app.add_option("--capacity", capacity,
                 "read traces with entity lists of N entities each instead of tracestat's 20, for the "
                 "figures of runs whose queues grow past them")
      ->type_name("N")
      ->check(CLI::Range(1, kMaxCapacity).description(""));
  bool keepSpoilt = false;
  app.add_flag("--keep-spoilt", keepSpoilt,
               "keep spoilt runs (no end line, nobody entered, too many busy channels), saying so");
  // A status here means that the program ends with it; without one, the options are set and the
  // run goes on.
  if (const std::optional<int> status = cli::parse(app, kTool, argc, argv)) {
    return *status;
  }
  // The parser gives --vs the files up to the next option, and the first
  // group every other; a file of the first group after --vs, or --vs before
  // every file (which leaves the first group the last of them), would put
  // runs in another group than the user's.
  const std::vector<CLI::Option*>& order = app.parse_order();
  // Without --vs this is order.end(), so the search below covers nothing and passes. In "--vs b
  // --format csv a" the file a comes after --vs and is refused.
  const auto versusStart = std::ranges::find(order, versusOption);
  if (std::find(versusStart, order.end(), fileOption) != order.end()) {
    cli::complain(kTool,
                  "the first group's files come before --vs, the second group's right after it (see --help)");
    return cli::kTrouble;
  }
  // Counted over both groups together, for standard input can be read through only once: "- --vs
  // -" counts 2 and is refused.
  if (std::ranges::count(files, "-") + std::ranges::count(versus, "-") > 1) {
    cli::complain(kTool, "standard input (-) can be only one of the files (see --help)");
    return cli::kTrouble;
  }
  // A run counted twice would pass for two independent ones and narrow the intervals without
  // cause.
  if (const std::optional<tracestat::SameFile> same = tracestat::fileNamedTwice(files, versus)) {
    cli::complain(kTool, cli::shownName(same->first) + " and " + cli::shownName(same->again) +
                             " are one file: each run counts once (see --help)");
    return cli::kTrouble;
  }

  if (warmup == "auto") {
    // Two flags for two users: windows goes to the reading, request to the writers, which then
    // give the cut of each run instead of one T0.
    windows.automatic = true;
    request.autoWarmup = true;
    // The further figures would need a merge of the bins the warm-up is
    // chosen over, each keeping sketches of its own.
    if (extra) {
      cli::complain(kTool,
                    "--warmup auto cannot be given with --extra: give the warm-up it chose as --warmup T0 "
                    "(see --help)");
      return cli::kTrouble;
    }
  } else if (!warmup.empty()) {
    double t0 = 0.0;
    // The check of --warmup has already passed this text, so the result of the conversion is not
    // looked at.
    CLI::detail::lexical_cast(warmup, t0);
    windows.warmup = t0;
  }

  tracestat::ExtraAsked extraAsked;
  if (extra) {
    // Each batch keeps sketches of its own, some hundreds of kilobytes, and
    // up to 2 K batches are kept at once.
    constexpr int kMostBatchesWithExtra = 32;
    // At the limit of 32, one trace can still be held as 64 batches.
    if (windows.batches > kMostBatchesWithExtra) {
      cli::complain(kTool, "--batches: with --extra, at most " + std::to_string(kMostBatchesWithExtra) +
                               " batches, each keeping its own percentiles, not " +
                               std::to_string(windows.batches));
      return cli::kTrouble;
    }
    // Set even when no limit follows: an empty list stands for --extra alone, an unset one for no
    // --extra.
    extraAsked.emplace();
    for (const std::string& text : overLimits) {
      double limit = 0.0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
      // from_chars stops at the first character it cannot use and reads "inf" without an error, so
      // "5s" is caught by end and "inf" by isfinite.
      if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(limit)) {
        cli::complain(kTool, "--wait-over: a limit is a finite number, not '" + text + "'");
        return cli::kTrouble;
      }
      // Compares the spelling and not the value: 5 and 5.0 count as two limits.
      if (std::ranges::find(*extraAsked, text, &tracestat::WaitLimit::text) != extraAsked->end()) {
        cli::complain(kTool, "--wait-over: " + text + " is given twice");
        return cli::kTrouble;
      }
      extraAsked->push_back({text, limit});
    }
    request.extra = tracestat::extraFigures(*extraAsked);
    // The writers index shown by a figure's place in the list, so it must be made anew once the
    // further figures have lengthened that list.
    request.shown.assign(request.figureCount(), true);
  }
  if (!keys.empty()) {
    // Taken after request.extra is set, so that the further figures can be asked for by key too.
    const std::vector<tracestat::Figure> figures = tracestat::figureNames(request);
    request.shown.assign(figures.size(), false);
    for (const std::string& key : keys) {
      const auto figure = std::ranges::find(figures, key, &tracestat::Figure::key);
      if (figure == figures.end()) {
        cli::complain(kTool,
                      "--figures: no figure is called '" + key + "' (the keys are those of --format csv)");
        return cli::kTrouble;
      }
      // Sets a flag and keeps no order: figures come out in the report's order, and a key given
      // twice counts once for --bonferroni.
      request.shown[static_cast<std::size_t>(figure - figures.begin())] = true;
    }
  }
  if (relative) {
    request.precision = tracestat::Precision(*relative);
  } else if (absolute) {
    // The true marks an absolute width, which the json writer names half_width_wanted instead of
    // precision.
    request.precision = tracestat::Precision(*absolute, true);
  }
  if (bonferroni) {
    // Must follow --figures, for only the figures shown share the error. With C = 0.95 and five
    // shown, each interval is at 1 - 0.05 / 5 = 0.99.
    const auto over = static_cast<std::size_t>(std::ranges::count(request.shown, true));
    // Saves the level asked for before the next line overwrites it, so that the summary can give
    // both.
    request.bonferroni = tracestat::Bonferroni{request.confidence, over};
    request.confidence = 1.0 - (1.0 - request.confidence) / static_cast<double>(over);
    // Tested again because the division moves the level closer to 1 than the one that passed the
    // option's own check.
    if (!tracestat::intervalsAt(request.confidence)) {
      cli::complain(kTool, "--bonferroni: confidence " + tracestat::shortestNumber(request.confidence) +
                               " for each of " + std::to_string(over) +
                               " figures is too close to 1: the intervals would be infinite");
      return cli::kTrouble;
    }
  }
  // Compares the files as named, before any is read, since the i-th of one group is paired with
  // the i-th of the other.
  if (request.paired && files.size() != versus.size()) {
    cli::complain(kTool, "--paired needs as many files in each group, not " + std::to_string(files.size()) +
                             " and " + std::to_string(versus.size()) + " (see --help)");
    return cli::kTrouble;
  }

  request.capacity = capacity;
  request.warmup = windows.warmup;
  // Several csv tables or json objects in a row would not be one document; only the text format,
  // first in the list, may repeat.
  if (windows.batches > 0 && files.size() > 1 && format != kSummaryFormats.front().name) {
    cli::complain(kTool, "--batches gives each trace a table of its own: with --format " + format +
                             ", name one trace at a time (see --help)");
    return cli::kTrouble;
  }
  int status = 0;
  // Besides returning the files to tell of, this fills request with what the rest of main uses,
  // among it chosen and batched.
  for (const tracestat::FileToTell& file :
       tracestat::readGroups(files, versus, jobs, keepSpoilt, request, windows, extraAsked,
                             capacity.value_or(tracestat::EntityList::kCapacity))) {
    // The worst status wins in whatever order the files come: 1, 2, 0 gives 2. A complaint does
    // not stop the summary of the other files.
    status = std::max(status, complainOf(file));
  }
  // Said on standard error too, for the csv table has no place for it.
  for (const tracestat::ChosenWarmup& run : request.chosen) {
    // Only a warning: the run stays in the summary and the exit status is unchanged.
    if (!run.steady) {
      cli::complain(kTool, "warning: " + cli::shownName(run.file) + ": " +
                               std::string(tracestat::kAutoWarmupRule) +
                               " found no steady part in the first half of the run (of " +
                               tracestat::shortestNumber(run.end) + "), and cut it at " +
                               tracestat::shortestNumber(run.warmup) + "; make the run longer");
    }
  }
  // The search cannot miss, because format starts as a name from the list and its check admits no
  // other word, so the result is used without a test.
  const SummaryFormat& writer = *std::ranges::find(kSummaryFormats, format, &SummaryFormat::name);
  if (windows.batches > 0 && !request.batched.empty()) {
    // Each trace's batches summarised as runs are, one table after another;
    // the files left out are told with the first. Where no trace gave
    // batches, the summary of none says why.
    for (std::size_t i = 0; i < request.batched.size(); ++i) {
      // A copy for each trace, so that the level, the figures shown and the other settings carry
      // over while the runs, the cuts and the files left out are its own.
      tracestat::SummaryRequest one = request;
      one.batched.clear();
      one.batchMeans = request.batched[i].first;
      // Moved, since each trace's batches are written once; the copies made for later traces then
      // no longer carry them.
      one.runs = std::move(request.batched[i].second);
      // chosen holds the cuts of all the traces, and this table may give only its own; batchMeans
      // must be set before, as its file is what they are matched by.
      std::erase_if(one.chosen,
                    [&](const tracestat::ChosenWarmup& run) { return run.file != one.batchMeans->file; });
      if (i > 0) {
        one.leftOut.clear();
        std::cout << '\n';
      }
      writer.write(std::cout, one);
    }
  } else {
    writer.write(std::cout, request);
  }
  // Comes after the last table, so that a failure of the output at any point replaces even a
  // status of 0 with kTrouble.
  return cli::finishOutput(kTool, std::cout) ? status : cli::kTrouble;
}
