/*
 * Follows a trace as tracestat would read it and writes a line for what would be skipped, misread
 * or out of step with the run, then a summary. checkTrace feeds the lines in; checkUnusualLine
 * looks at a line's text and then passes its event to apply, which holds it against a run state
 * before applying it there. Findings go through finding, which counts them, and are built in the
 * one buffer message_, so only one message may be alive at a time. finish judges the state left
 * after the last line, and writeSummary comes after it, as it prints the counts and uses the same
 * buffer.
 */
#include "trace_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstring>
#include <ostream>
#include <type_traits>

#include "escape.h"
#include "numbers.h"

namespace tracestat {
namespace {

// kindTag indexes this by the kind's value, so the order must be that of FindingKind. A kind added
// without its tag here would compile and get an empty one.
constexpr std::array<std::string_view, kFindingKinds> kKindTags{
    "byte-order-mark", "utf-16",       "binary",         "carriage-return", "non-ascii",     "unknown-event",
    "separator",       "blank-line",   "missing-field",  "no-number",       "trailing-text", "decimal-comma",
    "third-comma",     "id-range",     "special-time",   "time-range",      "long-line",     "nul",
    "leave-absent",    "enter-inside", "time-backwards", "over-channels",   "overflow",      "after-end",
    "second-end",      "no-end",       "inside-at-end"};

// Indexed by the value of Severity, in its order.
constexpr std::array<std::string_view, 3> kSeverityNames{"error", "warning", "note"};

// The records in the order of the event table's pairs: event / 2 is the
// record an event names, and an even event enters it.
constexpr std::array<std::string_view, kRecords> kRecordNames{
    "universal queue", "packet queue", "universal service point", "packet service point"};
// Indexed by record like kRecordNames; apply makes its channel check only where the number is
// above 0.
constexpr std::array<int, kRecords> kChannels{0, 0, 2, 1};  // 0: a queue, which has no channels

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Formats whose first bytes tell them, and what to do about them.
struct Magic {
  std::string_view bytes;
  // Completes "the file is ...", so it brings its own article where it needs one.
  std::string_view what;
  std::string_view advice;
};

// Two of the signatures are split into two literals because a hex escape takes in every hex digit
// after it: the 7 of "7zXZ" and the E of "ELF" would otherwise become part of the byte before
// them.
constexpr Magic kMagics[] = {
    {"\x1F\x8B", "gzip-compressed data", "decompress it first, e.g. with zcat"},
    {"PK\x03\x04", "a zip archive", "unpack it first, e.g. with unzip -p"},
    {"\xFD"
     "7zXZ",
     "xz-compressed data", "decompress it first, e.g. with xzcat"},
    {"\x28\xB5\x2F\xFD", "zstd-compressed data", "decompress it first, e.g. with zstdcat"},
    {"BZh", "bzip2-compressed data", "decompress it first, e.g. with bzcat"},
    {"7z\xBC\xAF\x27\x1C", "a 7z archive", "unpack it first"},
    {"\x7F"
     "ELF",
     "a program (ELF)", "give it the trace the program writes"},
    {"%PDF-", "a PDF document", "export the trace as text"},
    {"\x89PNG", "a PNG image", "give it the trace itself"},
};

// These look at ASCII only, whatever the locale, and accept a negative char, which the functions
// of <cctype> do not.
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The end of the digit run at p; nonZero is set when a digit of it is not 0.
const char* skipDigits(const char* p, const char* end, bool& nonZero) {
  for (; p != end && isDigit(*p); ++p) {
    // The flag is only ever raised here, so checkTime can pass the same one for the digits before
    // and after the point: for 0.05 it is false after the first call and true after the second.
    nonZero = nonZero || *p != '0';
  }
  return p;
}

// True for an empty text too, so a number that ends its field counts as having nothing after it.
bool allSpace(std::string_view text) { return std::all_of(text.begin(), text.end(), isNumberSpace); }

// Only text is folded, so prefix must be given in lower case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](char wanted, char c) { return lower(c) == wanted; });
}

std::string_view trimSpace(std::string_view text) {
  while (!text.empty() && isNumberSpace(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isNumberSpace(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// One substitution, insertion, deletion or swap of neighbours turns a into b.
bool oneEditApart(std::string_view a, std::string_view b) {
  // With the shorter text in a, a deletion and an insertion become one case: a character of b that
  // a lacks.
  if (a.size() > b.size()) {
    std::swap(a, b);
  }
  if (b.size() - a.size() > 1) {
    return false;
  }
  const auto at = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
  // All of a matches the start of b. Equal texts are no edit apart; otherwise b has just one
  // character more.
  if (at == a.size()) {
    return a.size() != b.size();
  }
  // Leaving out b's character at the first difference must make the rests equal.
  if (a.size() != b.size()) {
    return a.substr(at) == b.substr(at + 1);
  }
  if (a.substr(at + 1) == b.substr(at + 1)) {
    return true;
  }
  // For "abcd" and "abdc" the first difference is at 2, and c, d stand crossed there. The bound on
  // at + 1 comes first, since it keeps the reads inside both texts and at + 2 a valid start for
  // substr.
  return at + 1 < a.size() && a[at] == b[at + 1] && a[at + 1] == b[at] &&
         a.substr(at + 2) == b.substr(at + 2);
}

struct Suggestion {
  std::string_view name;  // empty when no event name is near
  // Stands in brackets at the end of the finding's "did you mean" question.
  std::string_view why;
};

// The event name a misspelt name most likely meant: the same with blanks
// around it, in another case, or one slip of a key away.
Suggestion suggestEvent(std::string_view name) {
  constexpr std::size_t kLongestName = 9;
  const std::string_view trimmed = trimSpace(name);
  // A text more than one character longer than the longest name cannot be one edit from it, and
  // the bound also keeps the copy inside folded. A longer name in kEventNames needs a larger
  // kLongestName.
  if (trimmed.size() > kLongestName + 1) {
    return {};
  }
  std::array<char, kLongestName + 1> folded{};
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    folded[i] = lower(trimmed[i]);
  }
  const std::string_view lowered(folded.data(), trimmed.size());
  for (const std::string_view event : kEventNames) {
    // The callers pass names that are not events as they stand, so a match after trimming means
    // that only the white space was wrong.
    if (trimmed == event) {
      return {event, "white space around a name is part of it"};
    }
    if (lowered == event) {
      return {event, "names are case-sensitive"};
    }
  }
  // A second pass, so that a name that differs only in case is matched exactly before a neighbour
  // one edit away can claim it.
  for (const std::string_view event : kEventNames) {
    if (oneEditApart(lowered, event)) {
      return {event, "a one-character slip"};
    }
  }
  return {};
}

struct Separator {
  char character;
  std::string_view name;
};

constexpr Separator kSeparators[] = {{';', "';'"}, {'\t', "tabs"}, {' ', "blanks"}, {'|', "'|'"}};

// A text to quote in a finding.
struct Quoted {
  // The wrapper picks the operator<< that quotes, escapes and shortens; a bare string_view is
  // appended as it is.
  std::string_view text;
};

// A time to write in a finding, in its shortest exact form.
struct Time {
  double value;
};

// Longer texts are shortened to their start.
constexpr std::size_t kQuotedLength = 40;

void appendNumber(std::string& out, std::integral auto number) {
  // A 64-bit number takes at most 20 characters with its sign, so to_chars has room and its error
  // code needs no test.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Only a count of exactly 1 takes the singular: "1 error", but "0 errors".
void appendCount(std::string& out, std::uint64_t count, std::string_view one, std::string_view many) {
  appendNumber(out, count);
  out += ' ';
  out += count == 1 ? one : many;
}

}  // namespace

std::string_view kindTag(FindingKind kind) noexcept { return kKindTags[static_cast<std::size_t>(kind)]; }

// One finding's line, written when it goes out of scope; an empty message
// writes nothing and takes nothing.
class TraceChecker::Message {
 public:
  Message() = default;
  Message(TraceChecker& checker, FindingKind kind) : checker_(&checker), kind_(kind) {}
  // A copy would write the line a second time when destroyed. finding can still return messages by
  // value, as its return statements build them directly in the caller's variable.
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message() {
    if (checker_ != nullptr) {
      // finding has put the file, line and severity at the front and the caller the text after
      // them; the tag and newline complete the line.
      std::string& text = checker_->message_;
      text += " [";
      text += kindTag(kind_);
      text += "]\n";
      checker_->out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
  }

  // Lets a caller write "if (auto m = finding(...))" and skip building a text that is not shown.
  // The operators below use checker_ without a test, so they may be called only when this is true.
  explicit operator bool() const { return checker_ != nullptr; }

  Message& operator<<(std::string_view text) {
    checker_->message_ += text;
    return *this;
  }
  // A plain char comes here and not to the integral overload, because a non-template is preferred;
  // ')' is thus written as a character and not as its code.
  Message& operator<<(char c) {
    checker_->message_ += c;
    return *this;
  }
  Message& operator<<(std::integral auto number) {
    appendNumber(checker_->message_, number);
    return *this;
  }
  Message& operator<<(Time time) {
    // to_chars may write a NaN with its sign; this gives every NaN one spelling.
    if (std::isnan(time.value)) {
      return *this << "nan";
    }
    // The shortest form of a double takes at most 24 characters, so this has room.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, time.value);
    checker_->message_.append(digits, result.ptr);
    return *this;
  }
  Message& operator<<(Quoted quoted) {
    std::string& text = checker_->message_;
    text += '"';
    // The cut comes before the escaping, so no escape sequence is broken in two and the lengths
    // count the text's own characters: one of 100 shows its first 40 and then "... (100
    // characters)".
    appendEscaped(text, quoted.text.substr(0, kQuotedLength));
    text += '"';
    if (quoted.text.size() > kQuotedLength) {
      *this << "... (" << quoted.text.size() << " characters)";
    }
    return *this;
  }

 private:
  // Null marks the empty message, whose kind_ is not read.
  TraceChecker* checker_ = nullptr;
  FindingKind kind_ = FindingKind::byteOrderMark;
};

TraceChecker::TraceChecker(std::ostream& out, std::string_view fileName, CheckOptions options)
    : out_(out), fileName_(fileName), options_(options) {}

TraceChecker::Message TraceChecker::finding(FindingKind kind, Severity severity) {
  // Both counts rise even when nothing is shown, so the summary has the full totals. seen is the
  // number before this one: with maxPerKind 3, the findings that see 0, 1 and 2 are written and
  // the fourth is not.
  const std::uint64_t seen = kindCounts_[index(kind)]++;
  ++severityCounts_[index(severity)];
  if (options_.quiet || seen >= options_.maxPerKind) {
    ++unshown_;
    return Message();
  }
  // This starts the shared buffer afresh, so the message before must have been written by now.
  message_ = fileName_;
  message_ += ':';
  // Before any line has been read, as with an empty file, there is no number to give and the file
  // name stands alone.
  if (lineNumber_ > 0) {
    appendNumber(message_, lineNumber_);
    message_ += ':';
  }
  message_ += ' ';
  message_ += kSeverityNames[index(severity)];
  message_ += ": ";
  return Message(*this, kind);
}

void TraceChecker::checkUnusualLine(const LineText& line) {
  std::string_view text = line.text;
  bool examine = true;
  // The first line settles form_ for the file, and the branches below use it to keep a binary or
  // wide file from raising findings on line after line.
  if (lineNumber_ == 1) {
    examine = checkFirstLine(line, text);
  } else if (form_ == FileForm::binary) {
    examine = false;
  } else if (form_ == FileForm::wide) {
    // Every line of wide text reads as its first character, or nothing, up to a NUL.
    examine = !(line.nul && text.size() <= 1);
  }
  // The split takes line.text and not text, which may have lost its byte-order mark: the event
  // must be the one tracestat sees, mark included.
  const TraceLine fields = splitTraceLine(line.text);
  const Event event = findEvent(fields.name);
  if (examine) {
    examineLine(line, text, event, fields);
  }
  // Applied even when the text was not examined, so that the state keeps in step with tracestat's.
  apply(event, fields.id, fields.time);
}

// Returns whether the line is worth examining further. text is narrowed past a UTF-8 mark, so that
// later findings quote what the user sees.
bool TraceChecker::checkFirstLine(const LineText& line, std::string_view& text) {
  if (text.starts_with(kUtf8ByteOrderMark)) {
    text.remove_prefix(kUtf8ByteOrderMark.size());
    const std::string_view name = splitTraceLine(text).name;
    // An error where the mark costs the run an event, and only a warning where the line was no
    // event anyway.
    if (findEvent(name) != Event::none) {
      if (auto m = finding(FindingKind::byteOrderMark, Severity::error)) {
        m << "the file starts with a UTF-8 byte-order mark, which tracestat reads as part of the first name: "
             "the "
          << Quoted{name} << " event on this line is skipped; save the file without the mark";
      }
    } else if (auto m = finding(FindingKind::byteOrderMark, Severity::warning)) {
      m << "the file starts with a UTF-8 byte-order mark, which tracestat reads as part of this line's text";
    }
    return true;
  }
  // Without a mark, wide text shows by its NULs: the text ends at the first one, so "v" in
  // little-endian UTF-16 leaves one character and in big-endian none.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") || (line.nul && text.size() <= 1)) {
    form_ = FileForm::wide;
    if (auto m = finding(FindingKind::wideText, Severity::error)) {
      m << "the file looks like UTF-16 or UTF-32 text ("
        << (line.nul && text.size() <= 1 ? "NUL bytes between its characters"
                                         : "it starts with a UTF-16 or UTF-32 byte-order mark")
        << "): tracestat reads no event from it; convert it first, e.g. with iconv -f UTF-16 -t UTF-8";
    }
    return false;
  }
  for (const Magic& magic : kMagics) {
    if (text.starts_with(magic.bytes)) {
      form_ = FileForm::binary;
      if (auto m = finding(FindingKind::binary, Severity::error)) {
        m << "the file is " << magic.what << ", not a text trace: tracestat finds no event in it; "
          << magic.advice;
      }
      return false;
    }
  }
  // Comes after the known formats, so that a compressed file gets its own name and advice and not
  // this general wording.
  if (const auto control = std::find_if(text.begin(), text.end(), isControl); control != text.end()) {
    form_ = FileForm::binary;
    if (auto m = finding(FindingKind::binary, Severity::error)) {
      m << "the file looks like binary data, not a text trace (control byte "
        << Quoted{std::string_view(control, 1)} << " in its first line): its lines are not examined further";
    }
    return false;
  }
  return true;
}

void TraceChecker::examineLine(const LineText& line, std::string_view text, Event event,
                               const TraceLine& fields) {
  // Carriage returns before the line's end read as white space after its
  // time; one with more text after it joins two lines into one.
  const std::size_t firstReturn = text.find('\r');
  // The second search asks whether anything but carriage returns follows the first one: "a\rb"
  // counts, "a\r\r" does not.
  const bool carriageReturn = firstReturn != std::string_view::npos &&
                              text.find_first_not_of('\r', firstReturn) != std::string_view::npos;
  if (carriageReturn) {
    if (auto m = finding(FindingKind::carriageReturn, Severity::error)) {
      m << "a carriage return inside the line (" << Quoted{text}
        << "): tracestat ends lines at newlines only, so with CR-only line ends it reads all up to the next "
           "newline as one line";
    }
  } else if (line.cut) {
    if (auto m = finding(FindingKind::longLine, Severity::warning)) {
      m << "the line is longer than " << detail::kMaxLineLength << " characters: tracestat reads its start ("
        << Quoted{text} << ") and skips the rest";
    }
  }
  if (line.nul) {
    if (auto m = finding(FindingKind::nul, Severity::warning)) {
      // Columns count from 1: after a text of 7 characters the NUL is at column 8, or at 9 where
      // line.carriageReturn is set.
      m << "a NUL byte at column " << line.text.size() + (line.carriageReturn ? 2 : 1)
        << ": tracestat reads the line up to it (" << Quoted{line.text} << ") and skips the rest";
    }
  }
  // The flag is raised whether or not the finding is shown, and later lines are then spared the
  // scan.
  if (!nonAsciiSeen_ && !std::all_of(text.begin(), text.end(), isAscii)) {
    nonAsciiSeen_ = true;
    if (auto m = finding(FindingKind::nonAscii, Severity::warning)) {
      m << "bytes outside ASCII (" << Quoted{text}
        << "): tracestat compares names and reads numbers byte by byte, so text with them does not read as "
           "it looks (reported once a file)";
    }
  }
  // The fields of a line made of several joined ones would only add misleading findings, so the
  // carriage return's stands for them.
  if (carriageReturn) {
    return;
  }
  if (event != Event::none) {
    checkFields(line.text, fields);
    return;
  }
  // A line blank only up to a NUL or a cut holds more than blanks, so it is not called blank.
  if (!line.nul && !line.cut && allSpace(text)) {
    if (auto m = finding(FindingKind::blankLine, Severity::note)) {
      m << "a blank line: tracestat skips it";
    }
    return;
  }
  // Equal start addresses mean that no byte-order mark was taken off, so the fields already split
  // hold the name as the user sees it.
  if (text.data() == line.text.data()) {
    checkName(fields.name, text);
    return;
  }
  // After a byte-order mark the name the user sees is the one without it;
  // when that is an event, the mark's finding has said all.
  if (const std::string_view name = splitTraceLine(text).name; findEvent(name) == Event::none) {
    checkName(name, text);
  }
}

// The tests go from the most telling to the least, and the first that fits ends the search, so a
// line gets one finding about its name.
void TraceChecker::checkName(std::string_view name, std::string_view text) {
  if (name.empty()) {
    if (auto m = finding(FindingKind::unknownEvent, Severity::warning)) {
      m << "no event name before the first comma (" << Quoted{text} << "): tracestat skips the line";
    }
    return;
  }
  for (const Separator& separator : kSeparators) {
    const std::size_t at = name.find(separator.character);
    // In "vsim;0;100" the whole text is one name; what stands before the first ';' is an event and
    // "0;100" follows. Something must follow, since an event name with only a blank after it is
    // left for suggestEvent to explain.
    if (at != 0 && at != std::string_view::npos && findEvent(name.substr(0, at)) != Event::none &&
        !trimSpace(name.substr(at + 1)).empty()) {
      if (auto m = finding(FindingKind::separator, Severity::error)) {
        m << "fields separated by " << separator.name << " (" << Quoted{text}
          << "): tracestat splits at commas only, so it reads all as one name and skips the line";
      }
      return;
    }
  }
  // An error, as an event meant for the run is probably lost; a name like no event gets only the
  // warning below.
  if (const Suggestion suggestion = suggestEvent(name); !suggestion.name.empty()) {
    if (auto m = finding(FindingKind::unknownEvent, Severity::error)) {
      m << Quoted{name} << " is not an event name, so tracestat skips the line; did you mean "
        << Quoted{suggestion.name} << "? (" << suggestion.why << ')';
    }
    return;
  }
  if (auto m = finding(FindingKind::unknownEvent, Severity::warning)) {
    m << Quoted{name} << " is not an event name, so tracestat skips the line";
  }
}

void TraceChecker::checkFields(std::string_view text, const TraceLine& fields) {
  const std::size_t firstComma = text.find(',');
  // Without a comma there is no field to examine, so this one finding stands for both.
  if (firstComma == std::string_view::npos) {
    if (auto m = finding(FindingKind::missingField, Severity::warning)) {
      m << "no identifier and no time after " << Quoted{fields.name} << ": tracestat reads identifier "
        << fields.id << " and time " << Time{fields.time};
    }
    return;
  }
  checkId(fields.idText, fields.id);
  // A line such as "vsim,5" has its identifier checked above and then gets this finding in place
  // of checkTime.
  if (text.find(',', firstComma + 1) == std::string_view::npos) {
    if (auto m = finding(FindingKind::missingField, Severity::warning)) {
      m << "no time field: tracestat reads the time from the whole line, which gives " << Time{fields.time};
    }
    return;
  }
  checkTime(fields.timeText, fields.time);
}

void TraceChecker::checkId(std::string_view idText, EntityId id) {
  const NumberStart start = numberStart(idText);
  // p is at the sign, if there is one, and digits after it, so a lone "-" has no digits but is not
  // empty either.
  const char* const p = idText.data() + start.sign;
  const char* const end = idText.data() + idText.size();
  const char* digits = idText.data() + start.digits;
  const char* q = digits;
  while (q != end && isDigit(*q)) {
    ++q;
  }
  if (q == digits) {
    if (p == end) {
      if (auto m = finding(FindingKind::missingField, Severity::warning)) {
        m << "an empty identifier: tracestat reads " << id;
      }
    } else if (auto m = finding(FindingKind::noNumber, Severity::warning)) {
      m << "identifier " << Quoted{idText} << " is not a number: tracestat reads " << id;
    }
    return;
  }
  // Eleven significant digits lie beyond the 32-bit range whatever they are.
  constexpr std::ptrdiff_t kBeyondRangeDigits = 11;
  // Leading zeros do not count towards the range, but the last digit stays, so "000" is left as
  // "0".
  while (digits != q - 1 && *digits == '0') {
    ++digits;
  }
  std::int64_t magnitude = 0;
  // Stopping after eleven digits keeps magnitude below 10^11, far from overflow in 64 bits.
  for (const char* d = digits; d != q && d - digits < kBeyondRangeDigits; ++d) {
    magnitude = magnitude * 10 + (*d - '0');
  }
  const std::int64_t value = *p == '-' ? -magnitude : magnitude;
  // With eleven digits or more, value may hold only the first of them, so the count decides. Below
  // that, a value unlike the id that was read shows the number did not fit: 4294967297 equals no
  // 32-bit id.
  if (q - digits >= kBeyondRangeDigits || value != id) {
    if (auto m = finding(FindingKind::idRange, Severity::warning)) {
      m << "identifier " << Quoted{std::string_view(p, q)} << " is beyond the 32-bit range: tracestat reads "
        << id;
    }
  }
  // Tested apart from the range, so one identifier can raise both findings.
  if (!allSpace(std::string_view(q, end))) {
    if (auto m = finding(FindingKind::trailingText, Severity::warning)) {
      m << "identifier " << Quoted{idText} << " reads as " << id
        << ": tracestat ignores the text after the number";
    }
  }
}

void TraceChecker::checkTime(std::string_view timeText, double time) {
  const NumberStart start = numberStart(timeText);
  const char* const p = timeText.data() + start.sign;
  const char* const end = timeText.data() + timeText.size();
  const char* const number = timeText.data() + start.digits;
  const std::string_view unsignedText(number, end);
  // These words have no digits, so they must be caught before the digit scan, which would call
  // them no number.
  if (startsWithIgnoringCase(unsignedText, "inf") || startsWithIgnoringCase(unsignedText, "nan")) {
    if (auto m = finding(FindingKind::specialTime, Severity::warning)) {
      m << "time " << Quoted{timeText} << " reads as " << (std::isnan(time) ? "not-a-number" : "infinity");
    }
    return;
  }
  // Also ahead of the scan, which would take "0x1F" for a 0 with text after it.
  if (startsWithIgnoringCase(unsignedText, "0x")) {
    if (auto m = finding(FindingKind::specialTime, Severity::warning)) {
      m << "time " << Quoted{timeText} << " is hexadecimal, which tracestat does not read as such: it reads "
        << Time{time};
    }
    return;
  }
  bool nonZero = false;
  const char* q = skipDigits(number, end, nonZero);
  const bool point = q != end && *q == '.';
  if (point) {
    q = skipDigits(q + 1, end, nonZero);
  }
  // The point itself is one character, so this means no digit on either side of it: "." is
  // refused, while "5." and ".5" pass.
  if (q - number == (point ? 1 : 0)) {
    if (p == end) {
      if (auto m = finding(FindingKind::missingField, Severity::warning)) {
        m << "an empty time: tracestat reads " << Time{time};
      }
    } else if (auto m = finding(FindingKind::noNumber, Severity::warning)) {
      m << "time " << Quoted{timeText} << " is not a number: tracestat reads " << Time{time};
    }
    return;
  }
  bool exponent = false;
  if (q != end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    e += e != end && (*e == '+' || *e == '-') ? 1 : 0;
    // An 'e' belongs to the number only with a digit after it or after its sign. In "5e+" the
    // number ends at 5, and "e+" is left as trailing text.
    if (e != end && isDigit(*e)) {
      exponent = true;
      // Kept apart from nonZero, because "0e5" is truly zero and must not look like an underflow.
      bool exponentNonZero = false;
      q = skipDigits(e, end, exponentNonZero);
    }
  }
  // A zero written with a digit other than 0 was too small: "1e-400" reads as 0, whereas "0.000"
  // is meant. "1e400" shows as infinity.
  if (std::isinf(time) || (time == 0.0 && nonZero)) {
    if (auto m = finding(FindingKind::timeRange, Severity::warning)) {
      m << "time " << Quoted{std::string_view(p, q)} << " is "
        << (std::isinf(time) ? "beyond the range" : "below the smallest value")
        << " of a double: tracestat reads " << Time{time};
    }
  }
  const std::string_view rest(q, end);
  if (allSpace(rest)) {
    return;
  }
  if (rest.front() == ',') {
    // "12,5" looks like a decimal comma. In "12.0,5" the number has its point already, so the
    // comma only starts an extra field.
    if (!point && !exponent && rest.size() > 1 && isDigit(rest[1])) {
      if (auto m = finding(FindingKind::decimalComma, Severity::warning)) {
        m << "time " << Quoted{timeText} << " looks like a decimal comma: tracestat reads " << Time{time}
          << " (its decimal point is \".\")";
      }
    } else if (auto m = finding(FindingKind::thirdComma, Severity::warning)) {
      m << "a third comma: tracestat ignores " << Quoted{rest} << " after the time";
    }
    return;
  }
  if (auto m = finding(FindingKind::trailingText, Severity::warning)) {
    m << "time " << Quoted{timeText} << " reads as " << Time{time}
      << ": tracestat ignores the text after the number";
  }
}

void TraceChecker::apply(Event event, EntityId id, double t) {
  if (event == Event::none) {
    return;
  }
  const std::string_view name = kEventNames[index(event)];
  // This record means something only for events that enter or leave; the end line returns before
  // it is used.
  const int record = static_cast<int>(event) / 2;
  const bool entering = event != Event::vsim && static_cast<int>(event) % 2 == 0;
  // Tested before the event is counted or applied, so the refused entry is in neither the
  // summary's events nor the state.
  if (entering && recordAt(state_, record).list.count == EntityList::kCapacity) {
    // tracestat ends here, so the run is left as it stands.
    overflowLine_ = lineNumber_;
    if (auto m = finding(FindingKind::overflow, Severity::error)) {
      m << name << " of entity " << id << " would make " << EntityList::kCapacity + 1 << " entities in the "
        << kRecordNames[record]
        << ": tracestat stops here with \"Greska dodaj id\" and writes no report; the lines after this one "
           "are not checked";
    }
    return;
  }
  ++events_;
  if (t < lastTime_) {
    if (auto m = finding(FindingKind::timeBackwards, Severity::warning)) {
      m << "time " << Time{t} << " is earlier than ";
      if (lastTimeLine_ == 0) {
        m << "the start of the run at " << Time{lastTime_};
      } else {
        m << "the previous event's, " << Time{lastTime_} << " on line " << lastTimeLine_;
      }
      m << ": tracestat adds the negative stretch to the figures";
    }
  }
  // A NaN is not kept, because no later time would compare as earlier than it. A time that went
  // back is kept: after 10, 5, 7 only the 5 is reported.
  if (!std::isnan(t)) {
    lastTime_ = t;
    lastTimeLine_ = lineNumber_;
  }
  if (event == Event::vsim) {
    if (endLine_ != 0) {
      if (auto m = finding(FindingKind::secondEnd, Severity::warning)) {
        m << "a second end-of-run line (the first is line " << endLine_
          << "): tracestat sets the simulation time again and closes the records once more";
      }
    } else {
      // Only the first end line is remembered, so later findings all refer to that one.
      endLine_ = lineNumber_;
    }
    applyEvent(state_, event, id, t);
    return;
  }
  if (endLine_ != 0 && !afterEndSeen_) {
    afterEndSeen_ = true;
    if (auto m = finding(FindingKind::afterEnd, Severity::warning)) {
      m << "an event after the end-of-run line on line " << endLine_
        << ": tracestat still applies it, and every later one, to the closed records (reported once a file)";
    }
  }
  // A reference into state_, so the content tested after applyEvent below already counts this
  // event.
  const ElementStats& stats = recordAt(state_, record);
  // Looked up before the event is applied, while the list still shows who was there; an absent
  // entity gives the list's count.
  const int position = stats.list.find(id);
  if (entering && position != stats.list.count) {
    if (auto m = finding(FindingKind::enterInside, Severity::warning)) {
      m << name << " of entity " << id << ", which is already in the " << kRecordNames[record]
        << " (since time " << Time{stats.list.timeAt(position)} << "): a leave takes the oldest entry";
    }
  } else if (!entering && position == stats.list.count) {
    if (auto m = finding(FindingKind::leaveAbsent, Severity::warning)) {
      m << name << " of entity " << id << ", which is not in the " << kRecordNames[record]
        << ": tracestat ignores the line";
    }
  }
  applyEvent(state_, event, id, t);
  // The packet service point has 1 channel, so a second entity makes the content 2 and is
  // reported. The entry is applied all the same.
  if (entering && kChannels[record] > 0 && stats.content > kChannels[record]) {
    if (auto m = finding(FindingKind::overChannels, Severity::warning)) {
      m << name << " of entity " << id << " puts " << stats.content << " entities in the "
        << kRecordNames[record] << ", which has " << kChannels[record]
        << (kChannels[record] == 1 ? " channel" : " channels");
    }
  }
}

void TraceChecker::finish() {
  // tracestat would have stopped at that line, so the state is not the end of a run and nothing is
  // said of it.
  if (overflowLine_ != 0) {
    return;
  }
  if (endLine_ == 0) {
    if (auto m = finding(FindingKind::noEnd, Severity::error)) {
      m << "no end-of-run line (vsim): the report's end time stays 0, so its means come out inf or nan";
    }
  }
  std::array<std::int64_t, kRecords> inside{};
  for (int record = 0; record < kRecords; ++record) {
    inside[record] = recordAt(state_, record).content;
  }
  if (std::any_of(inside.begin(), inside.end(), [](std::int64_t content) { return content > 0; })) {
    if (auto m = finding(FindingKind::insideAtEnd, Severity::note)) {
      m << "entities still inside at the end:";
      // The first record named follows the colon after a blank, and each later one follows a
      // comma.
      const char* separator = " ";
      for (int record = 0; record < kRecords; ++record) {
        if (inside[record] > 0) {
          m << separator << inside[record] << " in the " << kRecordNames[record];
          separator = ", ";
        }
      }
      m << "; they count in the mean numbers inside, not in the mean times";
    }
  }
}

void TraceChecker::writeSummary() {
  std::string& text = message_;
  text = fileName_;
  text += ": summary: ";
  appendCount(text, lineNumber_, "line", "lines");
  text += " read, ";
  appendCount(text, events_, "event", "events");
  text += " applied, ";
  appendCount(text, count(Severity::error), "error", "errors");
  text += ", ";
  appendCount(text, count(Severity::warning), "warning", "warnings");
  text += ", ";
  appendCount(text, count(Severity::note), "note", "notes");
  // In quiet mode unshown_ counts every finding, not those past a limit, so the clause would be
  // untrue. Otherwise 25 findings of one kind with a limit of 10 give "15 findings beyond the
  // first 10".
  if (unshown_ > 0 && !options_.quiet) {
    text += " (";
    appendCount(text, unshown_, "finding", "findings");
    text += " beyond the first ";
    appendNumber(text, options_.maxPerKind);
    text += " of a kind not shown)";
  }
  text += "; most inside at once:";
  for (int record = 0; record < kRecords; ++record) {
    text += record == 0 ? " " : ", ";
    text += kRecordNames[record];
    text += ' ';
    appendNumber(text, recordAt(state_, record).maxContent);
  }
  text += '\n';
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

namespace {

// The checker's sink for readLines, inlined into the reading loop like
// tracestat's, so that the usual line's road is built for the loop's processor.
struct CheckEachLine {
  TraceChecker& checker;

  // The scan comes as the type of an argument, so kScan is deduced at the call and checkLine is
  // built for that scan at compile time.
  template <LineScan kScan>
  [[gnu::always_inline]] void operator()(const LineText& line,
                                         std::integral_constant<LineScan, kScan>) const {
    checker.checkLine<kScan>(line);
  }
};

}  // namespace

ReadStatus checkTrace(int fd, TraceChecker& checker, LineScan scan) {
  const ReadStatus status = readLines(fd, CheckEachLine{checker}, scan);
  // If reading stopped for another reason, the end of the trace was not seen, and findings such as
  // a missing end line would have no ground. The summary is left to the caller in either case.
  if (status == ReadStatus::endOfInput) {
    checker.finish();
  }
  return status;
}

}  // namespace tracestat
