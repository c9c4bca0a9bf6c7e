#pragma once

// The loop of readLines, written once for every scan: the read block, the
// line rules, and the sink's two roads. It takes the masks of each window
// from the scan (LineWindow) and hands the lines out.

#include <algorithm>
#include <bit>
#include <cerrno>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/line_scan.h"
#include "core/line_text.h"

namespace tracestat {

enum class ReadStatus { endOfInput, readError };

namespace detail {

constexpr std::size_t kReadBlockSize = 256 * 1024;

// The read block of this thread, with kLinePadding bytes before it and
// kLinePadding after its data, made once a thread (see read_loop.cpp), so that
// nothing is allocated on the way; null, with nothing made, when there is no
// memory for it. One reading at a time in each thread.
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

// The masks of the window at p from those of its halves, for a first half
// without a line end. Its second half's commas count only where the first
// has fewer than two: a usual line has both of its own in the first half.
inline WindowMasks joinHalves(const WindowMasks& low, const WindowMasks& high) {
  const bool twoCommas = (low.commas & (low.commas - 1)) != 0;
  return {high.ends << kHalfWindow, twoCommas ? low.commas : low.commas | high.commas << kHalfWindow};
}

// The first match of c in the text of the given length, or length.
inline std::size_t findIn(const char* text, std::size_t length, char c) {
  const auto* found = static_cast<const char*>(std::memchr(text, c, length));
  return found == nullptr ? length : static_cast<std::size_t>(found - text);
}

struct Commas {
  std::size_t first;
  std::size_t second;
};

// Where the first and second commas of a text of size < kLineWindow lie, from
// the window's comma mask.
template <typename Window>
[[gnu::always_inline]] inline Commas windowCommas(std::uint64_t commas, std::size_t size) {
  // A comma beyond the text, or none (a count of 64), lies at or after size.
  return {std::min(Window::lowestBit(commas), size),
          std::min(Window::lowestBit(commas & (commas - 1)), size)};
}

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

// The reader of readLines, and the one maker of line texts: every text it
// makes lies in the read block, with the block's padding on either side.
// Window is a scan's LineWindow; everything here is inlined into the
// functions that LineWindow builds for its scan.
class ReadLoop {
 public:
  // The lines at p that end in a newline inside one window, handed to the
  // sink's fast road until it declines one or a line is no such line (longer,
  // ended by a NUL, or unfinished at the block's end, where the NUL after the
  // data comes first); returns that line's start. Nothing is cut from such a
  // line but a carriage return, and nothing in the loop calls out.
  template <typename Window, typename Sink>
  [[gnu::always_inline]] static const char* windowLines(const char* p, Sink& sink) {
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
      // Before a line lies the newline of the one before it, or the zero
      // padding before the block: an empty line finds no carriage return.
      // A branch, not arithmetic: a trace has carriage returns on every line
      // or on none, and the usual line then pays one test.
      bool carriageReturn = false;
      std::size_t size = length;
      if (p[static_cast<std::ptrdiff_t>(length) - 1] == '\r') [[unlikely]] {
        carriageReturn = true;
        --size;
      }
      // A line with a comma and one without take roads of their own, so that
      // the usual line's tests of a missing comma fold away.
      const std::size_t first = Window::lowestBit(masks.commas);
      const Commas commas =
          first < size ? Commas{first, std::min(Window::lowestBit(masks.commas & (masks.commas - 1)), size)}
                       : Commas{size, size};
      const LineText line{{p, size}, commas.first, commas.second, false, false, carriageReturn};
      if (!handOutFast<Window::kScan>(sink, line)) {
        return p;
      }
      p += length + 1;
    }
  }

  // The whole loop of readLines for one scan; the runs of lines that
  // windowLines takes go through Window::readRun.
  template <typename Window, typename Sink>
  [[gnu::always_inline]] static ReadStatus all(int fd, Sink& sink) {
    // Lines are handed out where they lie in the block; only an unfinished line
    // at the block's end, of at most kMaxLineLength characters, moves to the
    // front. A NUL after the data stops every search there.
    char* const block = readBlock();
    if (block == nullptr) {
      errno = ENOMEM;
      return ReadStatus::readError;
    }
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
          p = Window::readRun(p, sink);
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
        const LineText line = cutLine(p, length, stop != end && *stop == '\0', masks, masks.ends != 0);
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

 private:
  // The line at p whose first newline or NUL lies at p + length; nul tells
  // which. masks are those of the kLineWindow bytes at p; their commas are
  // taken when the window held the line end (looked), else the text is
  // searched.
  static LineText cutLine(const char* p, std::size_t length, bool nul, const WindowMasks& masks,
                          bool looked) {
    const bool cut = length > kMaxLineLength;
    std::size_t size = cut ? kMaxLineLength : length;
    const bool carriageReturn = size != 0 && p[size - 1] == '\r';
    size -= carriageReturn ? 1 : 0;
    Commas commas;
    if (looked) {
      commas = windowCommas<CountingZeros>(masks.commas, size);
    } else {
      commas.first = findIn(p, size, ',');
      commas.second = commas.first == size
                          ? size
                          : commas.first + 1 + findIn(p + commas.first + 1, size - commas.first - 1, ',');
    }
    return LineText{{p, size}, commas.first, commas.second, cut, nul && !cut, carriageReturn};
  }

  // The general road's lowest bit, the same for every scan.
  struct CountingZeros {
    static std::size_t lowestBit(std::uint64_t mask) {
      return static_cast<std::size_t>(std::countr_zero(mask));
    }
  };
};

}  // namespace detail
}  // namespace tracestat
