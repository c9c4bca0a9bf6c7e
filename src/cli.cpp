/*
 * Gives a command-line tool its start and end: a configured option parser, input files opened and
 * closed by descriptor, and one form of message on standard error. A tool calls setUp, then parse,
 * and goes on only if that returns nothing; finishOutput comes after its last output. Nothing is
 * kept between calls: the Tool passed in supplies the name that starts each message.
 */
#include "cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "escape.h"

namespace tracestat::cli {
namespace {

constexpr std::string_view kStandardInput = "-";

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

int openInput(const Tool& tool, const std::string& file) {
  if (file == kStandardInput) {
    return STDIN_FILENO;
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    complain(tool, "cannot open " + shownName(file) + ": " + reason(errno));
  }
  return fd;
}

void closeInput(int fd) {
  // openInput hands out standard input's descriptor without opening it, so it is not closed here.
  if (fd != STDIN_FILENO) {
    ::close(fd);
  }
}

void complainRead(const Tool& tool, std::string_view file, int error) {
  complain(tool, "cannot read " + shownName(file) + ": " + reason(error));
}

void setUp(CLI::App& app, const Tool& tool) {
  app.name(std::string(tool.name));
  app.set_version_flag("--version", std::string(tool.name) + ' ' + std::string(tool.version),
                       "print the version and exit");
  app.set_help_flag("-h,--help", "print this help and exit");
  // Options copy these defaults as they are added, so setUp has to run before the tool adds its
  // own.
  app.option_defaults()->always_capture_default();
  app.get_formatter()->column_width(28);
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
    complain(tool, std::string(error.what()) + " (see --help)");
    return kTrouble;
  }
  // Help and version text both come here, so that a failed write turns 0 into kTrouble.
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
