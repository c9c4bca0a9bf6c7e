#include "plot/svg_writer.h"

#include <charconv>

namespace tracestat {
namespace {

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
  for (const char c : text) {
    switch (c) {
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
        out_ += c;
    }
  }
}

}  // namespace tracestat
