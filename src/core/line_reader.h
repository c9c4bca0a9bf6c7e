#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tracestat {

// A line's text is at most kLineBufferSize - 1 characters; the rest of a
// longer line is skipped.
inline constexpr std::size_t kLineBufferSize = 1024;

// Every text readLines hands out has this many readable bytes before and
// after it, so that a reader of its fields may load whole words across its
// ends and mask off what lies outside.
inline constexpr std::size_t kLinePadding = 64;

// How many bytes at a line's start the scan looks at in one go.
inline constexpr std::size_t kLineWindow = 64;

// The text of one line, cut by the line rules, what the cutting took off,
// and where the fields are.
struct LineText {
  std::string_view text;        // no newline; ends at a NUL or after 1023 characters; no trailing CR
  std::size_t comma1 = 0;       // position of the first comma in text, or text.size()
  std::size_t comma2 = 0;       // position of the second comma in text, or text.size()
  bool cut = false;             // the line ran on beyond 1023 characters before any NUL
  bool nul = false;             // a NUL ended the text
  bool carriageReturn = false;  // one carriage return was taken off the end of the text

  // The characters before the first comma: the event name.
  std::string_view name() const { return text.substr(0, comma1); }
};

enum class ReadStatus { endOfInput, readError };

// How readLines finds line ends and commas: with AVX2 where the
// processor has it, or with portable code. Both hand out the same lines.
enum class LineScan { portable, avx2 };

// The fastest scan this processor runs.
LineScan bestLineScan() noexcept;

namespace detail {

constexpr std::size_t kMaxLineLength = kLineBufferSize - 1;
constexpr std::size_t kReadBlockSize = 256 * 1024;

// The read block: fixed storage, so that no allocation can fail on the way,
// with kLinePadding bytes before it and kLinePadding after its data. One
// reading at a time in each thread.
char* readBlock() noexcept;

// read(2) of at most room bytes from fd into at, again when a signal
// interrupted it: the count, 0 at the end of input, or -1 with errno set.
long readInput(int fd, char* at, std::size_t room) noexcept;

// Bit i tells whether byte i of the kLineWindow at p is a line end (a newline
// or a NUL), a comma.
struct WindowMasks {
  std::uint64_t ends;
  std::uint64_t commas;
};

// The window's first half, which holds the usual line whole.
inline constexpr std::size_t kHalfWindow = kLineWindow / 2;

// The masks of the window at p from those of its halves.
inline WindowMasks joinHalves(const WindowMasks& low, const WindowMasks& high) {
  return {low.ends | high.ends << kHalfWindow, low.commas | high.commas << kHalfWindow};
}

struct PortableWindow {
  static constexpr LineScan kScan = LineScan::portable;

  // The masks of the first count bytes at p.
  static WindowMasks scanBytes(const char* p, std::size_t count) noexcept {
    WindowMasks masks{0, 0};
    for (std::size_t i = 0; i < count; ++i) {
      masks.ends |= std::uint64_t{p[i] == '\n' || p[i] == '\0'} << i;
      masks.commas |= std::uint64_t{p[i] == ','} << i;
    }
    return masks;
  }

  // Bit i tells whether byte i of the count < kLineWindow at p is a decimal
  // digit.
  static std::uint64_t digits(const char* p, std::size_t count) noexcept {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < count; ++i) {
      mask |= std::uint64_t{p[i] >= '0' && p[i] <= '9'} << i;
    }
    return mask;
  }

  // The place of the lowest set bit; 64 for none.
  static std::size_t lowestBit(std::uint64_t mask) noexcept {
    return static_cast<std::size_t>(std::countr_zero(mask));
  }

  static WindowMasks scan(const char* p) noexcept { return scanBytes(p, kLineWindow); }
  static WindowMasks scanHalf(const char* p) noexcept { return scanBytes(p, kHalfWindow); }
};

#if defined(__x86_64__)
// The attribute of every function built for the AVX2 scan alone (x86-64-v3
// has all three extensions).
#define TRACESTAT_AVX2 gnu::target("avx2,bmi,bmi2")

