/*
 * Cuts a line at its first two commas, over defaults that already cover lines with fewer, then
 * parses the last two fields.
 */
#include "core/trace_line.h"

#include "core/numbers.h"

namespace tracestat {

TraceLine splitTraceLine(std::string_view text) noexcept {
  TraceLine line;
  line.name = text;
  line.idText = text;
  line.timeText = text;
  if (const std::size_t c1 = text.find(','); c1 != std::string_view::npos) {
    line.name = text.substr(0, c1);
    const std::size_t c2 = text.find(',', c1 + 1);
    if (c2 == std::string_view::npos) {
      line.idText = text.substr(c1 + 1);
    } else {
      line.idText = text.substr(c1 + 1, c2 - c1 - 1);
      // Later commas stay in the time text: "a,7,1,2" gives "1,2".
      line.timeText = text.substr(c2 + 1);
    }
  }
  line.id = parseId(line.idText);
  line.time = parseTime(line.timeText);
  return line;
}

}  // namespace tracestat
