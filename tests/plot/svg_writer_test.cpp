/*
 * Drives one SvgWriter at a time through its drawing calls and compares the whole finished
 * document with the expected text, byte for byte. Each test builds its expectation as kStart, then
 * the elements in call order, then the closing tag, so a change to the header fails all of them.
 * finish() is called on an rvalue, so it is the last call on a writer and every case needs a new
 * one.
 */
#include "plot/svg_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using tracestat::SvgWriter;

// Tied to the size 40 by 30 and the fill passed to each constructor below: change them together.
constexpr const char* kStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"40\" height=\"30\" "
    "viewBox=\"0 0 40 30\" fill=\"#000000\">\n";

TEST(SvgWriter, WritesEachElementWithCoordinatesOfOneDecimal) {
  SvgWriter svg(40, 30, "fill=\"#000000\"");
  svg.rect(0, 0, 40, 30, "fill=\"#FFFFFF\"");
  // 1.25 and 2.75 are exact ties in binary and go to the even digit, 1.2 and 2.8; -0.06 rounds
  // away from zero to -0.1.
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
  // Text that looks escaped already is escaped again, so a reader of the SVG sees the five
  // characters as given.
  svg.text(0, 0, "&amp;");
  EXPECT_EQ(
      std::move(svg).finish(),
      std::string(kStart) +
          "<text x=\"0.0\" y=\"0.0\" transform=\"rotate(-90 1 2)\">a&lt;b&gt;&amp;&quot;c&quot;'d'</text>\n"
          "<text x=\"0.0\" y=\"0.0\">&amp;amp;</text>\n"
          "</svg>\n");
}

// Each text as it must stand between <text> and </text>: printable UTF-8
// as it is, anything else visibly as bytes, never a byte that would make the
// document malformed.
TEST(SvgWriter, WritesPrintableUtf8AsItIsAndEveryOtherByteAsAnEscape) {
  struct Case {
    const char* what;
    std::string text;
    std::string written;
  };
  // The control case passes its length of 8 because a plain literal would end at the NUL. The
  // override case splits its literal since the b would otherwise be read as another hex digit of
  // \xAE. In a broken sequence only the bad bytes are escaped: the z after \xE2\x82 stays.
  const Case cases[] = {
      {"two-byte letters", "caf\xC3\xA9 \xC4\x8Duvar", "caf\xC3\xA9 \xC4\x8Duvar"},
      {"three and four bytes", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"quotes and a backslash", "\"a\" 'b' c\\d", "&quot;a&quot; 'b' c\\d"},
      {"C0 controls and DEL", std::string("a\tb\nc\0d\x7F", 8), "a\\x09b\\x0Ac\\x00d\\x7F"},
      {"a C1 control", "a\xC2\x85z", "a\\xC2\\x85z"},
      {"a lone continuation byte and a cut sequence", "\x80x\xC3", "\\x80x\\xC3"},
      {"a sequence cut by an ASCII byte", "\xE2\x82z", "\\xE2\\x82z"},
      {"overlong forms", "\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},
      {"a surrogate and beyond U+10FFFF", "\xED\xA0\x80\xF4\x90\x80\x80",
       "\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},
      {"characters XML forbids", "\xEF\xBF\xBE\xEF\xBF\xBF", "\\xEF\\xBF\\xBE\\xEF\\xBF\\xBF"},
      {"a right-to-left override and a line separator",
       "a\xE2\x80\xAE"
       "b\xE2\x80\xA8",
       "a\\xE2\\x80\\xAEb\\xE2\\x80\\xA8"},
      {"the largest character", "\xF4\x8F\xBF\xBD", "\xF4\x8F\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SvgWriter svg(40, 30, "fill=\"#000000\"");
    svg.text(0, 0, c.text);
    EXPECT_EQ(std::move(svg).finish(),
              std::string(kStart) + "<text x=\"0.0\" y=\"0.0\">" + c.written + "</text>\n</svg>\n");
  }
}

}  // namespace