// The byte constants of the AVX2 readings, each repeated over 32 bytes.
// Defined out of line, so that they stay in memory, where the instructions
// take them as operands: the reading loop has no register to keep them in,
// and built in place each costs three instructions a line.
struct alignas(32) ByteConstants {
  std::array<char, 32> points;           // '.'
  std::array<char, 32> zeros;            // '0'
  std::array<char, 32> above9;           // 118, which takes a byte above 9 to the top bit
  std::array<char, 32> tens;             // 16-bit 10, 1: digit pairs
  std::array<char, 32> hundreds;         // 32-bit 100, 1: quadruples
  std::array<char, 32> tenThousands;     // 32-bit 10000, 1: eights
  std::array<char, 32> hundredMillions;  // 64-bit 100000000: sixteens
};
extern const ByteConstants kByteConstants;

[[TRACESTAT_AVX2, gnu::always_inline]] inline __m256i repeated(const std::array<char, 32>& bytes) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

struct Avx2Window {
  static constexpr LineScan kScan = LineScan::avx2;

  [[TRACESTAT_AVX2, gnu::always_inline]] static inline std::uint64_t bits(__m256i low,
                                                                          __m256i high) noexcept {
    const auto lowBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(low));
    const auto highBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(high));
    return lowBits | (std::uint64_t{highBits} << 32);
  }

  [[TRACESTAT_AVX2, gnu::always_inline]] static inline std::uint64_t matches(__m256i low, __m256i high,
                                                                             char c) noexcept {
    const __m256i wanted = _mm256_set1_epi8(c);
    return bits(_mm256_cmpeq_epi8(low, wanted), _mm256_cmpeq_epi8(high, wanted));
  }

  // A byte is no digit when, less '0' and with 118 added, saturating, it
  // reaches the top bit: when less '0' it is above 9 as an unsigned byte.
  [[TRACESTAT_AVX2, gnu::always_inline]] static inline __m256i noDigit(__m256i bytes) noexcept {
    return _mm256_adds_epu8(_mm256_sub_epi8(bytes, repeated(kByteConstants.zeros)),
                            repeated(kByteConstants.above9));
  }

  // A byte is a newline or a NUL when it equals the entry its low four bits
  // pick from a table that holds those two at their own places and, at every
  // other place, a byte with other low bits. A byte with the high bit set
  // picks 0 and so never matches. One look-up instead of two comparisons.
  [[TRACESTAT_AVX2, gnu::always_inline]] static inline __m256i isLineEnd(__m256i bytes) noexcept {
    const __m256i ends = _mm256_setr_epi8('\0', 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, 0, 0, 0,  //
                                          '\0', 0, 0, 0, 0, 0, 0, 0, 0, 0, '\n', 0, 0, 0, 0, 0);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, bytes), bytes);
  }

  // The same with tzcnt, which gives 64 for none without a test.
  [[TRACESTAT_AVX2]] static inline std::size_t lowestBit(std::uint64_t mask) noexcept {
    return _tzcnt_u64(mask);
  }

  [[TRACESTAT_AVX2]] static inline WindowMasks scan(const char* p) noexcept {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return {bits(isLineEnd(low), isLineEnd(high)), matches(low, high, ',')};
  }

  // The same as PortableWindow::digits, for the whole window, with bits
  // beyond count that tell nothing.
  [[TRACESTAT_AVX2]] static inline std::uint64_t digits(const char* p, std::size_t) noexcept {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    return ~bits(noDigit(low), noDigit(high));
  }

  [[TRACESTAT_AVX2, gnu::always_inline]] static inline std::uint64_t halfBits(__m256i half) noexcept {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(half));
  }

  [[TRACESTAT_AVX2]] static inline WindowMasks scanHalf(const char* p) noexcept {
    const __m256i half = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return {halfBits(isLineEnd(half)), halfBits(_mm256_cmpeq_epi8(half, _mm256_set1_epi8(',')))};
  }
};
#endif

// Bit i tells whether byte i of the size < kLineWindow at p is a decimal
// digit; bits at and beyond size tell nothing. The scan leaves digits to the
// readers that need them, which the usual line does not.
template <LineScan kScan>
[[gnu::always_inline]] inline std::uint64_t digitMask(const char* p, std::size_t size) {
#if defined(__x86_64__)
  if constexpr (kScan == LineScan::avx2) {
    return Avx2Window::digits(p, size);
  }
#endif
  return PortableWindow::digits(p, size);
}

// The first match of c in the text of the given length, or length.
inline std::size_t findIn(const char* text, std::size_t length, char c) {
  const auto* found = static_cast<const char*>(std::memchr(text, c, length));
  return found == nullptr ? length : static_cast<std::size_t>(found - text);
}

