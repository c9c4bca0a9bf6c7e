// The SVG writer: a standalone SVG document, element by element. It writes
// text as UTF-8, escaped for XML, whatever bytes it is given; coordinates
// have one decimal, as a tenth of a pixel is finer than any screen. What a
// drawing means is the picture's.

#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tracestat {

class SvgWriter {
 public:
  // Opens a document of width by height pixels, whole numbers, whose root
  // element also carries attributes.
  SvgWriter(double width, double height, std::string_view attributes);

  // Attributes are written as given: the caller's own markup, never outside
  // text. Content is any bytes: each character of UTF-8 that reads as
  // itself as it is, XML-escaped; every other byte, of a control character,
  // of no character or of one that would move the text around it, as \xHH,
  // so that the document is well-formed and shows what it was given.
  void text(double x, double y, std::string_view content, std::string_view attributes = {});
  void line(double x1, double y1, double x2, double y2, std::string_view attributes);
  void rect(double x, double y, double width, double height, std::string_view attributes);

  // A path: beginPath, its data command by command, then endPath.
  void beginPath(std::string_view attributes);
  // command M (move) or L (line) to (x, y).
  void pathPoint(char command, double x, double y);
  // command H to x or V to y.
  void pathAlong(char command, double coordinate);
  void closePath();
  void endPath();

  // Closes the document and hands it over.
  std::string finish() &&;

 private:
  void open(std::string_view name, std::initializer_list<std::pair<std::string_view, double>> coordinates,
            std::string_view attributes);
  void appendCoordinate(double value);
  void appendEscaped(std::string_view text);

  std::string out_;
};

}  // namespace tracestat
