#pragma once

// The fields of a trace line: the general split, which defines them, and the
// one-pass reading of the usual line, which must give the same.

#include <string_view>

#include "core/entity_id.h"
#include "core/line_scan.h"
#include "core/line_text.h"

namespace tracestat {

// One trace line cut into its fields. The views point into the line's text.
struct TraceLine {
  std::string_view name;
  std::string_view idText;
  std::string_view timeText;
  EntityId id = 0;
  double time = 0.0;
};

// Cuts the text of one line (as readLines cuts it) into name, identifier text
// and time text, and converts the last two with parseId and parseTime.
// Without a comma every field is the whole text; with one, the time text is.
TraceLine splitTraceLine(std::string_view text) noexcept;

// Reads a line of the usual shape in one pass: a name, a comma, 1 to 9 plain
// digits, a comma and a plain unsigned decimal (digits, an optional point and
// fraction, an optional exponent; at most 19 digits) that ends the text.
// Gives the same TraceLine as splitTraceLine; returns false, for
// splitTraceLine to take over, on any other shape. It reads words across the
// text's ends, in the padding every LineText has.
// kScan says which instructions the reading may use, as in readLines.
template <LineScan kScan = LineScan::portable>
bool readUsualLine(const LineText& text, TraceLine& line) noexcept;

// The fields of a line that readLines handed out: by readUsualLine where the
// line has the usual shape, by splitTraceLine otherwise.
template <LineScan kScan = LineScan::portable>
TraceLine readTraceLine(const LineText& text) noexcept;

}  // namespace tracestat

// The one-pass reading is inlined into the reading loop, where it is built
// for the processor the loop is built for.
#include "core/usual_line.h"
