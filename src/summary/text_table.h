#pragma once

// Columns aligned for a person to read, as the text summary lays them out.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace tracestat {

// Rows under one header, the first columns (names) left-aligned and every
// other (numbers) right-aligned, two blanks apart; a plain row (a heading,
// an empty line) stands outside the columns.
class TextTable {
 public:
  explicit TextTable(std::size_t leftColumns) : leftColumns_(leftColumns) {}
  void addRow(std::vector<std::string> cells) { rows_.push_back({false, std::move(cells)}); }
  void addPlain(std::string text) { rows_.push_back({true, {std::move(text)}}); }

  // Every row, each column as wide as its widest cell, no blank at a line's
  // end.
  void write(std::ostream& out) const;

 private:
  struct Row {
    bool plain;
    std::vector<std::string> cells;
  };
  std::size_t leftColumns_;
  std::vector<Row> rows_;
};

}  // namespace tracestat
