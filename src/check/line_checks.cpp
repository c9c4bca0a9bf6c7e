#include "check/line_checks.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "cli/escape.h"
#include "core/numbers.h"

namespace tracestat {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The end of the digit run at p; nonZero is set when a digit of it is not 0.
const char* skipDigits(const char* p, const char* end, bool& nonZero) {
  for (; p != end && isDigit(*p); ++p) {
    nonZero = nonZero || *p != '0';
  }
  return p;
}

bool allSpace(std::string_view text) { return std::all_of(text.begin(), text.end(), isNumberSpace); }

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

// The text inside the pair of quotes, double or single, that encloses it
// whole; the text itself when there is none.
std::string_view withoutQuotes(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// A number as atof reads one, with nothing before it but white space and a sign.
bool startsWithNumber(std::string_view text) {
  const std::string_view rest = text.substr(numberStart(text).digits);
  return !rest.empty() && (isDigit(rest[0]) || (rest[0] == '.' && rest.size() > 1 && isDigit(rest[1])));
}

bool isQuotedNumber(std::string_view field) {
  const std::string_view trimmed = trimSpace(field);
  const std::string_view inside = withoutQuotes(trimmed);
  return inside.size() != trimmed.size() && startsWithNumber(inside);
}

// The wrapping around a number written as a program's value, such as
// np.float64(2.5) or Decimal('2.5'): "np.float64"; empty when there is none.
std::string_view numberWrapper(std::string_view field) {
  const std::string_view trimmed = trimSpace(field);
  const std::size_t open = trimmed.find('(');
  if (open == 0 || open == std::string_view::npos || !trimmed.ends_with(')')) {
    return {};
  }
  const std::string_view wrapper = trimmed.substr(0, open);
  const bool isName = !isDigit(wrapper.front()) && std::all_of(wrapper.begin(), wrapper.end(), [](char c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.';
  });
  const std::string_view inside = trimmed.substr(open + 1, trimmed.size() - open - 2);
  return isName && startsWithNumber(withoutQuotes(trimSpace(inside))) ? wrapper : std::string_view{};
}

// A first line of three names, such as event,id,time: the column names a
// spreadsheet or a csv writer puts first.
bool isHeader(std::string_view text) {
  std::size_t fields = 0;
  for (std::size_t start = 0; start <= text.size(); ++fields) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view field = withoutQuotes(trimSpace(text.substr(start, comma - start)));
    if (field.empty() || !isLetter(field.front()) || !std::all_of(field.begin(), field.end(), [](char c) {
          return isLetter(c) || isDigit(c) || c == '_' || c == ' ';
        })) {
      return false;
    }
    start = comma + 1;
  }
  return fields == 3;
}

// The first number in text written with a decimal comma, such as "2,5";
// empty when there is none.
std::string_view decimalCommaNumber(std::string_view text) {
  for (std::size_t at = 1; at + 1 < text.size(); ++at) {
    if (text[at] == ',' && isDigit(text[at - 1]) && isDigit(text[at + 1])) {
      std::size_t first = at - 1;
      while (first > 0 && isDigit(text[first - 1])) {
        --first;
      }
      std::size_t last = at + 1;
      while (last < text.size() && isDigit(text[last])) {
        ++last;
      }
      return text.substr(first, last - first);
    }
  }
  return {};
}

constexpr std::string_view kLocaleAdvice = "print numbers in the \"C\" locale, e.g. with LC_NUMERIC=C";
constexpr std::string_view kQuoteAdvice =
    "remove the quotes: csv writers quote text fields (in Python, write with quoting=csv.QUOTE_NONE)";

struct Separator {
  char character;
  std::string_view name;
  std::string_view tr;  // the argument of tr that makes it a comma
};

constexpr Separator kSeparators[] = {
    {';', "';'", "';'"}, {'\t', "tabs", "'\\t'"}, {' ', "blanks", "' '"}, {'|', "'|'", "'|'"}};

}  // namespace

bool oneEditApart(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) {
    std::swap(a, b);
  }
  if (b.size() - a.size() > 1) {
    return false;
  }
  const auto at = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
  if (at == a.size()) {
    return a.size() != b.size();
  }
  if (a.size() != b.size()) {
    return a.substr(at) == b.substr(at + 1);
  }
  if (a.substr(at + 1) == b.substr(at + 1)) {
    return true;
  }
  return at + 1 < a.size() && a[at] == b[at + 1] && a[at + 1] == b[at] &&
         a.substr(at + 2) == b.substr(at + 2);
}

