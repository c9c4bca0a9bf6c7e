// The findings about one trace: their kinds, each with its own row of facts,
// their severities and counts, and how each is written out.
#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tracestat {

enum class Severity : std::uint8_t { error, warning, note };

// What a finding is about. Each kind has its own tag in the output, its own
// count for the per-kind limit and its own setting; kKinds holds what else
// belongs to it.
enum class FindingKind : std::uint8_t {
  // The bytes of the file.
  byteOrderMark,
  utf16,
  utf32,
  binary,
  carriageReturn,
  nonAscii,
  // Lines tracestat skips.
  unknownEvent,
  misspeltEvent,
  separator,
  quoted,
  indexColumn,
  header,
  comment,
  blankLine,
  // Fields tracestat reads differently from how they look.
  missingField,
  noNumber,
  wrappedNumber,
  trailingText,
  decimalComma,
  thirdComma,
  idRange,
  specialTime,
  timeRange,
  longLine,
  nul,
  // The run as tracestat counts it.
  leaveAbsent,
  enterInside,
  timeBackwards,
  overChannels,
  overflow,
  afterEnd,
  secondEnd,
  noEnd,
  insideAtEnd,
  coarseTimes,
  // The report tracestat will write.
  spoiltRun,
  reportFigure,
  emptyFigure,
  zeroEndTime,
  skippedEvents,
  smallTimes,
};

inline constexpr std::size_t kFindingKinds = static_cast<std::size_t>(FindingKind::smallTimes) + 1;

struct KindInfo {
  FindingKind kind;
  // Written between brackets at the end of its findings, and named in the
  // options.
  std::string_view tag;
  // Of its findings; byte-order-mark and no-end have milder ones where they
  // matter less.
  Severity severity;
};

// One row a kind, in the kinds' order.
inline constexpr std::array<KindInfo, kFindingKinds> kKinds = {{
    {FindingKind::byteOrderMark, "byte-order-mark", Severity::error},
    {FindingKind::utf16, "utf-16", Severity::error},
    {FindingKind::utf32, "utf-32", Severity::error},
    {FindingKind::binary, "binary", Severity::error},
    {FindingKind::carriageReturn, "carriage-return", Severity::error},
    {FindingKind::nonAscii, "non-ascii", Severity::warning},
    {FindingKind::unknownEvent, "unknown-event", Severity::warning},
    {FindingKind::misspeltEvent, "misspelt-event", Severity::error},
    {FindingKind::separator, "separator", Severity::error},
    {FindingKind::quoted, "quoted", Severity::error},
    {FindingKind::indexColumn, "index-column", Severity::error},
    {FindingKind::header, "header", Severity::note},
    {FindingKind::comment, "comment", Severity::note},
    {FindingKind::blankLine, "blank-line", Severity::note},
    {FindingKind::missingField, "missing-field", Severity::warning},
    {FindingKind::noNumber, "no-number", Severity::warning},
    {FindingKind::wrappedNumber, "wrapped-number", Severity::error},
    {FindingKind::trailingText, "trailing-text", Severity::warning},
    {FindingKind::decimalComma, "decimal-comma", Severity::error},
    {FindingKind::thirdComma, "third-comma", Severity::warning},
    {FindingKind::idRange, "id-range", Severity::warning},
    {FindingKind::specialTime, "special-time", Severity::warning},
    {FindingKind::timeRange, "time-range", Severity::warning},
    {FindingKind::longLine, "long-line", Severity::warning},
    {FindingKind::nul, "nul", Severity::warning},
    {FindingKind::leaveAbsent, "leave-absent", Severity::warning},
    {FindingKind::enterInside, "enter-inside", Severity::warning},
    {FindingKind::timeBackwards, "time-backwards", Severity::warning},
    {FindingKind::overChannels, "over-channels", Severity::warning},
    {FindingKind::overflow, "overflow", Severity::error},
    {FindingKind::afterEnd, "after-end", Severity::warning},
    {FindingKind::secondEnd, "second-end", Severity::warning},
    {FindingKind::noEnd, "no-end", Severity::error},
    {FindingKind::insideAtEnd, "inside-at-end", Severity::note},
    {FindingKind::coarseTimes, "coarse-times", Severity::warning},
    {FindingKind::spoiltRun, "spoilt-run", Severity::error},
    {FindingKind::reportFigure, "report-figure", Severity::error},
    {FindingKind::emptyFigure, "empty-figure", Severity::note},
    {FindingKind::zeroEndTime, "zero-end-time", Severity::error},
    {FindingKind::skippedEvents, "skipped-events", Severity::error},
    {FindingKind::smallTimes, "small-times", Severity::warning},
}};
static_assert(
    [] {
      for (std::size_t i = 0; i < kKinds.size(); ++i) {
        if (kKinds[i].kind != static_cast<FindingKind>(i) || kKinds[i].tag.empty()) {
          return false;
        }
      }
      return true;
    }(),
    "each kind's row is at its place, with a tag");

constexpr const KindInfo& kindInfo(FindingKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// The tag written between brackets at the end of a finding of this kind.
constexpr std::string_view kindTag(FindingKind kind) noexcept { return kindInfo(kind).tag; }
// The kind with this tag, if any.
std::optional<FindingKind> kindOfTag(std::string_view tag) noexcept;

// What is done with the findings of one kind.
enum class KindSetting : std::uint8_t {
  asFound,  // the severity the finding itself has
  off,      // neither printed nor counted; an overflow is never off
  error,    // always an error
};

struct CheckOptions {
  std::uint64_t maxPerKind = 10;  // findings of one kind beyond these are only counted
  bool quiet = false;             // count every finding, print none
  std::array<KindSetting, kFindingKinds> kinds{};
};

// A text to quote in a finding, escaped and shortened to its start.
struct Quoted {
  std::string_view text;
};

// A time to write in a finding, in its shortest exact form.
struct Time {
  double value;
};

// A finding's reference to another one: its kind and the line it is on.
struct SeeFinding {
  FindingKind kind;
  std::uint64_t line;
};

template <std::integral Number>
void appendNumber(std::string& out, Number number) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}
// "1 line", "2 lines".
void appendCount(std::string& out, std::uint64_t count, std::string_view one, std::string_view many);

