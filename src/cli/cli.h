#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// A tool that uses these ends, where memory runs out, with status kTrouble
// and "NAME: out of memory" on standard error, NAME being the one it was
// started under, as it ends for any other trouble; not with an abort when
// even the exception finds no memory. That holds from before the first
// static object is made, for the option parser makes its own before main.

namespace tracestat::cli {

// How messages and pictures name standard input, "-" on the command line.
inline constexpr std::string_view kStandardInputName = "standard input";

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

// Opens file ("-" is standard input) for reading: its descriptor, or -1
// with errno set. Gzip, xz and zstd data, told by their first bytes, read as
// the bytes they decompress to, through a pipe (see cli/decompress.h).
int openInput(const std::string& file);

// Closes a descriptor that openInput gave, leaving standard input open.
// Returns, for compressed data that could not be read whole, why, as the
// reason that follows "cannot read FILE: " ("corrupt gzip data", "truncated
// xz data"): what was read of them ended early, and the tool fails as it
// does for a read error. Empty for whole data and for data not compressed.
std::string closeInput(int fd);

// The messages for a file that could not be opened or read, for its errno
// or, for compressed data, the reason closeInput gave: "cannot open FILE:
// reason", "cannot read FILE: reason".
std::string cannotOpen(std::string_view file, int error);
std::string cannotRead(std::string_view file, int error);
std::string cannotRead(std::string_view file, std::string_view reason);

// A parser whose help and errors read like every other tool's: the tool's
// name and description, --help and --version.
void setUp(CLI::App& app, const Tool& tool);

// text with its lines broken between words so that none is longer than width
// where its words allow, continued lines indented by indent; runs of blanks
// between words become one. A width of 0 leaves text as it is. The help
// setUp makes is wrapped so to the terminal's width (or COLUMNS).
std::string wrapText(std::string_view text, std::size_t width, std::size_t indent);

// Validators of an option's text whose messages read alike in every tool:
// a number strictly between low and high (high may be infinity), or one of
// the given words.
CLI::Validator between(double low, double high);
CLI::Validator oneOf(std::vector<std::string> words);

// Parses the arguments. Returns the exit status to end with when the tool is
// done already (--help or --version written: 0; a wrong option, said on
// standard error, or the help not written: kTrouble), or nothing to go on.
std::optional<int> parse(CLI::App& app, const Tool& tool, int argc, const char* const* argv);

// Flushes out and tells whether everything written to it arrived; if not
// (a full device, a closed standard output), says so on standard error.
bool finishOutput(const Tool& tool, std::ostream& out);

}  // namespace tracestat::cli