// Where the first and second commas of a text of size < kLineWindow lie, from
// the window's comma mask.
template <typename Window = PortableWindow>
[[gnu::always_inline]] inline void windowCommas(LineText& line, std::uint64_t commas, std::size_t size) {
  // A comma beyond the text, or none (a count of 64), lies at or after size.
  line.comma1 = std::min(Window::lowestBit(commas), size);
  line.comma2 = std::min(Window::lowestBit(commas & (commas - 1)), size);
}

// The line at p whose first newline or NUL lies at p + length; nul tells
// which. masks are those of the kLineWindow bytes at p; their commas are taken
// when the window held the line end (looked), else the text is searched.
inline LineText lineText(const char* p, std::size_t length, bool nul, const WindowMasks& masks, bool looked) {
  LineText line;
  line.cut = length > kMaxLineLength;
  line.nul = nul && !line.cut;
  std::size_t size = line.cut ? kMaxLineLength : length;
  line.carriageReturn = size != 0 && p[size - 1] == '\r';
  size -= line.carriageReturn ? 1 : 0;
  line.text = {p, size};
  if (looked) {
    windowCommas(line, masks.commas, size);
  } else {
    line.comma1 = findIn(p, size, ',');
    line.comma2 = line.comma1 == size
                      ? size
                      : line.comma1 + 1 + findIn(p + line.comma1 + 1, size - line.comma1 - 1, ',');
  }
  return line;
}

template <LineScan kScan>
using ScanConstant = std::integral_constant<LineScan, kScan>;

// Hands the line to the sink, with the scan in use where the sink takes it,
// so that it may build its own word work on the same instructions.
template <LineScan kScan, typename Sink>
[[gnu::always_inline]] inline void handOut(Sink& sink, const LineText& line) {
  if constexpr (std::is_invocable_v<Sink&, const LineText&, ScanConstant<kScan>>) {
    sink(line, ScanConstant<kScan>{});
  } else {
    sink(line);
  }
}

template <typename Sink, LineScan kScan>
concept FastSink = requires(Sink& sink, const LineText& line) {
  { sink.fast(line) } -> std::same_as<bool>;
}
|| requires(Sink& sink, const LineText& line) {
  { sink.fast(line, ScanConstant<kScan>{}) } -> std::same_as<bool>;
};

template <LineScan kScan, typename Sink>
[[gnu::always_inline]] inline bool handOutFast(Sink& sink, const LineText& line) {
  if constexpr (requires { sink.fast(line, ScanConstant<kScan>{}); }) {
    return sink.fast(line, ScanConstant<kScan>{});
  } else {
    return sink.fast(line);
  }
}

// The lines at p that end in a newline inside one window, handed to the
// sink's fast road until it declines one or a line is no such line (longer,
// ended by a NUL, or unfinished at the block's end, where the NUL after the
// data comes first); returns that line's start. Nothing is cut from such a
// line but a carriage return, and nothing in the loop calls out.
template <typename Window, typename Sink>
[[gnu::always_inline]] inline const char* readWindowLinesWith(const char* p, Sink& sink) {
  for (;;) {
    WindowMasks masks = Window::scanHalf(p);
    if (masks.ends == 0) {
      masks = joinHalves(masks, Window::scanHalf(p + kHalfWindow));
    }
    const auto length = static_cast<std::size_t>(std::countr_zero(masks.ends));
    // No end in the window gives kLineWindow, where p's padding or data lies.
    if (length == kLineWindow || p[length] != '\n') {
      return p;
    }
    LineText line;
    // Before a line lies the newline of the one before it, or the zero
    // padding before the block: an empty line finds no carriage return.
    line.carriageReturn = p[static_cast<std::ptrdiff_t>(length) - 1] == '\r';
    const std::size_t size = length - (line.carriageReturn ? 1 : 0);
    line.text = {p, size};
    windowCommas<Window>(line, masks.commas, size);
    if (!handOutFast<Window::kScan>(sink, line)) {
      return p;
    }
    p += length + 1;
  }
}

// readWindowLinesWith in a function of its own for each scan, called once
// for a run of usual lines: apart from the general road's code, its values
// stay in registers and the line it hands out is never stored.
template <typename Sink>
[[gnu::noinline]] const char* readWindowLinesPortable(const char* p, Sink& sink) {
  return readWindowLinesWith<PortableWindow>(p, sink);
}

#if defined(__x86_64__)
template <typename Sink>
[[TRACESTAT_AVX2, gnu::noinline]] const char* readWindowLinesAvx2(const char* p, Sink& sink) {
  return readWindowLinesWith<Avx2Window>(p, sink);
}
#endif

