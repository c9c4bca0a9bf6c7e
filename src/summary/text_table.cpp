// Aligns the text summary's columns: a column's width is its widest cell's.

#include "summary/text_table.h"

#include <algorithm>

namespace tracestat {

void TextTable::write(std::ostream& out) const {
  std::vector<std::size_t> widths;
  for (const Row& row : rows_) {
    // A plain row is not measured, so a long heading cannot widen the first column.
    if (row.plain) {
      continue;
    }
    // Rows may differ in length: widths only grows, each new column starting at 0.
    widths.resize(std::max(widths.size(), row.cells.size()));
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      widths[i] = std::max(widths[i], row.cells[i].size());
    }
  }
  for (const Row& row : rows_) {
    if (row.plain) {
      out << row.cells.front() << '\n';
      continue;
    }
    std::string line;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      const std::string& cell = row.cells[i];
      // Cannot wrap below 0, since the first pass measured this cell too: beside "abc", "a" gets 3
      // - 1 = 2.
      const std::size_t padding = widths[i] - cell.size();
      line.append(i == 0 ? 0 : 2, ' ');
      if (i < leftColumns_) {
        line += cell;
        line.append(padding, ' ');
      } else {
        line.append(padding, ' ');
        line += cell;
      }
    }
    // Left-aligned padding or empty last cells leave blanks here; a row of empty cells becomes an
    // empty line.
    while (line.ends_with(' ')) {
      line.pop_back();
    }
    out << line << '\n';
  }
}

}  // namespace tracestat
