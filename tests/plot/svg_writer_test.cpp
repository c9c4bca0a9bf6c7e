#include "plot/svg_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using tracestat::SvgWriter;

constexpr const char* kStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"40\" height=\"30\" "
    "viewBox=\"0 0 40 30\" fill=\"#000000\">\n";

TEST(SvgWriter, WritesEachElementWithCoordinatesOfOneDecimal) {
  SvgWriter svg(40, 30, "fill=\"#000000\"");
  svg.rect(0, 0, 40, 30, "fill=\"#FFFFFF\"");
  svg.line(1.25, 2.75, 3.04, -0.06, "stroke=\"#222222\"");
  svg.text(5, 6, "words");
  svg.beginPath("fill=\"none\"");
  svg.pathPoint('M', 1, 2);
  svg.pathAlong('H', 3.5);
  svg.pathAlong('V', 4);
  svg.pathPoint('L', 1234.56, 0.04);
  svg.closePath();
  svg.endPath();
  EXPECT_EQ(std::move(svg).finish(),
            std::string(kStart) +
                "<rect x=\"0.0\" y=\"0.0\" width=\"40.0\" height=\"30.0\" fill=\"#FFFFFF\"/>\n"
                "<line x1=\"1.2\" y1=\"2.8\" x2=\"3.0\" y2=\"-0.1\" stroke=\"#222222\"/>\n"
                "<text x=\"5.0\" y=\"6.0\">words</text>\n"
                "<path fill=\"none\" d=\"M1.0,2.0H3.5V4.0L1234.6,0.0Z\"/>\n"
                "</svg>\n");
}

// A text's content may be anything; the attributes are the caller's markup.
TEST(SvgWriter, EscapesTextsForXmlButNotAttributes) {
  SvgWriter svg(40, 30, "fill=\"#000000\"");
  svg.text(0, 0, "a<b>&\"c\"'d'", "transform=\"rotate(-90 1 2)\"");
  svg.text(0, 0, "&amp;");
  EXPECT_EQ(
      std::move(svg).finish(),
      std::string(kStart) +
          "<text x=\"0.0\" y=\"0.0\" transform=\"rotate(-90 1 2)\">a&lt;b&gt;&amp;&quot;c&quot;'d'</text>\n"
          "<text x=\"0.0\" y=\"0.0\">&amp;amp;</text>\n"
          "</svg>\n");
}

}  // namespace
