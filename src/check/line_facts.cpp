// The reading of a line that is not of the usual shape, done once for every
// check that looks at it.
#include "check/line_facts.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/numbers.h"

namespace tracestat {
namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr Separator kSeparators[] = {
    {';', "';'", "';'"}, {'\t', "tabs", "'\\t'"}, {' ', "blanks", "' '"}, {'|', "'|'", "'|'"}};

// What the checks ask of a line's bytes, told many bytes at a time, so that
// a line of nothing unusual costs no search: each mark is nonzero when some
// byte is outside ASCII, a carriage return, or, in the name, another
// separator.
struct ByteMarks {
  std::uint64_t outsideAscii = 0;
  std::uint64_t returns = 0;
  std::uint64_t separators = 0;
};

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The high bit of some byte of word when a byte of it is zero.
constexpr std::uint64_t zeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }
constexpr std::uint64_t bytesOf(std::uint64_t word, char c) {
  return zeroBytes(word ^ (kOnes * static_cast<unsigned char>(c)));
}

// The first count < 8 bytes of a word, in memory order.
constexpr std::uint64_t firstBytes(std::size_t count) {
  const std::uint64_t low = (std::uint64_t{1} << (8 * count)) - 1;
  return std::endian::native == std::endian::little ? low : ~(~std::uint64_t{0} >> (8 * count));
}

// The marks of text eight bytes at a time; separators are looked for in
// the first nameSize bytes.
ByteMarks markWords(std::string_view text, std::size_t nameSize) {
  ByteMarks marks;
  for (std::size_t at = 0; at < text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    // The bytes after the text are made zero, which is no byte looked for.
    const std::size_t left = text.size() - at;
    word &= left >= 8 ? ~std::uint64_t{0} : firstBytes(left);
    marks.outsideAscii |= word & kHighBits;
    marks.returns |= bytesOf(word, '\r');
    if (at < nameSize) {
      const std::size_t nameLeft = nameSize - at;
      const std::uint64_t nameWord = word & (nameLeft >= 8 ? ~std::uint64_t{0} : firstBytes(nameLeft));
      for (const Separator& separator : kSeparators) {
        marks.separators |= bytesOf(nameWord, separator.character);
      }
    }
  }
  return marks;
}

#if TRACESTAT_AVX2_FORMS
TRACESTAT_AVX2_BEGIN
// The bits of the 32 bytes that are c.
[[gnu::always_inline]] inline std::uint32_t bytesOf(__m256i bytes, char c) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c))));
}

// markWords 32 bytes at a time.
inline ByteMarks markWithAvx2(std::string_view text, std::size_t nameSize) {
  const auto firstBits = [](std::size_t count) { return count >= 32 ? ~0U : (1U << count) - 1; };
  ByteMarks marks;
  for (std::size_t at = 0; at < text.size(); at += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text.data() + at));
    const std::uint32_t inText = firstBits(text.size() - at);
    marks.outsideAscii |= static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes)) & inText;
    marks.returns |= bytesOf(bytes, '\r') & inText;
    if (at < nameSize) {
      std::uint32_t separators = 0;
      for (const Separator& separator : kSeparators) {
        separators |= bytesOf(bytes, separator.character);
      }
      marks.separators |= separators & firstBits(nameSize - at);
    }
  }
  return marks;
}
TRACESTAT_AVX2_END
#endif

template <LineScan kScan>
[[gnu::always_inline]] inline ByteMarks markBytes(std::string_view text, std::size_t nameSize) {
#if TRACESTAT_AVX2_FORMS
  if constexpr (kScan == LineScan::avx2) {
    return markWithAvx2(text, nameSize);
  }
#endif
  return markWords(text, nameSize);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](char wanted, char c) { return lower(c) == wanted; });
}

