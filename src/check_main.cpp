// tracestat-check: reads traces exactly as tracestat does and says, line by
// line, where one will not mean what it seems to.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trace_check.h"

namespace {

constexpr std::string_view kProgram = "tracestat-check";

// main keeps the largest status of all traces, so these must rise with severity: a trace with
// errors and one that cannot be opened give max(1, 2) = 2.
constexpr int kClean = 0;
constexpr int kFindings = 1;
constexpr int kTrouble = 2;

constexpr std::string_view kHelp =
    "Usage: tracestat-check [OPTION]... [FILE]...\n"
    "Reads each queueing-simulation trace exactly as tracestat reads it and reports,\n"
    "line by line, what tracestat will skip, read differently from how it looks,\n"
    "or count in a way the trace's author may not expect.\n"
    "With no FILE, or when FILE is -, reads standard input.\n"
    "\n"
    "  -q, --quiet           print only the summary line of each trace\n"
    "      --strict          let warnings, too, make the exit status 1\n"
    "      --max-per-kind N  print at most N findings of one kind per trace (default 10);\n"
    "                        the summary counts the rest\n"
    "  -h, --help            print this help and exit\n"
    "      --version         print the version and exit\n"
    "\n"
    "Findings read FILE:LINE: error|warning|note: message [kind].\n"
    "Exit status: 0 no error, 1 an error (or a warning with --strict),\n"
    "2 a wrong option or a trace that could not be read.\n";

struct Options {
  tracestat::CheckOptions check;
  // Reaches the checker only when failed is asked, after the summary is written, so it changes the
  // exit status and not what is printed.
  bool strict = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

// Writes the one line a usage or read problem gets.
void complain(std::string_view what) { std::cerr << kProgram << ": " << what << std::endl; }

// from_chars takes no sign or leading blank and stops at the first byte that is no digit, so only
// a text used up to its end counts: "10" gives 10, while "10k", "-1" and a number past 64 bits
// give nothing. 0 is accepted.
std::optional<std::uint64_t> parseCount(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The options and operands of argv, or nothing after complaining about them.
std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  bool operandsOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // "-" is tested before the option forms because it starts with a dash too; an empty argument
    // also lands here, as a file name. After "--" even "--quiet" names a file.
    if (operandsOnly || argument == "-" || !argument.starts_with('-')) {
      options.files.emplace_back(argument);
    } else if (argument == "--") {
      operandsOnly = true;
    } else if (argument == "--quiet") {
      options.check.quiet = true;
    } else if (argument == "--strict") {
      options.strict = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--max-per-kind" || argument.starts_with("--max-per-kind=")) {
      std::string_view value;
      // An argument longer than the bare name has the = form. "--max-per-kind=" leaves an empty
      // value, which parseCount refuses.
      if (argument.size() > std::string_view("--max-per-kind").size()) {
        value = argument.substr(argument.find('=') + 1);
      } else if (i + 1 < argc) {
        // Takes the next argument whatever it looks like and steps past it, so that the loop does
        // not read the number as a file.
        value = argv[++i];
      } else {
        complain("option '--max-per-kind' needs a number");
        return std::nullopt;
      }
      const std::optional<std::uint64_t> count = parseCount(value);
      if (!count) {
        complain("option '--max-per-kind' needs a number, not '" + std::string(value) + "'");
        return std::nullopt;
      }
      options.check.maxPerKind = *count;
    } else if (argument.starts_with("--")) {
      complain("unknown option '" + std::string(argument) + "' (see --help)");
      return std::nullopt;
    } else {
      // Short options may share a dash: -qh sets both. A lone dash went to the files above, so
      // there is at least one letter.
      for (const char letter : argument.substr(1)) {
        if (letter == 'q') {
          options.check.quiet = true;
        } else if (letter == 'h') {
          options.help = true;
        } else {
          complain("unknown option '-" + std::string(1, letter) + "' (see --help)");
          return std::nullopt;
        }
      }
    }
  }
  if (options.files.empty()) {
    options.files.emplace_back("-");
  }
  return options;
}

// Checks one trace; returns the exit status it alone would give.
int checkFile(const std::string& file, const Options& options) {
  const bool standardInput = file == "-";
  const int fd = standardInput ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    complain("cannot open '" + file + "': " + std::strerror(errno));
    return kTrouble;
  }
  tracestat::TraceChecker checker(std::cout, standardInput ? "<stdin>" : file, options.check);
  const tracestat::ReadStatus status = tracestat::checkTrace(fd, checker);
  // Saved at once, for close may overwrite errno before the message below is made.
  const int readErrno = errno;
  if (!standardInput) {
    close(fd);
  }
  if (status == tracestat::ReadStatus::readError) {
    // Sends out the findings made so far ahead of the complaint, which goes to another stream.
    std::cout.flush();
    complain("cannot read '" + (standardInput ? std::string("<stdin>") : file) +
             "': " + std::strerror(readErrno));
    return kTrouble;
  }
  checker.writeSummary();
  return checker.failed(options.strict) ? kFindings : kClean;
}

}  // namespace

int main(int argc, char** argv) {
  // Where memory runs out, a thrown bad_alloc may find none either and abort
  // the program; end with one line instead, like every other trouble.
  std::set_new_handler([] {
    std::fputs("tracestat-check: out of memory\n", stderr);
    // The handler must not return: operator new would call it again and again, as nothing here
    // frees memory.
    std::exit(kTrouble);
  });
  const std::optional<Options> options = parseArguments(argc, argv);
  if (!options) {
    return kTrouble;
  }
  // parseArguments has gone through the whole command line by now, so a wrong option after --help
  // still ends in trouble; given both, --help wins over --version.
  if (options->help) {
    std::cout << kHelp;
    return kClean;
  }
  if (options->version) {
    std::cout << kProgram << ' ' << TRACESTAT_VERSION << '\n';
    return kClean;
  }
  int status = kClean;
  for (const std::string& file : options->files) {
    status = std::max(status, checkFile(file, *options));
  }
  // Buffered output may fail only when it is flushed, and the stream keeps the failure of an
  // earlier write, so one test here covers the whole run. It overrides a status of 0 or 1.
  std::cout.flush();
  if (!std::cout) {
    complain("cannot write the findings");
    return kTrouble;
  }
  return status;
}