Suggestion suggestEvent(std::string_view name) {
  constexpr std::size_t kLongestName = 9;
  const std::string_view trimmed = trimSpace(name);
  if (trimmed.size() > kLongestName + 1) {
    return {};
  }
  std::array<char, kLongestName + 1> folded{};
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    folded[i] = lower(trimmed[i]);
  }
  const std::string_view lowered(folded.data(), trimmed.size());
  for (const std::string_view event : kEventNames) {
    if (trimmed == event) {
      return {event, "white space around a name is part of it"};
    }
    if (lowered == event) {
      return {event, "names are case-sensitive"};
    }
  }
  for (const std::string_view event : kEventNames) {
    if (oneEditApart(lowered, event)) {
      return {event, "a one-character slip"};
    }
  }
  return {};
}

Event LineChecks::check(Findings& findings, const CheckedLine& checked) {
  const LineText& line = checked.line;
  const std::string_view text = checked.text;
  // Carriage returns before the line's end read as white space after its
  // time; one with more text after it joins two lines into one.
  const std::size_t firstReturn = text.find('\r');
  const bool carriageReturn = firstReturn != std::string_view::npos &&
                              text.find_first_not_of('\r', firstReturn) != std::string_view::npos;
  if (carriageReturn) {
    if (auto m = findings.open(FindingKind::carriageReturn, Severity::error)) {
      m << "a carriage return inside the line (" << Quoted{text}
        << "): tracestat ends lines at newlines only, so with CR-only line ends it reads all up to the next "
           "newline as one line; convert the line ends first, e.g. with tr '\\r' '\\n'";
    }
  } else if (line.cut && !checked.cutOnlyReturn) {
    if (auto m = findings.open(FindingKind::longLine, Severity::warning)) {
      m << "the line is longer than " << detail::kMaxLineLength << " characters: tracestat reads its start ("
        << Quoted{text} << ") and skips the rest";
    }
  }
  if (line.nul) {
    if (auto m = findings.open(FindingKind::nul, Severity::warning)) {
      m << "a NUL byte at column " << line.text.size() + (line.carriageReturn ? 2 : 1)
        << ": tracestat reads the line up to it (" << Quoted{line.text} << ") and skips the rest";
    }
  }
  if (!nonAsciiSeen_ && !std::all_of(text.begin(), text.end(), isAscii)) {
    nonAsciiSeen_ = true;
    if (auto m = findings.open(FindingKind::nonAscii, Severity::warning)) {
      m << "bytes outside ASCII (" << Quoted{text}
        << "): tracestat compares names and reads numbers byte by byte, so text with them does not read as "
           "it looks (reported once a file)";
    }
  }
  if (carriageReturn) {
    return Event::none;
  }
  if (checked.event != Event::none) {
    checkFields(findings, checked.event, line.text, checked.fields);
    return Event::none;
  }
  if (!line.nul && !line.cut && allSpace(text)) {
    if (auto m = findings.open(FindingKind::blankLine, Severity::note)) {
      m << "a blank line: tracestat skips it";
    }
    return Event::none;
  }
  // After a byte-order mark the name the user sees may be an event, which
  // the mark's finding is about.
  if (const Event seen = findEvent(checked.name); seen != Event::none) {
    return seen;
  }
  return checkName(findings, checked.name, text, checked.firstLine);
}

