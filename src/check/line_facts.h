// The reading of a line that is not of the usual shape, done once for every
// check that looks at it: its text as it looks, its event or the event its
// name is nearest to, its fields and the forms of their numbers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/digits.h"
#include "core/event_names.h"
#include "core/line_reader.h"
#include "core/simd/avx2.h"
#include "core/trace_line.h"

namespace tracestat {

inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The event name a misspelt name most likely meant, and why it is taken for
// it; an empty name and none when no event name is near.
struct Suggestion {
  std::string_view name;
  std::string_view why;
  Event event = Event::none;
};
Suggestion suggestEvent(std::string_view name);

// The longest event name's size: a name two characters longer, without
// white space around it, is near none.
inline constexpr std::size_t kLongestEventName = [] {
  std::size_t longest = 0;
  for (const std::string_view name : kEventNames) {
    longest = name.size() > longest ? name.size() : longest;
  }
  return longest;
}();

// One substitution, insertion, deletion or swap of neighbours turns a into b.
bool oneEditApart(std::string_view a, std::string_view b);

// A separator other than the comma that a spreadsheet or a csv writer puts
// between fields.
struct Separator {
  char character;
  std::string_view name;
  std::string_view tr;  // the argument of tr that makes it a comma
};

// How a field's number is written, as atoi or atof reads it.
enum class NumberShape : std::uint8_t {
  plain,        // digits; for a time also a point, a fraction and an exponent
  missing,      // nothing but white space
  special,      // a time of inf or nan
  hexadecimal,  // a time of 0x..., which reads as its 0
  quoted,       // a number in quotes, which reads as 0
  wrapped,      // a number wrapped in a program's notation, which reads as 0
  none,         // anything else that does not start with a number
};

struct NumberForm {
  NumberShape shape = NumberShape::missing;
  std::string_view number;   // plain: from its sign to the end of its digits (and exponent)
  std::string_view rest;     // plain: the text after the number
  std::string_view wrapper;  // wrapped: the wrapping, such as np.float64
  // Plain identifiers: the significant digits, and the value, with its
  // sign, of at most the first eleven, which already lie beyond the 32-bit
  // range.
  std::size_t significantDigits = 0;
  std::int64_t value = 0;
  // Plain times.
  bool point = false;
  bool exponent = false;
  bool nonZero = false;  // a digit before the exponent is not 0
};

// What a line is, as far as the checks look at its name.
enum class LineShape : std::uint8_t {
  event,        // tracestat reads an event from it
  innerReturn,  // a carriage return with more text after it joins it to the next
  blank,        // nothing but white space
  markedEvent,  // an event name after the byte-order mark that starts the file
  comment,      // starts with #
  header,       // the first line, of three column names, after an empty one for an index column
  indexed,      // an integer, then an event's fields: an index column in front of them
  noName,       // nothing before the first comma
  name,         // any other name
};

// An event's fields as tracestat reads them, and how their numbers are
// written.
struct EventFields {
  TraceLine read;
  NumberForm idForm;  // stays missing for the end of the run, which has no entity
  NumberForm timeForm;
};

// One line, read once.
struct LineFacts {
  // A line's facts before it is read: its text and name as readLines cut
  // them, and its event.
  LineFacts(const LineText& line, Event event, bool firstLine) noexcept
      : line(line), text(line.text), name(line.name()), event(event), firstLine(firstLine) {}

  const LineText& line;             // as readLines handed it out
  std::string_view text;            // the text as it looks: without a byte-order mark on the first line
  std::string_view name;            // the name in that text
  Event event = Event::none;        // the event tracestat reads from it; none when it skips the line
  Event markedEvent = Event::none;  // the event the name after a byte-order mark names; none without a mark
  bool firstLine;
  bool cutOnlyReturn = false;  // the cut took off nothing but a carriage return before the newline
  bool innerReturn = false;    // a carriage return with more text after it
  bool nonAscii = false;       // a byte of text lies outside ASCII
  LineShape shape = LineShape::name;
  std::optional<EventFields> fields;  // for an event only: tracestat reads no other line's numbers