[[gnu::always_inline]] inline std::string_view trimSpace(std::string_view text) {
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

// The end of the digit run at p; nonZero is set when a digit of it is not 0.
const char* skipDigits(const char* p, const char* end, bool& nonZero) {
  for (; p != end && isDigit(*p); ++p) {
    nonZero = nonZero || *p != '0';
  }
  return p;
}

const char* skipDigits(const char* p, const char* end) {
  while (p != end && isDigit(*p)) {
    ++p;
  }
  return p;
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

// The form of a field that does not start with a number: a number in
// quotes or in a program's notation, or none.
NumberForm notANumber(std::string_view field) {
  NumberForm form;
  if (isQuotedNumber(field)) {
    form.shape = NumberShape::quoted;
  } else if (const std::string_view wrapper = numberWrapper(field); !wrapper.empty()) {
    form.shape = NumberShape::wrapped;
    form.wrapper = wrapper;
  } else {
    form.shape = NumberShape::none;
  }
  return form;
}

NumberForm readIdForm(std::string_view field) {
  const NumberStart start = numberStart(field);
  const char* const p = field.data() + start.sign;
  const char* const end = field.data() + field.size();
  const char* digits = field.data() + start.digits;
  const char* const q = skipDigits(digits, end);
  if (q == digits) {
    return p == end ? NumberForm{} : notANumber(field);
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
  NumberForm form;
  form.shape = NumberShape::plain;
  form.number = {p, q};
  form.rest = {q, end};
  form.significantDigits = static_cast<std::size_t>(q - digits);
  form.value = *p == '-' ? -magnitude : magnitude;
  return form;
}

NumberForm readTimeForm(std::string_view field) {
  const NumberStart start = numberStart(field);
  const char* const p = field.data() + start.sign;
  const char* const end = field.data() + field.size();
  const char* const number = field.data() + start.digits;
  NumberForm form;
  const std::string_view unsignedText(number, end);
  if (startsWithIgnoringCase(unsignedText, "inf") || startsWithIgnoringCase(unsignedText, "nan")) {
    form.shape = NumberShape::special;
    return form;
  }
  if (startsWithIgnoringCase(unsignedText, "0x")) {
    form.shape = NumberShape::hexadecimal;
    return form;
  }
  const char* q = skipDigits(number, end, form.nonZero);
  form.point = q != end && *q == '.';
  if (form.point) {
    q = skipDigits(q + 1, end, form.nonZero);
  }
  if (q - number == (form.point ? 1 : 0)) {
    return p == end ? NumberForm{} : notANumber(field);
  }
  if (q != end && (*q == 'e' || *q == 'E')) {
    const char* e = q + 1;
    e += e != end && (*e == '+' || *e == '-') ? 1 : 0;
    if (e != end && isDigit(*e)) {
      form.exponent = true;
      q = skipDigits(e, end);
    }
  }
  form.shape = NumberShape::plain;
  form.number = {p, q};
  form.rest = {q, end};
  return form;
}

// Three names, such as event,id,time.
bool threeNames(std::string_view text) {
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

// A first line of the column names a spreadsheet or a csv writer puts
// first; pandas leaves the name of its index column empty.
bool isHeader(std::string_view text) {
  return threeNames(text) || (text.starts_with(',') && threeNames(text.substr(1)));
}

// The event after an index column, as pandas writes one in front of the
// fields: a name of digits alone, then an event name; none for any other name.
Event eventAfterIndex(std::string_view text, std::string_view name) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), isDigit) || name.size() == text.size()) {
    return Event::none;
  }
  const std::string_view rest = text.substr(name.size() + 1);
  return findEvent(rest.substr(0, rest.find(',')));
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

// suggestEvent for a name of at most one character more than the longest
// event name, without white space around it.
[[gnu::noinline]] Suggestion eventNear(std::string_view trimmed) {
  std::array<char, kLongestEventName + 1> folded{};
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    folded[i] = lower(trimmed[i]);
  }
  const std::string_view lowered(folded.data(), trimmed.size());
  for (std::size_t i = 0; i < kEventNames.size(); ++i) {
    const auto event = static_cast<Event>(i);
    if (trimmed == kEventNames[i]) {
      return {kEventNames[i], "white space around a name is part of it", event};
    }
    if (lowered == kEventNames[i]) {
      return {kEventNames[i], "names are case-sensitive", event};
    }
  }
  for (std::size_t i = 0; i < kEventNames.size(); ++i) {
    if (oneEditApart(lowered, kEventNames[i])) {
      return {kEventNames[i], "a one-character slip", static_cast<Event>(i)};
    }
  }
  return {};
}

// suggestEvent, inline, for the usual name too long to be near any event's.
[[gnu::always_inline]] inline Suggestion nearestEvent(std::string_view name) {
  const std::string_view trimmed = trimSpace(name);
  return trimmed.size() > kLongestEventName + 1 ? Suggestion{} : eventNear(trimmed);
}

