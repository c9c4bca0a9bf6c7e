#include "plot/svg_writer.h"

#include <charconv>
#include <cstddef>

namespace tracestat {
namespace {

// The length of the character text starts with when it is one a reader
// sees as itself: a printable character in UTF-8, shortest form. 0 for a
// control character (C0, DEL, C1), a byte that starts no such character, a
// character XML forbids (U+FFFE, U+FFFF), or one that moves the text around
// it or breaks its line (the bidirectional marks and overrides, the line and
// paragraph separators).
std::size_t legibleLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const auto continues = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
  const unsigned first = byte(0);
  if (first < 0x80) {
    return first >= 0x20 && first != 0x7F ? 1 : 0;
  }
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;  // the least code of that length: a smaller one is an overlong form
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    code = first & 0x1F;
    least = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    code = first & 0x0F;
    least = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    code = first & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!continues(i)) {
      return 0;
    }
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool control = code <= 0x9F;
  const bool forbidden = code == 0xFFFE || code == 0xFFFF;
  const bool movesText = code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
                         (code >= 0x2066 && code <= 0x2069);
  if (code < least || code > 0x10FFFF || surrogate || control || forbidden || movesText) {
    return 0;
  }
  return length;
}

void appendFixed(std::string& out, double value, int decimals) {
  char text[400];  // any double in full, and a decimal
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  out.append(text, result.ptr);
}

}  // namespace

SvgWriter::SvgWriter(double width, double height, std::string_view attributes) {
  out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
  appendFixed(out_, width, 0);
  out_ += "\" height=\"";
  appendFixed(out_, height, 0);
  out_ += "\" viewBox=\"0 0 ";
  appendFixed(out_, width, 0);
  out_ += ' ';
  appendFixed(out_, height, 0);
  out_ += "\" ";
  out_ += attributes;
  out_ += ">\n";
}

void SvgWriter::text(double x, double y, std::string_view content, std::string_view attributes) {
  open("text", {{"x", x}, {"y", y}}, attributes);
  out_ += '>';
  appendEscaped(content);
  out_ += "</text>\n";
}

void SvgWriter::line(double x1, double y1, double x2, double y2, std::string_view attributes) {
  open("line", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}}, attributes);
  out_ += "/>\n";
}

void SvgWriter::rect(double x, double y, double width, double height, std::string_view attributes) {
  open("rect", {{"x", x}, {"y", y}, {"width", width}, {"height", height}}, attributes);
  out_ += "/>\n";
}

void SvgWriter::beginPath(std::string_view attributes) {
  open("path", {}, attributes);
  out_ += " d=\"";
}

void SvgWriter::pathPoint(char command, double x, double y) {
  out_ += command;
  appendCoordinate(x);
  out_ += ',';
  appendCoordinate(y);
}

void SvgWriter::pathAlong(char command, double coordinate) {
  out_ += command;
  appendCoordinate(coordinate);
}

void SvgWriter::closePath() { out_ += 'Z'; }

void SvgWriter::endPath() { out_ += "\"/>\n"; }

std::string SvgWriter::finish() && {
  out_ += "</svg>\n";
  return std::move(out_);
}

// An element's start, up to its last attribute: its coordinates, then the
// attributes given as text.
void SvgWriter::open(std::string_view name,
                     std::initializer_list<std::pair<std::string_view, double>> coordinates,
                     std::string_view attributes) {
  out_ += '<';
  out_ += name;
  for (const auto& [attribute, value] : coordinates) {
    out_ += ' ';
    out_ += attribute;
    out_ += "=\"";
    appendCoordinate(value);
    out_ += '"';
  }
  if (!attributes.empty()) {
    out_ += ' ';
    out_ += attributes;
  }
}

void SvgWriter::appendCoordinate(double value) { appendFixed(out_, value, 1); }

void SvgWriter::appendEscaped(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = legibleLength(text);
    if (length == 0) {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(text.front());
      out_ += "\\x";
      out_ += kHex[byte >> 4];
      out_ += kHex[byte & 0xF];
      text.remove_prefix(1);
      continue;
    }
    switch (text.front()) {
      case '&':
        out_ += "&amp;";
        break;
      case '<':
        out_ += "&lt;";
        break;
      case '>':
        out_ += "&gt;";
        break;
      case '"':
        out_ += "&quot;";
        break;
      default:
        out_.append(text.data(), length);
    }
    text.remove_prefix(length);
  }
}

}  // namespace tracestat
