/*
 * Carries a tool from its arguments to its last output, with help wrapped to the terminal and
 * compressed input read as plain bytes. setUp comes first, then parse, whose status, if it gives
 * one, ends the tool. A descriptor from openInput may be a pipe fed by a decompressing thread, so
 * it must go back through closeInput, which also tells whether the data were corrupt or cut short.
 * Opening and closing print nothing: the caller words their errors with cannotOpen and cannotRead.
 */
#include "cli/cli.h"

#include <fcntl.h>
#include <sys/ioctl.h>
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
#include <sstream>
#include <utility>

#include "cli/decompress.h"
#include "cli/escape.h"

namespace tracestat::cli {
namespace {

constexpr std::string_view kStandardInput = "-";

// The width help is wrapped to: the terminal's, or COLUMNS where it is set;
// 0, no wrapping, for output to a file or a pipe, which another program may
// read line by line.
std::size_t helpWidth() {
  winsize size{};
  // A terminal that reports 0 columns counts as one of unknown width, and COLUMNS is asked
  // instead.
  if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  const char* const columns = std::getenv("COLUMNS");
  std::size_t width = 0;
  if (columns != nullptr) {
    const std::string_view text(columns);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    if (error != std::errc() || end != text.data() + text.size()) {
      // from_chars has already stored 80 by the time "80x" turns out to have a tail, so the width
      // is put back to 0.
      width = 0;
    }
  }
  return width;
}

// CLI11's help, with the description and each option's text wrapped to the
// width, an option's continued lines under its first.
class WrappingFormatter : public CLI::Formatter {
 public:
  explicit WrappingFormatter(std::size_t width) : width_(width) {}

  std::string make_description(const CLI::App* app) const override {
    return wrapText(CLI::Formatter::make_description(app), width_, 0);
  }
  std::string make_option(const CLI::Option* option, bool positional) const override {
    std::stringstream out;
    const std::size_t column = get_column_width();
    // With 80 columns and the name column of 24 that setUp sets, 56 are left for the text. A width
    // no larger than the name column gives 0, which wrapText takes as no wrapping; the bare
    // subtraction would wrap round to a huge number.
    CLI::detail::format_help(out, make_option_name(option, positional) + make_option_opts(option),
                             wrapText(make_option_desc(option), width_ > column ? width_ - column : 0, 0),
                             column);
    return out.str();
  }

 private:
  std::size_t width_;
};

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

}  // namespace

void complain(const Tool& tool, std::string_view message) {
  std::cerr << tool.name << ": " << message << std::endl;
}

std::string shownName(std::string_view file) {
  if (file == kStandardInput) {
    return std::string(kStandardInputName);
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
    // The caller gets only -1, so fd is closed here, with errno kept across a close that may
    // change it.
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return input;
}

std::string closeInput(int fd) {
  // For a decompression this closes the pipe and joins its thread, so closing fd again could hit a
  // number already reused. An empty string still means a decompression, one that met no fault;
  // only nullopt means a plain descriptor.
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

std::string cannotRead(std::string_view file, int error) { return cannotRead(file, reason(error)); }

std::string cannotRead(std::string_view file, std::string_view reason) {
  return "cannot read " + shownName(file) + ": " + std::string(reason);
}

std::string wrapText(std::string_view text, std::size_t width, std::size_t indent) {
  if (width == 0) {
    return std::string(text);
  }
  std::string wrapped;
  std::size_t column = 0;
  while (!text.empty()) {
    if (text.front() == '\n') {
      wrapped += '\n';
      column = 0;
      text.remove_prefix(1);
      continue;
    }
    // Where a search finds nothing, min turns npos into the end of the text. Blanks before a
    // newline or the end leave an empty word, which is dropped.
    const std::size_t blanks = std::min(text.find_first_not_of(' '), text.size());
    const std::size_t length = std::min(text.find_first_of(" \n", blanks), text.size()) - blanks;
    const std::string_view word = text.substr(blanks, length);
    text.remove_prefix(blanks + length);
    if (word.empty()) {
      continue;
    }
    // A word that does not fit starts a line of its own; one longer than the
    // whole width stays whole.
    if (column > 0 && column + 1 + word.size() > width) {
      wrapped += '\n';
      wrapped.append(indent, ' ');
      column = indent;
    } else if (column > 0) {
      wrapped += ' ';
      ++column;
    }
    wrapped += word;
    column += word.size();
  }
  return wrapped;
}

void setUp(CLI::App& app, const Tool& tool) {
  app.name(std::string(tool.name));
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string(tool.name) + ' ' + std::string(tool.version),
                       "print the version and exit");
  // Goes in before the column width and label, which are set on the current formatter and would be
  // lost if it were replaced later.
  app.formatter(std::make_shared<WrappingFormatter>(helpWidth()));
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
        // Both bounds are excluded. A nan fails either comparison, and inf fails x < high even
        // where high is infinite. CLI11 takes the empty string returned for a good number as
        // acceptance.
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
  // CallForHelp and CallForVersion derive from ParseError, so its handler stands last; ahead of
  // them it would report --help as an error.
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
  } catch (const CLI::CallForVersion& version) {
    std::cout << version.what() << '\n';
  } catch (const CLI::ParseError& error) {
    // The parser's message can quote what was typed, so it is escaped before it reaches a
    // terminal.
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
