// tracestat-check: reads traces exactly as tracestat does and says, line by
// line, where one will not mean what it seems to, and whether the report
// tracestat will write from it means what it seems to.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "check/trace_check.h"
#include "cli/cli.h"
#include "cli/escape.h"
#include "cli/version.h"

namespace {

namespace cli = tracestat::cli;

// Turns the command line into either an Options value or an exit status to end with at once, then
// checks the traces one after another in the order given. Each trace gets a checker of its own,
// which is fed line by line and asked for its closing findings and summary only once the input has
// been read and closed without a fault. The traces share just the options, fixed after parsing,
// and std::cout. The highest status of any trace becomes the program's, unless the output itself
// could not be written.
constexpr cli::Tool kTool{"tracestat-check", TRACESTAT_VERSION};

// The statuses grow with gravity, up to the 2 that the help gives for trouble, because main
// combines them with std::max.
constexpr int kClean = 0;
constexpr int kFindings = 1;

constexpr std::string_view kDescription =
    "Reads each queueing-simulation trace exactly as tracestat reads it and reports, line by line, what "
    "tracestat will skip, read differently from how it looks, or count in a way the trace's author may not "
    "expect, then whether the report tracestat will write from it means what it seems to. With no FILE, or "
    "when FILE is -, reads standard input.\n"
    "Findings read FILE:LINE: error|warning|note: message [KIND]; tracestat-check(1) describes every kind.\n"
    "Exit status: 0 no error, so that tracestat's report means what it seems to; 1 an error (or a warning "
    "with --strict); 2 a wrong option, a trace that could not be read, or findings that could not be "
    "written.";

// What parseArguments settles for the whole run: once it returns, files holds at least one name
// and "-" at most once. strict changes no finding, only the exit status drawn from them.
struct Options {
  tracestat::CheckOptions check;
  bool strict = false;
  std::vector<std::string> files;
};

// Takes the whole text as a decimal count, or complains and gives nothing. from_chars accepts no
// sign or leading space for an unsigned value, so "-1", "+5" and " 5" are refused.
std::optional<std::uint64_t> parseCount(const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Out of range with every character read means digits alone, such as 18446744073709551616, one
  // above the limit. With a letter after those digits, end stops short and the text is reported
  // below as no number.
  if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
    cli::complain(kTool, "option '--max-per-kind': " + tracestat::escaped(text) + " is too large (at most " +
                             std::to_string(std::numeric_limits<std::uint64_t>::max()) + ")");
    return std::nullopt;
  }
  // The test of end refuses "12x", from which from_chars reads 12 without an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    cli::complain(kTool, "option '--max-per-kind' needs a number, not '" + tracestat::escaped(text) + "'");
    return std::nullopt;
  }
  return value;
}

// Sets the kinds named by an option to setting; false after complaining
// about a name that is no kind or a kind set twice.
bool setKinds(Options& options, const std::vector<std::string>& tags, std::string_view option,
              tracestat::KindSetting setting) {
  for (const std::string& tag : tags) {
    const std::optional<tracestat::FindingKind> kind = tracestat::kindOfTag(tag);
    if (!kind) {
      cli::complain(kTool, "option '" + std::string(option) + "': no kind of finding is called '" +
                               tracestat::escaped(tag) + "' (tracestat-check(1) lists them)");
      return false;
    }
    tracestat::KindSetting& current = options.check.kinds[static_cast<std::size_t>(*kind)];
    // Repeating a kind within one option is harmless, since current then equals setting. Only the
    // other option's mark conflicts, which the second call of setKinds finds because the first
    // left it in options.
    if (current != tracestat::KindSetting::asFound && current != setting) {
      cli::complain(kTool, "kind '" + tag + "' is given both to --error and to --disable");
      return false;
    }
    current = setting;
  }
  return true;
}

