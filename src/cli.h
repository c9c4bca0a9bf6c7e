#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tracestat::cli {

// Exit status of a wrong option, a file that cannot be opened or read, or
// output that cannot be written; a tool's own findings take 1.
inline constexpr int kTrouble = 2;

// The tool's name, as messages start with it: "tracestat-summary".
struct Tool {
  std::string_view name;
  std::string_view version;
};

// Writes "NAME: message" and a newline on standard error.
void complain(const Tool& tool, std::string_view message);

// How a file named on the command line is shown: escaped, so that no byte of
// it can act on a terminal, and in double quotes; "-" is "standard input".
std::string shownName(std::string_view file);

// Opens file ("-" is standard input) for reading and returns its descriptor;
// -1 after writing "NAME: cannot open FILE: reason" on standard error.
int openInput(const Tool& tool, const std::string& file);

// Closes a descriptor that openInput gave, leaving standard input open.
void closeInput(int fd);

// Writes "NAME: cannot read FILE: reason" for the errno of a failed read.
void complainRead(const Tool& tool, std::string_view file, int error);

// A parser whose help and errors read like every other tool's: the tool's
// name and description, --help and --version.
void setUp(CLI::App& app, const Tool& tool);

// Parses the arguments. Returns the exit status to end with when the tool is
// done already (--help or --version written: 0; a wrong option, said on
// standard error, or the help not written: kTrouble), or nothing to go on.
std::optional<int> parse(CLI::App& app, const Tool& tool, int argc, const char* const* argv);

// Flushes out and tells whether everything written to it arrived; if not
// (a full device, a closed standard output), says so on standard error.
bool finishOutput(const Tool& tool, std::ostream& out);

}  // namespace tracestat::cli