// The shape of a line that is no event, and for a name, what it is nearest to.
[[gnu::always_inline]] inline void readName(LineFacts& facts, std::string_view::const_iterator firstNonSpace,
                                            bool separators) {
  const std::string_view name = facts.name;
  if (firstNonSpace != facts.text.end() && *firstNonSpace == '#') {
    facts.shape = LineShape::comment;
    return;
  }
  if (facts.firstLine && isHeader(facts.text)) {
    facts.shape = LineShape::header;
    return;
  }
  if (name.empty()) {
    facts.shape = LineShape::noName;
    return;
  }
  if (const Event indexed = eventAfterIndex(facts.text, name); indexed != Event::none) {
    facts.shape = LineShape::indexed;
    facts.looksLike = indexed;
    return;
  }
  facts.shape = LineShape::name;
  // The event name in front of another separator, or in quotes, or both.
  facts.head = name;
  if (separators) {
    for (const Separator& candidate : kSeparators) {
      const std::size_t at = name.find(candidate.character);
      if (at != 0 && at != std::string_view::npos &&
          findEvent(withoutQuotes(name.substr(0, at))) != Event::none &&
          !trimSpace(name.substr(at + 1)).empty()) {
        facts.head = name.substr(0, at);
        facts.separator = &candidate;
        facts.decimalComma = decimalCommaNumber(facts.text);
        break;
      }
    }
  }
  facts.unquoted = withoutQuotes(facts.head);
  // The name itself is no event, or the line would not be skipped here.
  facts.named = facts.unquoted.size() == name.size() ? Event::none : findEvent(facts.unquoted);
  if (facts.named != Event::none) {
    facts.looksLike = facts.named;
    return;
  }
  facts.suggestion = nearestEvent(name);
  facts.looksLike = facts.suggestion.event;
}

}  // namespace

Suggestion suggestEvent(std::string_view name) { return nearestEvent(name); }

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

namespace {

template <LineScan kScan>
[[gnu::always_inline]] inline LineFacts readWith(const LineText& line, Event event, bool firstLine) {
  LineFacts facts(line, event, firstLine);
  std::string_view& text = facts.text;
  std::string_view& name = facts.name;
  if (firstLine && text.starts_with(kUtf8ByteOrderMark)) {
    text.remove_prefix(kUtf8ByteOrderMark.size());
    name.remove_prefix(kUtf8ByteOrderMark.size());
    facts.markedEvent = findEvent(name);
  }
  const ByteMarks marks = markBytes<kScan>(text, name.size());
  facts.nonAscii = marks.outsideAscii != 0;
  // Carriage returns before the line's end read as white space after its
  // time; one with more text after it joins two lines into one.
  facts.innerReturn =
      marks.returns != 0 && text.find_first_not_of('\r', text.find('\r')) != std::string_view::npos;
  // A line cut after 1023 characters, whose 1024th is a carriage return
  // and 1025th its newline, lost only what tracestat drops anyway. A cut
  // line's bytes after its text up to its end are still the block's data,
  // but where the carriage return is the block's last byte the newline is
  // not read yet, and the line gets its long-line warning.
  facts.cutOnlyReturn = line.cut && line.text.data()[line.text.size()] == '\r' &&
                        line.text.data()[line.text.size() + 1] == '\n';
  if (facts.event != Event::none) {
    EventFields& fields = facts.fields.emplace(EventFields{splitTraceLine(line.text), {}, {}});
    if (line.comma1 != line.text.size()) {
      if (facts.event != Event::vsim) {
        fields.idForm = readIdForm(fields.read.idText);
      }
      if (line.comma2 != line.text.size()) {
        fields.timeForm = readTimeForm(fields.read.timeText);
      }
    }
  }
  const auto firstNonSpace = std::find_if_not(text.begin(), text.end(), isNumberSpace);
  if (facts.innerReturn) {
    facts.shape = LineShape::innerReturn;
  } else if (facts.event != Event::none) {
    facts.shape = LineShape::event;
  } else if (!line.nul && !line.cut && firstNonSpace == text.end()) {
    facts.shape = LineShape::blank;
  } else if (facts.markedEvent != Event::none) {
    // After a byte-order mark the name the user sees may be an event, which
    // the mark's finding is about.
    facts.shape = LineShape::markedEvent;
    facts.looksLike = facts.markedEvent;
  } else {
    readName(facts, firstNonSpace, marks.separators != 0);
  }
  return facts;
}

}  // namespace

namespace detail {

#if TRACESTAT_AVX2_FORMS
constinit const PlainNameConstants kPlainNameConstants = [] {
  PlainNameConstants constants{};
  constants.caseBits.fill(0x20);
  constants.smallA.fill('a');
  constants.above25.fill(102);
  constants.underscores.fill('_');
  constants.returns.fill('\r');
  return constants;
}();
#endif

LineFacts readLineFactsPortable(const LineText& line, Event event, bool firstLine) {
  return readWith<LineScan::portable>(line, event, firstLine);
}

#if TRACESTAT_AVX2_FORMS
LineFacts readLineFactsAvx2(const LineText& line, Event event, bool firstLine) {
  return readWith<LineScan::avx2>(line, event, firstLine);
}
#endif

}  // namespace detail

}  // namespace tracestat