// The findings about one trace: their severities as the options set them,
// their counts, and their text, one line each, written out as soon as it is
// complete:
//   FILE:LINE: error|warning|note: message [kind]
// FILE is the trace's name, escaped.
class Findings {
 public:
  class Message;

  Findings(std::ostream& out, std::string_view fileName, const CheckOptions& options);

  // The line later findings are on; 0, before the first, gives none.
  void atLine(std::uint64_t line) noexcept { line_ = line; }
  std::uint64_t line() const noexcept { return line_; }

  // Counts a finding of the kind on the current line, with the kind's
  // severity, and opens its message, or gives an empty message when it is
  // not to be printed.
  Message open(FindingKind kind);
  // The same with another severity, for the findings that matter less than
  // their kind's usual ones.
  Message open(FindingKind kind, Severity severity);
  // open's counting alone, for a caller that writes the message out of line,
  // where it opens it with start: the severity to print the finding with, or
  // none when it is only counted.
  std::optional<Severity> tally(FindingKind kind, Severity severity);
  std::optional<Severity> tally(FindingKind kind) { return tally(kind, kindInfo(kind).severity); }
  // Opens the message of a finding that tally counted and said to print.
  Message start(FindingKind kind, Severity severity);

  // Findings of a severity, printed or not.
  std::uint64_t count(Severity severity) const noexcept { return severityCounts_[index(severity)]; }
  // Findings of a kind, printed or not.
  std::uint64_t count(FindingKind kind) const noexcept { return kindCounts_[index(kind)]; }
  // The line of the first finding of a kind; 0 when there was none, or it
  // came before the first line.
  std::uint64_t firstLine(FindingKind kind) const noexcept { return firstLines_[index(kind)]; }
  // The kind of the first finding on the current line, if any.
  std::optional<FindingKind> firstOnLine() const noexcept;
  // Findings counted but not printed because of the limit per kind.
  std::uint64_t unshown() const noexcept { return unshown_; }
  const CheckOptions& options() const noexcept { return options_; }

  // Writes a line of the trace's own: "FILE: " and text.
  void writeLine(std::string_view text);

 private:
  template <typename Enum>
  static constexpr std::size_t index(Enum value) {
    return static_cast<std::size_t>(value);
  }
  void write(std::string_view text);

  std::ostream& out_;
  std::string fileName_;  // escaped
  CheckOptions options_;
  std::string message_;  // the finding being written, kept to spare an allocation a finding
  std::uint64_t line_ = 0;
  std::uint64_t lineOfLast_ = 0;  // the line of the last finding
  FindingKind firstKindOfLast_ = FindingKind::byteOrderMark;
  std::array<std::uint64_t, kFindingKinds> kindCounts_{};
  std::array<std::uint64_t, kFindingKinds> firstLines_{};
  std::array<std::uint64_t, 3> severityCounts_{};
  std::uint64_t unshown_ = 0;
};

// One finding's text, written when it goes out of scope; an empty message
// writes nothing and takes nothing.
class Findings::Message {
 public:
  Message() = default;
  Message(Findings& findings, FindingKind kind) : findings_(&findings), kind_(kind) {}
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message() {
    if (findings_ != nullptr) {
      write();
    }
  }

  explicit operator bool() const { return findings_ != nullptr; }

  Message& operator<<(std::string_view text) {
    findings_->message_ += text;
    return *this;
  }
  Message& operator<<(char c) {
    findings_->message_ += c;
    return *this;
  }
  Message& operator<<(std::integral auto number) {
    appendNumber(findings_->message_, number);
    return *this;
  }
  Message& operator<<(Quoted quoted);
  Message& operator<<(Time time);
  Message& operator<<(SeeFinding see);

 private:
  void write();

  Findings* findings_ = nullptr;
  FindingKind kind_ = FindingKind::byteOrderMark;
};

// Inline: a line's checks open a finding for every unusual line, and most
// findings are only counted.
inline std::optional<Severity> Findings::tally(FindingKind kind, Severity severity) {
  const KindSetting setting = options_.kinds[index(kind)];
  if (setting == KindSetting::off) {
    return std::nullopt;
  }
  if (setting == KindSetting::error) {
    severity = Severity::error;
  }
  const std::uint64_t seen = kindCounts_[index(kind)]++;
  ++severityCounts_[index(severity)];
  if (seen == 0) {
    firstLines_[index(kind)] = line_;
  }
  if (lineOfLast_ != line_ || line_ == 0) {
    lineOfLast_ = line_;
    firstKindOfLast_ = kind;
  }
  if (options_.quiet || seen >= options_.maxPerKind) {
    ++unshown_;
    return std::nullopt;
  }
  return severity;
}

inline Findings::Message Findings::open(FindingKind kind, Severity severity) {
  if (const std::optional<Severity> printed = tally(kind, severity)) {
    return start(kind, *printed);
  }
  return Message();
}

inline Findings::Message Findings::open(FindingKind kind) { return open(kind, kindInfo(kind).severity); }

}  // namespace tracestat