Event LineChecks::checkName(Findings& findings, std::string_view name, std::string_view text,
                            bool firstLine) {
  if (trimSpace(text).starts_with('#')) {
    if (auto m = findings.open(FindingKind::comment, Severity::note)) {
      m << "a comment: tracestat skips it";
    }
    return Event::none;
  }
  if (firstLine && isHeader(text)) {
    if (auto m = findings.open(FindingKind::header, Severity::note)) {
      m << "a header line (" << Quoted{text} << "): tracestat skips it";
    }
    return Event::none;
  }
  if (name.empty()) {
    if (auto m = findings.open(FindingKind::unknownEvent, Severity::warning)) {
      m << "no event name before the first comma (" << Quoted{text} << "): tracestat skips the line";
    }
    return Event::none;
  }
  // The event name in front of another separator, or in quotes, or both.
  std::string_view head = name;
  const Separator* separator = nullptr;
  for (const Separator& candidate : kSeparators) {
    const std::size_t at = name.find(candidate.character);
    if (at != 0 && at != std::string_view::npos &&
        findEvent(withoutQuotes(name.substr(0, at))) != Event::none &&
        !trimSpace(name.substr(at + 1)).empty()) {
      head = name.substr(0, at);
      separator = &candidate;
      break;
    }
  }
  const std::string_view unquoted = withoutQuotes(head);
  const Event event = findEvent(unquoted);
  if (event != Event::none && unquoted.size() != head.size()) {
    if (auto m = findings.open(FindingKind::quoted, Severity::error)) {
      m << "the name " << Quoted{head} << " is in quotes, which tracestat reads as part of it: it skips this "
        << Quoted{unquoted} << " event; " << kQuoteAdvice;
    }
  }
  if (separator != nullptr) {
    if (auto m = findings.open(FindingKind::separator, Severity::error)) {
      m << "fields separated by " << separator->name << " (" << Quoted{text}
        << "): tracestat splits at commas only, so it reads all as one name and skips the line; write "
           "commas, "
           "e.g. with the spreadsheet's export settings or tr "
        << separator->tr << " ','";
    }
    if (const std::string_view number = decimalCommaNumber(text); !number.empty()) {
      if (auto m = findings.open(FindingKind::decimalComma, Severity::error)) {
        m << "a number with a decimal comma (" << Quoted{number}
          << "): with commas between the fields tracestat would read it as two; " << kLocaleAdvice;
      }
    }
  }
  if (event != Event::none) {
    return event;
  }
  if (const Suggestion suggestion = suggestEvent(name); !suggestion.name.empty()) {
    if (auto m = findings.open(FindingKind::misspeltEvent, Severity::error)) {
      m << Quoted{name} << " is not an event name, so tracestat skips the line; did you mean "
        << Quoted{suggestion.name} << "? (" << suggestion.why << ')';
    }
    return findEvent(suggestion.name);
  }
  if (auto m = findings.open(FindingKind::unknownEvent, Severity::warning)) {
    m << Quoted{name} << " is not an event name, so tracestat skips the line";
  }
  return Event::none;
}

