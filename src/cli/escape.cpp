/*
 * Turns text into printable ASCII on one line, byte by byte, so a multi-byte UTF-8 character
 * becomes several \xHH escapes.
 */
#include "cli/escape.h"

namespace tracestat {
namespace {

void appendEscapedByte(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (isControl(c) || !isAscii(c)) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    // Unsigned, so that 0xE9 gives indexes 14 and 9, hence \xE9; a negative char would shift to a
    // negative index.
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
    return;
  }
  out += c;
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  // Goes by the view's length, so a NUL inside text is escaped and does not end it.
  for (const char c : text) {
    appendEscapedByte(out, c);
  }
}

std::string escaped(std::string_view text) {
  std::string out;
  appendEscaped(out, text);
  return out;
}

}  // namespace tracestat
