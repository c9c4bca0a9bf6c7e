// The checks of one line on its own: its bytes, its name and its fields.
#include "check/line_checks.h"

#include <algorithm>
#include <cmath>

#include "cli/escape.h"
#include "core/numbers.h"

namespace tracestat {
namespace {

// Unlike std::isdigit, this depends on no locale and accepts a negative char.
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True for empty text too, so a number that ends its field counts as having nothing after it.
bool allSpace(std::string_view text) { return std::all_of(text.begin(), text.end(), isNumberSpace); }

constexpr std::string_view kLocaleAdvice = "print numbers in the \"C\" locale, e.g. with LC_NUMERIC=C";
// Starts with a blank because it is written straight after the quoted name.
constexpr std::string_view kNotAnEventName = " is not an event name, so tracestat skips the line";
constexpr std::string_view kQuoteAdvice =
    "remove the quotes: csv writers quote text fields (in Python, write with quoting=csv.QUOTE_NONE)";

// Most shapes end in the switch with one finding or none. Only LineShape::name goes on to the
// tests below it, where one line can give several findings, for instance for quotes, a separator
// and a decimal comma together.
[[gnu::always_inline]] inline void checkName(Findings& findings, const LineFacts& line) {
  switch (line.shape) {
    case LineShape::comment:
      if (auto m = findings.open(FindingKind::comment)) {
        m << "a comment: tracestat skips it";
      }
      return;
    case LineShape::header:
      if (auto m = findings.open(FindingKind::header)) {
        m << "a header line (" << Quoted{line.text} << "): tracestat skips it";
      }
      return;
    case LineShape::indexed:
      // Every line of such a trace has the index, so one finding tells it.
      if (findings.count(FindingKind::indexColumn) == 0) {
        if (auto m = findings.open(FindingKind::indexColumn)) {
          m << "an index column in front of the event name (" << Quoted{line.text}
            << "): tracestat skips this line and every line like it (reported once a file); pandas writes "
               "one unless told otherwise: write with to_csv(index=False), or cut it off with cut -d, -f2-";
        }
      }
      return;
    case LineShape::noName:
      if (auto m = findings.open(FindingKind::unknownEvent)) {
        m << "no event name before the first comma (" << Quoted{line.text} << "): tracestat skips the line";
      }
      return;
    case LineShape::name:
      break;
    // An inner carriage return already has its finding from check, and an event name behind a
    // byte-order mark has one from checkFirstBytes, so neither is reported again as an unknown
    // name.
    default:
      return;
  }
  const bool named = line.named != Event::none;
  // The sizes differ only when a pair of quotes was taken off. They are equal when the event name
  // was found merely by cutting at another separator.
  if (named && line.unquoted.size() != line.head.size()) {
    if (auto m = findings.open(FindingKind::quoted)) {
      m << "the name " << Quoted{line.head}
        << " is in quotes, which tracestat reads as part of it: it skips this " << Quoted{line.unquoted}
        << " event; " << kQuoteAdvice;
    }
  }
  // Set only when the part before the separator, without its quotes, is an event name, so named
  // holds here as well and checkSkippedName is not reached.
  if (line.separator != nullptr) {
    if (auto m = findings.open(FindingKind::separator)) {
      m << "fields separated by " << line.separator->name << " (" << Quoted{line.text}
        << "): tracestat splits at commas only, so it reads all as one name and skips the line; write "
           "commas, "
           "e.g. with the spreadsheet's export settings or tr "
        << line.separator->tr << " ','";
    }
    // Looked for only in a line with another separator: in one that ends in ";2,5" it is "2,5",
    // which would become the two fields 2 and 5 once the semicolons were commas.
    if (!line.decimalComma.empty()) {
      if (auto m = findings.open(FindingKind::decimalComma)) {
        m << "a number with a decimal comma (" << Quoted{line.decimalComma}
          << "): with commas between the fields tracestat would read it as two; " << kLocaleAdvice;
      }
    }
  }
  // The suggestion is worked out only for a name with no event in it, which is the case left here.
  if (!named) {
    LineChecks::checkSkippedName(findings, line.name, line.suggestion);
  }
}

// Reports a field that does not start with a number, or has none.
void checkNotANumber(Findings& findings, std::string_view what, std::string_view field,
                     const NumberForm& form, auto reads) {
  // Callers must keep plain, special and hexadecimal forms away, since the default case would call
  // them no number. The value in reads is what tracestat got from the field, printed as the
  // caller's type prints it.
  switch (form.shape) {
    case NumberShape::missing:
      if (auto m = findings.open(FindingKind::missingField)) {
        m << "an empty " << what << ": tracestat reads " << reads;
      }
      return;
    case NumberShape::quoted:
      if (auto m = findings.open(FindingKind::quoted)) {
        m << what << ' ' << Quoted{field} << " is in quotes: tracestat reads " << reads << "; "
          << kQuoteAdvice;
      }
      return;
    case NumberShape::wrapped:
      if (auto m = findings.open(FindingKind::wrappedNumber)) {
        // An identifier written as a float would read as its whole part, with
        // a warning of trailing text.
        m << what << ' ' << Quoted{field} << " is a number wrapped in " << form.wrapper
          << "(...): tracestat reads " << reads << "; write the plain number (in Python, "
          << (what == "identifier" ? "str(int(x))" : "str(float(x))") << ')';
      }
      return;
    default:
      if (auto m = findings.open(FindingKind::noNumber)) {
        m << what << ' ' << Quoted{field} << " is not a number: tracestat reads " << reads;
      }
  }
}

// Compares two readings of one field: id is what tracestat got, form what the digits say.
void checkId(Findings& findings, std::string_view idText, const NumberForm& form, EntityId id) {
  if (form.shape != NumberShape::plain) {
    checkNotANumber(findings, "identifier", idText, form, id);
    return;
  }
  // Eleven significant digits lie beyond the 32-bit range whatever they are.
  constexpr std::size_t kBeyondRangeDigits = 11;
  // Leading zeros are not counted, so 0000000000007 has one significant digit and passes. The
  // digit count is needed because form.value takes in eleven digits at most and is not the written
  // number beyond that. A ten-digit 9999999999 is held exactly, and no 32-bit id equals it.
  if (form.significantDigits >= kBeyondRangeDigits || form.value != id) {
    if (auto m = findings.open(FindingKind::idRange)) {
      m << "identifier " << Quoted{form.number} << " is beyond the 32-bit range: tracestat reads " << id;
    }
  }
  // Tested apart from the range, so 99999999999x gives both findings.
  if (!allSpace(form.rest)) {
    if (auto m = findings.open(FindingKind::trailingText)) {
      m << "identifier " << Quoted{idText} << " reads as " << id
        << ": tracestat ignores the text after the number";
    }
  }
}

void checkTime(Findings& findings, std::string_view timeText, const NumberForm& form, double time) {
  // Only a plain form goes on past the switch: readTimeForm leaves number and rest unset for the
  // special and hexadecimal shapes.
  switch (form.shape) {
    case NumberShape::plain:
      break;
    case NumberShape::special:
      if (auto m = findings.open(FindingKind::specialTime)) {
        m << "time " << Quoted{timeText} << " reads as " << (std::isnan(time) ? "not-a-number" : "infinity");
      }
      return;
    case NumberShape::hexadecimal:
      if (auto m = findings.open(FindingKind::specialTime)) {
        m << "time " << Quoted{timeText}
          << " is hexadecimal, which tracestat does not read as such: it reads " << Time{time};
      }
      return;
    default:
      checkNotANumber(findings, "time", timeText, form, Time{time});
      return;
  }
  // An infinite value here comes from a plain number such as 1e999, as a spelled "inf" has left
  // above. A zero counts only when some digit before the exponent is not 0: 1e-999 is reported,
  // 0.000 and 0e5 are not.
  if (std::isinf(time) || (time == 0.0 && form.nonZero)) {
    if (auto m = findings.open(FindingKind::timeRange)) {
      m << "time " << Quoted{form.number} << " is "
        << (std::isinf(time) ? "beyond the range" : "below the smallest value")
        << " of a double: tracestat reads " << Time{time};
    }
  }
  const std::string_view rest = form.rest;
  // Also covers an empty rest, which front() below must not be called on.
  if (allSpace(rest)) {
    return;
  }
  if (rest.front() == ',') {
    // In "2,5" the number read is 2 and the rest ",5", which is taken for a decimal comma. A
    // number that already has a point or an exponent, as in "2.5,7", can't have one, and neither
    // can "2," with no digit after it: those get the third-comma finding.
    if (!form.point && !form.exponent && rest.size() > 1 && isDigit(rest[1])) {
      if (auto m = findings.open(FindingKind::decimalComma)) {
        m << "time " << Quoted{timeText} << " has a decimal comma: tracestat reads " << Time{time}
          << " (its decimal point is \".\"); " << kLocaleAdvice;
      }
    } else if (auto m = findings.open(FindingKind::thirdComma)) {
      m << "a third comma: tracestat ignores " << Quoted{rest} << " after the time";
    }
    // Keeps text after a comma from being reported a second time as trailing text.
    return;
  }
  if (auto m = findings.open(FindingKind::trailingText)) {
    m << "time " << Quoted{timeText} << " reads as " << Time{time}
      << ": tracestat ignores the text after the number";
  }
}

void checkFields(Findings& findings, const LineFacts& line) {
  // Needs line.fields to be set, which readWith does for every line with an event, and so for
  // every line of shape event.
  const TraceLine& fields = line.fields->read;
  // The end of the run has no entity: its identifier is never read.
  const bool hasId = line.event != Event::vsim;
  // A comma position equal to the text's size means that there is no such comma.
  if (line.line.comma1 == line.line.text.size()) {
    if (auto m = findings.open(FindingKind::missingField)) {
      if (hasId) {
        m << "no identifier and no time after " << Quoted{fields.name} << ": tracestat reads identifier "
          << fields.id << " and time " << Time{fields.time};
      } else {
        m << "no time after " << Quoted{fields.name} << ": tracestat reads time " << Time{fields.time};
      }
    }
    // Without a first comma neither number form was filled in, so there is nothing for the checks
    // below to look at.
    return;
  }
  if (hasId) {
    // Comes before the test for the second comma, so a line with a bad identifier and no time gets
    // both findings. For vsim the identifier's form is not read at all, hence the condition.
    checkId(findings, fields.idText, line.fields->idForm, fields.id);
  }
  if (line.line.comma2 == line.line.text.size()) {
    if (auto m = findings.open(FindingKind::missingField)) {
      m << "no time field: tracestat reads the time from the whole line, which gives " << Time{fields.time};
    }
    return;
  }
  checkTime(findings, fields.timeText, line.fields->timeForm, fields.time);
}

}  // namespace

// Called once tally has returned a severity for this finding, which is why it uses start with that
// severity and not open.
void LineChecks::writeUnknownName(Findings& findings, Severity severity, std::string_view name) {
  auto m = findings.start(FindingKind::unknownEvent, severity);
  m << Quoted{name} << kNotAnEventName;
}

void LineChecks::writeMisspeltName(Findings& findings, Severity severity, std::string_view name,
                                   const Suggestion& suggestion) {
  auto m = findings.start(FindingKind::misspeltEvent, severity);
  m << Quoted{name} << kNotAnEventName << "; did you mean " << Quoted{suggestion.name} << "? ("
    << suggestion.why << ')';
}

// The tests of the line's bytes come first and do not end the check, so a line can have findings
// from them and then one or more from its shape.
void LineChecks::check(Findings& findings, const LineFacts& line) {
  const std::string_view text = line.text;
  // Tested before the length: a file with CR-only line ends can also run past the limit, and then
  // the returns are what needs telling. Returns with nothing but returns after them do not count
  // as inner ones.
  if (line.innerReturn) {
    if (auto m = findings.open(FindingKind::carriageReturn)) {
      m << "a carriage return inside the line (" << Quoted{text}
        << "): tracestat ends lines at newlines only, so with CR-only line ends it reads all up to the next "
           "newline as one line; convert the line ends first, e.g. with tr '\\r' '\\n'";
    }
  } else if (line.line.cut && !line.cutOnlyReturn) {
    if (auto m = findings.open(FindingKind::longLine)) {
      m << "the line is longer than " << detail::kMaxLineLength << " characters: tracestat reads its start ("
        << Quoted{text} << ") and skips the rest";
    }
  }
  if (line.line.nul) {
    if (auto m = findings.open(FindingKind::nul)) {
      // Columns count from 1, so the NUL stands one past the text, or two past it when a carriage
      // return before the NUL was dropped: "ab", a return and a NUL give 2 + 2 = 4. The size is
      // that of line.line.text, since line.text has lost a byte-order mark that takes up columns
      // too.
      m << "a NUL byte at column " << line.line.text.size() + (line.line.carriageReturn ? 2 : 1)
        << ": tracestat reads the line up to it (" << Quoted{line.line.text} << ") and skips the rest";
    }
  }
  if (!nonAsciiSeen_ && line.nonAscii) {
    // Set even when open gives no message, so the finding is opened once for each LineChecks
    // object; the "once a file" in the message needs a new object for each file. A leading
    // byte-order mark does not set it off, as it is removed before the bytes are marked.
    nonAsciiSeen_ = true;
    if (auto m = findings.open(FindingKind::nonAscii)) {
      m << "bytes outside ASCII (" << Quoted{text}
        << "): tracestat compares names and reads numbers byte by byte, so text with them does not read as "
           "it looks (reported once a file)";
    }
  }
  switch (line.shape) {
    case LineShape::event:
      checkFields(findings, line);
      return;
    case LineShape::blank:
      if (auto m = findings.open(FindingKind::blankLine)) {
        m << "a blank line: tracestat skips it";
      }
      return;
    default:
      checkName(findings, line);
  }
}

}  // namespace tracestat
