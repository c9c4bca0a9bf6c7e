/*
 * Turns the command line into an Options value, or into the exit status to end with at once. Small
 * readers turn an argument's whole text into a value or nothing, and addValue ties each of them to
 * a CLI11 option, as both its check and its conversion. parseArguments registers the options, lets
 * CLI11 parse, answers help and version requests itself, and only then copies the stop conditions
 * over. Design, seed and shape are written straight into the result during the parse, so their
 * initial values serve as the defaults.
 */
#include "gen/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace tracestat::gen {
namespace {

constexpr std::string_view kName = "tracestat-gen";

// Without another stop, a run of about this many lines: a trace of about 27 MB.
constexpr std::uint64_t kDefaultLines = 1'000'000;

// The shortest mean and the shortest run: one tick of the clock. With shorter
// means most drawn times would round to no time at all.
constexpr double kMinTime = 1.0 / static_cast<double>(kTicksPerUnit);

std::string description() {
  return "Writes the event trace of one simulated run of two service points to standard output, valid "
         "by construction, for tracestat and its tools. Entities arrive with exponential interarrival "
         "times and go to the universal side (two channels) or to the packet side (one channel), where "
         "they wait in its queue and are served for an exponential time; an arrival that finds its queue "
         "full is turned away. Times are in time units. The same options give the same trace.\n"
         "The run stops after about N lines or B bytes, or at time T, whichever comes first; without any "
         "of them, after about " +
         std::to_string(kDefaultLines) +
         " lines.\n"
         "Exit status: 0 written; 2 a wrong option, or output that could not be written.";
}

// A message with every byte of an argument that could change what a terminal
// shows written as \xHH (and the backslash too, so that none is ambiguous):
// a message never does more than say what was given.
std::string shown(std::string_view text) {
  // Upper-case digits, indexed by half a byte: an escape character, 0x1B, gives 1 and then B, so
  // it comes out as \x1B.
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // A plain char may be signed; without this cast, bytes from 0x80 up could be negative, and the
    // shift below would index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    // The upper bound takes in DEL and every non-ASCII byte, so a two-byte UTF-8 letter such as C3
    // A9 is shown as \xC3\xA9.
    if (byte < 0x20 || byte >= 0x7F || c == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

// The shortest fixed text that reads back as the same double, never with an exponent: 2.33 gives
// "2.33" and 1.0 gives "1". It words the limits and defaults in the help and the messages.
std::string decimal(double x) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, x, std::chars_format::fixed).ptr);
}

