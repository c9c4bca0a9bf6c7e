#include "cli/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <utility>

#include "cli/decompress.h"
#include "cli/escape.h"

namespace tracestat::cli {
namespace {

constexpr std::string_view kStandardInput = "-";

[[noreturn]] void endOutOfMemory() {
  // Nothing that allocates; what output is still buffered stays unwritten.
  std::fputs(program_invocation_short_name, stderr);
  std::fputs(": out of memory\n", stderr);
  std::_Exit(kTrouble);
}

// Before the objects of default priority, the option parser's among them.
[[gnu::constructor(101)]] void handleOutOfMemory() { std::set_new_handler(endOutOfMemory); }

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace

void complain(const Tool& tool, std::string_view message) {
  std::cerr << tool.name << ": " << message << std::endl;
}

std::string shownName(std::string_view file) {
  if (file == kStandardInput) {
    return "standard input";
  }
  std::string shown = "\"";
  appendEscaped(shown, file);
  shown += '"';
  return shown;
}

int openInput(const std::string& file) {
  if (file == kStandardInput) {
    return decompressedInput(STDIN_FILENO);
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  const int input = decompressedInput(fd);
  if (input < 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return input;
}

std::string closeInput(int fd) {
  if (std::optional<std::string> fault = endDecompressedInput(fd)) {
    return std::move(*fault);
  }
  if (fd != STDIN_FILENO) {
    ::close(fd);
  }
  return {};
}

std::string cannotOpen(std::string_view file, int error) {
  return "cannot open " + shownName(file) + ": " + reason(error);
}

std::string cannotRead(std::string_view file, int error) {
  return "cannot read " + shownName(file) + ": " + reason(error);
}

void setUp(CLI::App& app, const Tool& tool) {
  app.name(std::string(tool.name));
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string(tool.name) + ' ' + std::string(tool.version),
                       "print the version and exit");
  app.get_formatter()->column_width(24);
  app.get_formatter()->label("REQUIRED", "");
}

CLI::Validator between(double low, double high) {
  std::string wanted = "must be a number greater than " + CLI::detail::to_string(low);
  if (std::isfinite(high)) {
    wanted += " and less than " + CLI::detail::to_string(high);
  }
  return CLI::Validator(
      [=](const std::string& text) {
        double x = 0.0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), x);
        const bool good = error == std::errc() && end == text.data() + text.size() && x > low && x < high;
        return good ? std::string() : wanted + ", not '" + text + "'";
      },
      "", "between");
}

CLI::Validator oneOf(std::vector<std::string> words) {
  std::string wanted = "must be one of";
  for (const std::string& word : words) {
    wanted += (&word == &words.front() ? " " : ", ") + word;
  }
  return CLI::Validator(
      [=](const std::string& text) {
        return std::ranges::find(words, text) != words.end() ? std::string()
                                                             : wanted + ", not '" + text + "'";
      },
      "", "oneOf");
}

std::optional<int> parse(CLI::App& app, const Tool& tool, int argc, const char* const* argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << '\n';
  } catch (const CLI::ParseError& error) {
    complain(tool, escaped(error.what()) + " (see --help)");
    return kTrouble;
  }
  return finishOutput(tool, std::cout) ? 0 : kTrouble;
}

bool finishOutput(const Tool& tool, std::ostream& out) {
  out.flush();
  if (out) {
    return true;
  }
  complain(tool, "cannot write standard output");
  return false;
}

}  // namespace tracestat::cli
