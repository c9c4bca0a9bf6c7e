#pragma once

// readLines: the lines of a file descriptor, cut by the line rules, handed
// to a sink. The sink contract is stated here.

#include "core/line_scan.h"
#include "core/line_text.h"
#include "core/line_window.h"
#include "core/read_loop.h"

namespace tracestat {

// Reads fd with read(2) to the end of input and hands the text of every
// line, in order, to the sink: sink(line) with a const LineText&, or, for a sink
// that takes it, sink(line, std::integral_constant<LineScan, scan>{}) with
// the scan in use. A line's text ends at its newline, at a NUL or after
// kLineBufferSize - 1 characters, the rest of such a line is skipped, and
// one trailing carriage return is taken off. A last line without a newline
// is a line too. Returns readError, with errno set, when a read failed,
// after handing out the whole lines read before it. The first thread to
// read uses static storage; any other allocates its read block on its first
// reading, and a reading without memory for it reads nothing and returns
// readError with errno ENOMEM. Nothing else is allocated.
//
// A sink may also have a fast road, bool fast(const LineText&) (or with the
// scan as above), for lines of fewer than kLineWindow characters that end in
// a newline. It either takes the line exactly as sink(line) would and
// returns true, or changes nothing and returns false, and the line then goes
// to sink(line). A fast road that declines whatever is unusual (a full list,
// a conversion it cannot settle) keeps the common line free of calls.
template <typename Sink>
ReadStatus readLines(int fd, Sink&& sink, LineScan scan = bestLineScan()) {
  if (scan == LineScan::avx2) {
    return detail::LineWindow<LineScan::avx2>::readAll(fd, sink);
  }
  return detail::LineWindow<LineScan::portable>::readAll(fd, sink);
}

}  // namespace tracestat