std::optional<std::uint64_t> readCount(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be the number: "12x" leaves end short of the last character, while "-1",
  // "+1", " 1" and an empty text give no number at all. A value beyond 64 bits sets error.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A count of bytes, which may end in K, M or G, powers of 1024.
std::optional<std::uint64_t> readSize(std::string_view text) {
  int shift = 0;
  switch (text.empty() ? '\0' : text.back()) {
    case 'K':
      shift = 10;
      break;
    case 'M':
      shift = 20;
      break;
    case 'G':
      shift = 30;
      break;
    default:
      break;
  }
  // A suffix alone, such as "K", leaves an empty text here, which readCount refuses.
  if (shift != 0) text.remove_suffix(1);
  const std::optional<std::uint64_t> value = readCount(text);
  // Compared before shifting, since the shift would silently drop high bits. With G the largest
  // count is 17179869183, which is 2^34 - 1; one more is refused. "4K" passes and gives 4096.
  if (!value || *value > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
  return *value << shift;
}

// Makes a reader for numbers from low to high, both included. The limits are captured by copy
// because the reader outlives this call.
auto numberFrom(double low, double high) {
  return [=](std::string_view text) -> std::optional<double> {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan" without an error, so those are left to the range
    // test.
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    // Written so that a nan fails it too.
    if (!(value >= low && value <= high)) return std::nullopt;
    return value;
  };
}

std::optional<TimeFormat> readTimeFormat(std::string_view text) {
  if (text == "fixed") return TimeFormat::fixed;
  if (text == "shortest") return TimeFormat::shortest;
  if (text == "general") return TimeFormat::general;
  return std::nullopt;
}

// Adds an option whose text read gives target's value, or nothing when the
// text is wrong, which CLI11 then reports as "OPTION: must be WANTED, not
// 'TEXT'". Given more than once, the last one counts.
template <typename Target, typename Read>
void addValue(CLI::App& app, const std::string& name, const std::string& typeName, Target& target, Read read,
              const std::string& wanted, const std::string& help) {
  // The callback dereferences read's result without a test: CLI11 runs the check below first and
  // throws if it fails. The target is held by reference and must live until the parse is over.
  app.add_option_function<std::string>(
         name, [&target, read](const std::string& text) { target = *read(text); }, help)
      ->type_name(typeName)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
      ->check(CLI::Validator(
          [read, wanted](const std::string& text) {
            // For CLI11 an empty string means the value passed; any other text becomes the error
            // message.
            return read(text) ? std::string() : "must be " + wanted + ", not '" + text + "'";
          },
          "", name));
}

void complain(std::string_view message) { std::cerr << kName << ": " << message << std::endl; }

}  // namespace

std::variant<Options, int> parseArguments(int argc, const char* const* argv) {
  const Design defaults;
  const std::string maxCount = std::to_string(std::numeric_limits<std::uint64_t>::max());
  const std::string wholeNumber = "a whole number from 0 to " + maxCount;
  const std::string meanTime = "a time from " + decimal(kMinTime) + " to " + decimal(kMaxMean);
  const auto readMean = numberFrom(kMinTime, kMaxMean);
  const double lastTime = static_cast<double>(kLastTick) / static_cast<double>(kTicksPerUnit);

  Options options;
  CLI::App app{description()};
  app.name(std::string(kName));
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string(kName) + " " + TRACESTAT_VERSION,
                       "print the version and exit");
  app.get_formatter()->column_width(26);

  // Kept apart from options.stops so that an option not given differs from one given as 0:
  // "--events 0" asks for no lines, not for the default number.
  std::optional<std::uint64_t> lines;
  std::optional<std::uint64_t> bytes;
  std::optional<double> until;
  addValue(app, "--events", "N", lines, readCount, wholeNumber, "stop after about N lines");
  addValue(app, "--bytes", "B", bytes, readSize,
           "a whole number, which may end in K, M or G, of at most " + maxCount + " bytes",
           "stop after about B bytes; B may end in K, M or G (powers of 1024)");
  addValue(app, "--until", "T", until, numberFrom(kMinTime, lastTime),
           "a time from " + decimal(kMinTime) + " to " + decimal(lastTime),
           "end the run at time T, rounded to three decimals");
  addValue(app, "--seed", "S", options.seed, readCount, wholeNumber,
           "the seed of the run's random numbers (default " + std::to_string(options.seed) + ")");
  addValue(app, "--mean-interarrival", "T", options.design.meanInterarrival, readMean, meanTime,
           "mean time between two arrivals (default " + decimal(defaults.meanInterarrival) + ")");
  addValue(app, "--share-uni", "P", options.design.shareUni, numberFrom(0.0, 1.0), "a number from 0 to 1",
           "share of the arrivals that go to the universal side, the rest to the packet side "
           "(default " +
               decimal(defaults.shareUni) + ")");
  addValue(
      app, "--mean-service-uni", "T", options.design.meanServiceUni, readMean, meanTime,
      "mean service time at the universal service point (default " + decimal(defaults.meanServiceUni) + ")");
  addValue(
      app, "--mean-service-pak", "T", options.design.meanServicePak, readMean, meanTime,
      "mean service time at the packet service point (default " + decimal(defaults.meanServicePak) + ")");
  addValue(
      app, "--queue-limit", "N", options.design.queueLimit,
      [](std::string_view text) {
        const std::optional<std::uint64_t> limit = readCount(text);
        // A limit of 0 is a valid count but not a valid queue limit, so it is turned into a failed
        // read and gets the same message as a malformed number.
        return limit && *limit >= 1 ? limit : std::optional<std::uint64_t>();
      },
      "a whole number from 1 to " + maxCount,
      "most entities in either queue (default " + std::to_string(defaults.queueLimit) +
          ", the most on which tracestat never overflows)");
  addValue(app, "--times", "fixed|shortest|general", options.shape.times, readTimeFormat,
           "one of fixed, shortest, general",
           "times with three decimals (fixed, the default), as the shortest text that reads "
           "back as the same double, or as printf's %g");
  app.add_flag("--crlf", options.shape.crlf, "end the lines with CRLF");
  app.add_flag("--other-lines", options.shape.otherLines, "make one line in three one that is no event");

  // Stays empty after an ordinary parse; help or version text in it means there is no run to do.
  std::string information;
  try {
    // CLI11 reports help and version requests as exceptions too, derived from ParseError, so their
    // handlers must come before the general one.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    information = app.help();
  } catch (const CLI::CallForVersion& version) {
    information = version.what() + std::string("\n");
  } catch (const CLI::ParseError& error) {
    // The error's text can quote the user's argument, hence the escaping; a newline in it shows as
    // \x0A and the message stays on one line.
    complain(shown(error.what()) + " (see --help)");
    return kTrouble;
  }
  if (!information.empty()) {
    // Flushed inside the test, so that a failed write shows up here and not after success has been
    // returned.
    if (!(std::cout << information << std::flush)) {
      complain("cannot write standard output");
      return kTrouble;
    }
    return 0;
  }

  // The default applies only when no stop was given. Otherwise a long "--until" run would also end
  // at the default number of lines.
  if (!lines && !bytes && !until) lines = kDefaultLines;
  if (lines) options.stops.lines = *lines;
  if (bytes) options.stops.bytes = *bytes;
  // Rounded to the nearest tick; plain truncation would lose a whole tick whenever the product
  // falls just below an integer.
  if (until) options.stops.until = std::llround(*until * static_cast<double>(kTicksPerUnit));
  return options;
}

}  // namespace tracestat::gen
