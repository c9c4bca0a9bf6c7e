// tracestat-check: reads traces exactly as tracestat does and says, line by
// line, where one will not mean what it seems to, and whether the report
// tracestat will write from it means what it seems to.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

constexpr int kClean = 0;
constexpr int kFindings = 1;
constexpr int kTrouble = 2;

// Where memory runs out, a thrown bad_alloc may find none either and abort
// the program; it ends with one line instead, like every other trouble.
// Installed while the program starts, before the option parser's own objects
// are built, which allocate.
[[noreturn]] void outOfMemory() {
  std::fputs("tracestat-check: out of memory\n", stderr);
  std::exit(kTrouble);
}
[[maybe_unused]] const std::new_handler kStartUpHandler = std::set_new_handler(outOfMemory);

}  // namespace

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "escape.h"
#include "trace_check.h"

namespace {

constexpr std::string_view kProgram = "tracestat-check";

constexpr std::string_view kHelp =
    "Usage: tracestat-check [OPTION]... [FILE]...\n"
    "Reads each queueing-simulation trace exactly as tracestat reads it and reports,\n"
    "line by line, what tracestat will skip, read differently from how it looks,\n"
    "or count in a way the trace's author may not expect, then whether the report\n"
    "tracestat will write from it means what it seems to.\n"
    "With no FILE, or when FILE is -, reads standard input.\n"
    "\n"
    "  -q, --quiet              print only the summary line of each trace\n"
    "      --strict             let warnings, too, make the exit status 1\n"
    "      --error KIND[,KIND]  make the findings of these kinds errors\n"
    "      --disable KIND[,KIND]\n"
    "                           neither print nor count the findings of these kinds\n"
    "      --max-per-kind N     print at most N findings of one kind per trace\n"
    "                           (default 10); the summary counts the rest\n"
    "  -h, --help               print this help and exit\n"
    "      --version            print the version and exit\n"
    "\n"
    "Findings read FILE:LINE: error|warning|note: message [KIND];\n"
    "tracestat-check(1) describes every kind.\n"
    "Exit status: 0 no error, so that tracestat's report means what it seems to;\n"
    "1 an error (or a warning with --strict); 2 a wrong option, a trace that\n"
    "could not be read, or findings that could not be written.\n";

struct Options {
  tracestat::CheckOptions check;
  bool strict = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// Writes the one line a usage or read problem gets.
void complain(std::string_view what) { std::cerr << kProgram << ": " << what << std::endl; }

// The name of a file as the messages show it: escaped, so that no byte of it
// can change the terminal or split the message.
std::string shown(const std::string& file) { return file == "-" ? "<stdin>" : tracestat::escaped(file); }

std::optional<std::uint64_t> parseCount(const std::string& text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range && end == text.data() + text.size()) {
    complain("option '--max-per-kind': " + tracestat::escaped(text) + " is too large (at most " +
             std::to_string(std::numeric_limits<std::uint64_t>::max()) + ")");
    return std::nullopt;
  }
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    complain("option '--max-per-kind' needs a number, not '" + tracestat::escaped(text) + "'");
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
      complain("option '" + std::string(option) + "': no kind of finding is called '" +
               tracestat::escaped(tag) + "' (tracestat-check(1) lists them)");
      return false;
    }
    tracestat::KindSetting& current = options.check.kinds[static_cast<std::size_t>(*kind)];
    if (current != tracestat::KindSetting::asFound && current != setting) {
      complain("kind '" + tag + "' is given both to --error and to --disable");
      return false;
    }
    current = setting;
  }
  return true;
}

// The options and operands of argv, or nothing after complaining about them.
std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  std::string maxPerKind;
  std::vector<std::string> errorKinds;
  std::vector<std::string> disabledKinds;
  CLI::App app;
  app.set_help_flag();
  app.add_flag("-q,--quiet", options.check.quiet);
  app.add_flag("--strict", options.strict);
  app.add_flag("-h,--help", options.help);
  app.add_flag("--version", options.version);
  app.add_option("--max-per-kind", maxPerKind);
  app.add_option("--error", errorKinds)->delimiter(',')->allow_extra_args(false);
  app.add_option("--disable", disabledKinds)->delimiter(',')->allow_extra_args(false);
  app.add_option("FILE", options.files);
  app.allow_extras();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    complain(std::string(error.what()) + " (see --help)");
    return std::nullopt;
  }
  if (const std::vector<std::string> unknown = app.remaining(); !unknown.empty()) {
    complain("unknown option '" + tracestat::escaped(unknown.front()) + "' (see --help)");
    return std::nullopt;
  }
  if (app.count("--max-per-kind") > 0) {
    const std::optional<std::uint64_t> count = parseCount(maxPerKind);
    if (!count) {
      return std::nullopt;
    }
    options.check.maxPerKind = *count;
  }
  if (!setKinds(options, errorKinds, "--error", tracestat::KindSetting::error) ||
      !setKinds(options, disabledKinds, "--disable", tracestat::KindSetting::off)) {
    return std::nullopt;
  }
  if (options.files.empty()) {
    options.files.emplace_back("-");
  }
  // Standard input ends once: a second reading of it would find an empty trace.
  if (std::count(options.files.begin(), options.files.end(), "-") > 1) {
    complain("standard input (-) can be checked only once");
    return std::nullopt;
  }
  return options;
}

// The error of the first failed write to standard output; 0 before one.
int writeErrno = 0;

// Checks one trace; returns the exit status it alone would give.
int checkFile(const std::string& file, const Options& options) {
  const bool standardInput = file == "-";
  const int fd = standardInput ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    complain("cannot open '" + shown(file) + "': " + std::strerror(errno));
    return kTrouble;
  }
  tracestat::TraceChecker checker(std::cout, standardInput ? "<stdin>" : file, options.check);
  const tracestat::ReadStatus status = tracestat::checkTrace(fd, checker);
  const int readErrno = errno;
  if (!standardInput) {
    close(fd);
  }
  if (status == tracestat::ReadStatus::readError) {
    std::cout.flush();
    complain("cannot read '" + shown(file) + "': " + std::strerror(readErrno));
    return kTrouble;
  }
  checker.writeSummary();
  if (!std::cout && writeErrno == 0) {
    writeErrno = errno;
  }
  return checker.failed(options.strict) ? kFindings : kClean;
}

// Writes text to standard output; false after complaining when this or an
// earlier write failed.
bool writeOut(std::string_view text, std::string_view what) {
  errno = 0;
  std::cout << text << std::flush;
  if (!std::cout) {
    const int error = writeErrno != 0 ? writeErrno : errno;
    complain("cannot write the " + std::string(what) + ": " +
             (error != 0 ? std::strerror(error) : "write error"));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parseArguments(argc, argv);
  if (!options) {
    return kTrouble;
  }
  if (options->help) {
    return writeOut(kHelp, "help") ? kClean : kTrouble;
  }
  if (options->version) {
    return writeOut(std::string(kProgram) + ' ' + TRACESTAT_VERSION + '\n', "version") ? kClean : kTrouble;
  }
  int status = kClean;
  for (const std::string& file : options->files) {
    status = std::max(status, checkFile(file, *options));
  }
  if (!writeOut("", "findings")) {
    return kTrouble;
  }
  return status;
}