  // A skipped line of a name: the part before another separator that
  // stands after an event name (head, the whole name when there is none),
  // that part without quotes and the event it names, the first number with
  // a decimal comma in a line so separated, and, when unquoted is no event,
  // the nearest event name.
  const Separator* separator = nullptr;
  std::string_view head;
  std::string_view unquoted;
  Event named = Event::none;
  std::string_view decimalComma;
  Suggestion suggestion;
  // The event a skipped line looks like: misspelt, quoted, otherwise
  // separated, after the mark or after an index; none for every other line.
  Event looksLike = Event::none;
};

// Reads line, whose event findEvent gave, the first of its file when
// firstLine is set. The line is one that readLines handed out, with the scan
// kScan: its bytes are read many at a time, across the text's end, with the
// instructions the scan may use.
template <LineScan kScan>
LineFacts readLineFacts(const LineText& line, Event event, bool firstLine);

// A function for each scan, so that the AVX2 one is built for AVX2 alone.
namespace detail {
LineFacts readLineFactsPortable(const LineText& line, Event event, bool firstLine);
#if TRACESTAT_AVX2_FORMS
LineFacts readLineFactsAvx2(const LineText& line, Event event, bool firstLine);
#endif
}  // namespace detail

template <LineScan kScan>
LineFacts readLineFacts(const LineText& line, Event event, bool firstLine) {
#if TRACESTAT_AVX2_FORMS
  if constexpr (kScan == LineScan::avx2) {
    return detail::readLineFactsAvx2(line, event, firstLine);
  }
#endif
  return detail::readLineFactsPortable(line, event, firstLine);
}

// Whether line, were it no event and not its file's first, would read as a
// plain name and nothing else: every byte ASCII and no carriage return, and
// a name of letters, digits and underscores, not digits alone. Such a line's
// facts are its name's and the event nearest to it (suggestEvent), and it
// takes no reading of its facts. The line is one that readLines' fast road
// handed out, shorter than its window, with the scan kScan.
template <LineScan kScan>
inline bool isPlainName(const LineText& line) {
  const std::string_view name = line.name();
  bool digitsAlone = true;
  for (const char c : name) {
    const bool digit = c >= '0' && c <= '9';
    if (!digit && c != '_' && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
    digitsAlone = digitsAlone && digit;
  }
  for (const char c : line.text.substr(name.size())) {
    if (c == '\r' || static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return !name.empty() && !digitsAlone;
}

#if TRACESTAT_AVX2_FORMS
TRACESTAT_AVX2_BEGIN
namespace detail {

// The bytes plainBytes compares with, each repeated over 32 bytes, kept in
// memory for the reason ByteConstants gives.
struct alignas(32) PlainNameConstants {
  std::array<char, 32> caseBits;     // 0x20, which makes a capital letter small
  std::array<char, 32> smallA;       // 'a'
  std::array<char, 32> above25;      // 102, which takes a byte above 25 to the top bit
  std::array<char, 32> underscores;  // '_'
  std::array<char, 32> returns;      // '\r'
};
extern const PlainNameConstants kPlainNameConstants;

// The bits of the 32 bytes at p that are no name's, neither letters, digits
// nor underscores; and that are no digits; and the bytes outside ASCII or
// carriage returns.
struct PlainBytes {
  std::uint32_t unnamed;
  std::uint32_t nonDigits;
  std::uint32_t unusual;
};

inline PlainBytes plainBytes(const char* p) {
  const PlainNameConstants& c = kPlainNameConstants;
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i nonDigits = noDigit(bytes);
  // A letter of either case, and no other byte, is a small letter with bit 5 set.
  const __m256i nonLetters = _mm256_adds_epu8(
      _mm256_sub_epi8(_mm256_or_si256(bytes, repeated(c.caseBits)), repeated(c.smallA)), repeated(c.above25));
  const __m256i unnamed = _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, repeated(c.underscores)),
                                              _mm256_and_si256(nonDigits, nonLetters));
  const __m256i unusual = _mm256_or_si256(bytes, _mm256_cmpeq_epi8(bytes, repeated(c.returns)));
  return {static_cast<std::uint32_t>(_mm256_movemask_epi8(unnamed)),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(nonDigits)),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(unusual))};
}

}  // namespace detail

// The same 32 bytes at a time: a line of the fast road has at most 63.
// Not always inline, which the portable code that calls it could not take;
// it is inlined where the reading loop built for AVX2 inlines that code.
template <>
inline bool isPlainName<LineScan::avx2>(const LineText& line) {
  const std::size_t size = line.text.size();
  const detail::PlainBytes low = detail::plainBytes(line.text.data());
  std::uint64_t unnamed = low.unnamed;
  std::uint64_t nonDigits = low.nonDigits;
  std::uint64_t unusual = low.unusual;
  if (size > 32) {
    const detail::PlainBytes high = detail::plainBytes(line.text.data() + 32);
    unnamed |= std::uint64_t{high.unnamed} << 32;
    nonDigits |= std::uint64_t{high.nonDigits} << 32;
    unusual |= std::uint64_t{high.unusual} << 32;
  }
  const std::uint64_t inName = _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(line.comma1));
  return _bzhi_u64(unusual, static_cast<unsigned>(size)) == 0 && (inName & unnamed) == 0 &&
         (inName & nonDigits) != 0;
}

TRACESTAT_AVX2_END
#endif

}  // namespace tracestat
