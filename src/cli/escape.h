#pragma once

#include <string>
#include <string_view>

namespace tracestat {

constexpr bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// A byte that moves a terminal's cursor or changes its state; tabs and
// carriage returns are left to the caller.
constexpr bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t' && c != '\r') || byte == 0x7F;
}

// Appends text with every byte that could change what a terminal shows, or
// split the line it stands on, written as an escape: \" \\ \t \r \0 \n, and
// \xHH for other control bytes and every byte beyond ASCII. Trace texts and
// file names alike go through it before they reach a terminal.
void appendEscaped(std::string& out, std::string_view text);

// text, escaped as appendEscaped escapes it.
std::string escaped(std::string_view text);

}  // namespace tracestat