namespace {

// Reports a field that does not start with a number but holds one in quotes
// or wrapped in a program's notation; false when it does neither.
bool checkNotANumber(Findings& findings, std::string_view what, std::string_view field, auto reads) {
  if (isQuotedNumber(field)) {
    if (auto m = findings.open(FindingKind::quoted, Severity::error)) {
      m << what << ' ' << Quoted{field} << " is in quotes: tracestat reads " << reads << "; " << kQuoteAdvice;
    }
    return true;
  }
  if (const std::string_view wrapper = numberWrapper(field); !wrapper.empty()) {
    if (auto m = findings.open(FindingKind::wrappedNumber, Severity::error)) {
      // An identifier written as a float would read as its whole part, with
      // a warning of trailing text.
      m << what << ' ' << Quoted{field} << " is a number wrapped in " << wrapper << "(...): tracestat reads "
        << reads << "; write the plain number (in Python, "
        << (what == "identifier" ? "str(int(x))" : "str(float(x))") << ')';
    }
    return true;
  }
  return false;
}

void checkId(Findings& findings, std::string_view idText, EntityId id) {
  const NumberStart start = numberStart(idText);
  const char* const p = idText.data() + start.sign;
  const char* const end = idText.data() + idText.size();
  const char* digits = idText.data() + start.digits;
  const char* q = digits;
  while (q != end && isDigit(*q)) {
    ++q;
  }
  if (q == digits) {
    if (p == end) {
      if (auto m = findings.open(FindingKind::missingField, Severity::warning)) {
        m << "an empty identifier: tracestat reads " << id;
      }
    } else if (!checkNotANumber(findings, "identifier", idText, id)) {
      if (auto m = findings.open(FindingKind::noNumber, Severity::warning)) {
        m << "identifier " << Quoted{idText} << " is not a number: tracestat reads " << id;
      }
    }
    return;
  }
  // Eleven significant digits lie beyond the 32-bit range whatever they are.
  constexpr std::ptrdiff_t kBeyondRangeDigits = 11;
  while (digits != q - 1 && *digits == '0') {
    ++digits;
  }
  std::int64_t magnitude = 0;
  for (const char* d = digits; d != q && d - digits < kBeyondRangeDigits; ++d) {
    magnitude = magnitude * 10 + (*d - '0');
  }
  const std::int64_t value = *p == '-' ? -magnitude : magnitude;
  if (q - digits >= kBeyondRangeDigits || value != id) {
    if (auto m = findings.open(FindingKind::idRange, Severity::warning)) {
      m << "identifier " << Quoted{std::string_view(p, q)} << " is beyond the 32-bit range: tracestat reads "
        << id;
    }
  }
  if (!allSpace(std::string_view(q, end))) {
    if (auto m = findings.open(FindingKind::trailingText, Severity::warning)) {
      m << "identifier " << Quoted{idText} << " reads as " << id
        << ": tracestat ignores the text after the number";
    }
  }
}

void checkTime(Findings& findings, std::string_view timeText, double time) {
  const NumberStart start = numberStart(timeText);
  const char* const p = timeText.data() + start.sign;
  const char* const end = timeText.data() + timeText.size();
  const char* const number = timeText.data() + start.digits;
  const std::string_view unsignedText(number, end);
  if (startsWithIgnoringCase(unsignedText, "inf") || startsWithIgnoringCase(unsignedText, "nan")) {
    if (auto m = findings.open(FindingKind::specialTime, Severity::warning)) {
      m << "time " << Quoted{timeText} << " reads as " << (std::isnan(time) ? "not-a-number" : "infinity");
    }
    return;
  }
  if (startsWithIgnoringCase(unsignedText, "0x")) {
    if (auto m = findings.open(FindingKind::specialTime, Severity::warning)) {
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
  if (q - number == (point ? 1 : 0)) {
    if (p == end) {
      if (auto m = findings.open(FindingKind::missingField, Severity::warning)) {
        m << "an empty time: tracestat reads " << Time{time};
      }
    } else if (!checkNotANumber(findings, "time", timeText, Time{time})) {
      if (auto m = findings.open(FindingKind::noNumber, Severity::warning)) {
        m << "time " << Quoted{timeText} << " is not a number: tracestat reads " << Time{time};
      }
    }
    return;
  }
  bool exponent = false;
  if (q != end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    e += e != end && (*e == '+' || *e == '-') ? 1 : 0;
    if (e != end && isDigit(*e)) {
      exponent = true;
      bool exponentNonZero = false;
      q = skipDigits(e, end, exponentNonZero);
    }
  }
  if (std::isinf(time) || (time == 0.0 && nonZero)) {
    if (auto m = findings.open(FindingKind::timeRange, Severity::warning)) {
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
    if (!point && !exponent && rest.size() > 1 && isDigit(rest[1])) {
      if (auto m = findings.open(FindingKind::decimalComma, Severity::error)) {
        m << "time " << Quoted{timeText} << " has a decimal comma: tracestat reads " << Time{time}
          << " (its decimal point is \".\"); " << kLocaleAdvice;
      }
    } else if (auto m = findings.open(FindingKind::thirdComma, Severity::warning)) {
      m << "a third comma: tracestat ignores " << Quoted{rest} << " after the time";
    }
    return;
  }
  if (auto m = findings.open(FindingKind::trailingText, Severity::warning)) {
    m << "time " << Quoted{timeText} << " reads as " << Time{time}
      << ": tracestat ignores the text after the number";
  }
}

}  // namespace

void LineChecks::checkFields(Findings& findings, Event event, std::string_view text,
                             const TraceLine& fields) {
  // The end of the run has no entity: its identifier is never read.
  const bool hasId = event != Event::vsim;
  const std::size_t firstComma = text.find(',');
  if (firstComma == std::string_view::npos) {
    if (auto m = findings.open(FindingKind::missingField, Severity::warning)) {
      if (hasId) {
        m << "no identifier and no time after " << Quoted{fields.name} << ": tracestat reads identifier "
          << fields.id << " and time " << Time{fields.time};
      } else {
        m << "no time after " << Quoted{fields.name} << ": tracestat reads time " << Time{fields.time};
      }
    }
    return;
  }
  if (hasId) {
    checkId(findings, fields.idText, fields.id);
  }
  if (text.find(',', firstComma + 1) == std::string_view::npos) {
    if (auto m = findings.open(FindingKind::missingField, Severity::warning)) {
      m << "no time field: tracestat reads the time from the whole line, which gives " << Time{fields.time};
    }
    return;
  }
  checkTime(findings, fields.timeText, fields.time);
}

}  // namespace tracestat