// The options and operands of argv, or the exit status to end with at once:
// after the help or the version, or after complaining about the arguments.
std::variant<Options, int> parseArguments(int argc, char** argv) {
  Options options;
  // Kept as text so that parseCount judges it and words the complaint.
  std::string maxPerKind;
  std::vector<std::string> errorKinds;
  std::vector<std::string> disabledKinds;
  CLI::App app{std::string(kDescription)};
  cli::setUp(app, kTool);
  app.add_option("FILE", options.files, "a trace; - is standard input")->type_name("");
  app.add_flag("-q,--quiet", options.check.quiet, "print only the summary line of each trace");
  app.add_flag("--strict", options.strict, "let warnings, too, make the exit status 1");
  // Each --error takes one argument, split at its commas. Without allow_extra_args(false) a vector
  // option would go on to swallow the operands: in "--error KIND trace.csv" the file would be
  // taken for a kind.
  app.add_option("--error", errorKinds, "make the findings of these kinds errors")
      ->type_name("KIND[,KIND]")
      ->delimiter(',')
      ->allow_extra_args(false);
  app.add_option("--disable", disabledKinds, "neither print nor count the findings of these kinds")
      ->type_name("KIND[,KIND]")
      ->delimiter(',')
      ->allow_extra_args(false);
  app.add_option("--max-per-kind", maxPerKind,
                 "print at most N findings of one kind per trace (default 10); the summary counts the rest")
      ->type_name("N");
  if (const std::optional<int> status = cli::parse(app, kTool, argc, argv)) {
    return *status;
  }
  // Asks whether the option was given, not whether its text is empty, so an empty argument is
  // refused while an absent option leaves the default in place.
  if (app.count("--max-per-kind") > 0) {
    const std::optional<std::uint64_t> count = parseCount(maxPerKind);
    if (!count) {
      return cli::kTrouble;
    }
    options.check.maxPerKind = *count;
  }
  if (!setKinds(options, errorKinds, "--error", tracestat::KindSetting::error) ||
      !setKinds(options, disabledKinds, "--disable", tracestat::KindSetting::off)) {
    return cli::kTrouble;
  }
  if (options.files.empty()) {
    options.files.emplace_back("-");
  }
  // Standard input ends once: a second reading of it would find an empty trace.
  if (std::ranges::count(options.files, "-") > 1) {
    cli::complain(kTool, "standard input (-) can be only one of the files (see --help)");
    return cli::kTrouble;
  }
  return options;
}

// Checks one trace; returns the exit status it alone would give.
int checkFile(const std::string& file, const Options& options) {
  const int fd = cli::openInput(file);
  if (fd < 0) {
    cli::complain(kTool, cli::cannotOpen(file, errno));
    return cli::kTrouble;
  }
  tracestat::TraceChecker checker(std::cout, file == "-" ? "<stdin>" : file, options.check);
  const tracestat::ReadStatus status = tracestat::checkTraceLines(fd, checker);
  // Saved before closing, which may set errno anew and hide why the read failed.
  const int readErrno = errno;
  const std::string fault = cli::closeInput(fd);
  if (status == tracestat::ReadStatus::readError || !fault.empty()) {
    // Brings out the findings printed so far ahead of the complaint. The trace gets no closing
    // findings or summary, which would judge a part of it as the whole.
    std::cout.flush();
    cli::complain(kTool, fault.empty() ? cli::cannotRead(file, readErrno) : cli::cannotRead(file, fault));
    return cli::kTrouble;
  }
  checker.finish();
  checker.writeSummary();
  return checker.failed(options.strict) ? kFindings : kClean;
}

}  // namespace

int main(int argc, char** argv) {
  const std::variant<Options, int> parsed = parseArguments(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) {
    return *status;
  }
  const Options& options = std::get<Options>(parsed);
  int status = kClean;
  for (const std::string& file : options.files) {
    // A trace that cannot be read doesn't stop the ones after it: statuses 0, 2 and 1 end as 2.
    status = std::max(status, checkFile(file, options));
  }
  // Findings that could not be written outweigh whatever the traces gave, even a status of 0.
  return cli::finishOutput(kTool, std::cout) ? status : cli::kTrouble;
}