template <typename Window, typename Sink>
[[gnu::always_inline]] inline const char* readWindowLines(const char* p, Sink& sink) {
#if defined(__x86_64__)
  if constexpr (Window::kScan == LineScan::avx2) {
    return readWindowLinesAvx2(p, sink);
  }
#endif
  return readWindowLinesPortable(p, sink);
}

// The loop of readLines for one way of scanning. Inlined into each caller,
// so that the AVX2 scan is compiled into a function built for AVX2 alone.
template <typename Window, typename Sink>
[[gnu::always_inline]] inline ReadStatus readLinesWith(int fd, Sink& sink) {
  // Lines are handed out where they lie in the block; only an unfinished line
  // at the block's end, of at most kMaxLineLength characters, moves to the
  // front. A NUL after the data stops every search there.
  char* const block = readBlock();
  std::size_t kept = 0;
  bool skipping = false;  // inside the part of a line beyond its text
  for (bool last = false; !last;) {
    const long got = readInput(fd, block + kept, kReadBlockSize - kept);
    if (got < 0) {
      return ReadStatus::readError;
    }
    last = got == 0;
    char* const end = block + kept + got;
    *end = '\0';
    const char* p = block;
    if (skipping) {
      const std::size_t newline = findIn(p, static_cast<std::size_t>(end - p), '\n');
      skipping = p + newline == end;
      p += skipping ? newline : newline + 1;
    }
    while (p < end) {
      if constexpr (FastSink<Sink, Window::kScan>) {
        p = readWindowLines<Window>(p, sink);
        if (p >= end) {
          break;
        }
      }
      const WindowMasks masks = Window::scan(p);
      const char* stop;
      if (masks.ends != 0) {
        stop = p + std::countr_zero(masks.ends);
      } else {
        stop = p + kLineWindow + std::strlen(p + kLineWindow);
        const char* const newline =
            static_cast<const char*>(std::memchr(p + kLineWindow, '\n', stop - p - kLineWindow));
        stop = newline == nullptr ? stop : newline;
      }
      const auto length = static_cast<std::size_t>(stop - p);
      // Up to its 1024th character a line may still turn out whole.
      if (stop == end && !last && length <= kMaxLineLength) {
        break;
      }
      const LineText line = lineText(p, length, stop != end && *stop == '\0', masks, masks.ends != 0);
      handOut<Window::kScan>(sink, line);
      if (!line.cut && !line.nul) {
        p = stop + 1;
        continue;
      }
      const std::size_t newline = findIn(stop, static_cast<std::size_t>(end - stop), '\n');
      skipping = stop + newline == end;
      p = skipping ? end : stop + newline + 1;
    }
    kept = p < end ? static_cast<std::size_t>(end - p) : 0;
    std::memmove(block, p, kept);
  }
  return ReadStatus::endOfInput;
}

#if defined(__x86_64__)
template <typename Sink>
[[TRACESTAT_AVX2]] ReadStatus readLinesAvx2(int fd, Sink& sink) {
  return readLinesWith<Avx2Window>(fd, sink);
}
#endif

}  // namespace detail

// Reads fd with read(2) to the end of input and hands the text of every
// line, in order, to the sink: sink(line) with a const LineText&, or, for a sink
// that takes it, sink(line, std::integral_constant<LineScan, scan>{}) with
// the scan in use. A line's text ends at its newline, at a NUL or after
// kLineBufferSize - 1 characters, the rest of such a line is skipped, and
// one trailing carriage return is taken off. A last line without a newline
// is a line too. Returns readError, with errno set, when a read failed,
// after handing out the whole lines read before it. Allocates nothing.
//
// A sink may also have a fast road, bool fast(const LineText&) (or with the
// scan as above), for lines of fewer than kLineWindow characters that end in
// a newline. It either takes the line exactly as sink(line) would and
// returns true, or changes nothing and returns false, and the line then goes
// to sink(line). A fast road that declines whatever is unusual (a full list,
// a conversion it cannot settle) keeps the common line free of calls.
template <typename Sink>
ReadStatus readLines(int fd, Sink&& sink, LineScan scan = bestLineScan()) {
#if defined(__x86_64__)
  if (scan == LineScan::avx2) {
    return detail::readLinesAvx2(fd, sink);
  }
#endif
  return detail::readLinesWith<detail::PortableWindow>(fd, sink);
}

}  // namespace tracestat
