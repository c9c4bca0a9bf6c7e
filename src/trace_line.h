#pragma once

#include <string_view>

#include "entity_list.h"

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
// digits, a comma and a plain unsigned decimal that ends the text. Gives the
// same TraceLine as splitTraceLine; returns false, for splitTraceLine to
// take over, on any other shape.
bool readUsualLine(std::string_view text, TraceLine& line) noexcept;

}  // namespace tracestat
