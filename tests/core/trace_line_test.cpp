#include "core/trace_line.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "core/line_reader.h"
#include "support/line_scans.h"
#include "support/memory_input.h"
#include "support/padded_line.h"
#include "support/random_text.h"

namespace tracestat {
namespace {

using testing_support::availableLineScans;
using testing_support::randomField;
using testing_support::randomPlainNumber;

struct SplitCase {
  const char* label;
  std::string text;
  std::string name;
  std::string idText;
  std::string timeText;
  EntityId id;
  double time;
};

class SplitTraceLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTraceLineTest, CutsFieldsAndConverts) {
  const SplitCase& c = GetParam();
  const TraceLine line = splitTraceLine(c.text);
  EXPECT_EQ(line.name, c.name);
  EXPECT_EQ(line.idText, c.idText);
  EXPECT_EQ(line.timeText, c.timeText);
  EXPECT_EQ(line.id, c.id);
  EXPECT_EQ(line.time, c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SplitTraceLineTest,
    testing::Values(SplitCase{"ThreeFields", "izred_uni,3,3", "izred_uni", "3", "3", 3, 3.0},
                    SplitCase{"Empty", "", "", "", "", 0, 0.0},
                    SplitCase{"NoComma", "vsim", "vsim", "vsim", "vsim", 0, 0.0},
                    SplitCase{"NoCommaNumber", "12.5", "12.5", "12.5", "12.5", 12, 12.5},
                    SplitCase{"OneComma", "ured_uni,7", "ured_uni", "7", "ured_uni,7", 7, 0.0},
                    SplitCase{"OneCommaNumericName", "4,7", "4", "7", "4,7", 7, 4.0},
                    SplitCase{"BlankBeforeFirstComma", "ured_uni ,1,2", "ured_uni ", "1", "2", 1, 2.0},
                    SplitCase{"TrailingJunkInNumbers", "usal_pak, 12abc, 2.5xyz", "usal_pak", " 12abc",
                              " 2.5xyz", 12, 2.5},
                    SplitCase{"ThirdCommaStaysInTimeText", "izsal_pak,4,4.5,9,9", "izsal_pak", "4", "4.5,9,9",
                              4, 4.5},
                    SplitCase{"EmptyFields", ",,", "", "", "", 0, 0.0},
                    SplitCase{"CarriageReturnIsPartOfTheText", "vsim,0,6\r", "vsim", "0", "6\r", 0, 6.0}),
    [](const auto& info) { return std::string(info.param.label); });

// Random lines go through readLines, as the program reads them, so that the
// one-pass reading meets them with the padding and comma positions it needs.
class ReadUsualLineTest : public testing::TestWithParam<LineScan> {};

TEST_P(ReadUsualLineTest, AgreesWithTheGeneralSplitWheneverItTakesALine) {
  std::mt19937 random(20261222);
  std::string trace;
  for (int i = 0; i < 200000; ++i) {
    // Half the lines have fields of the usual shape, the rest fields of anything.
    trace += i % 2 == 0
                 ? "ured_uni," + randomField(random) + "," + randomField(random)
                 : "ured_uni," + std::to_string(random() % 2000000000) + "," + randomPlainNumber(random);
    trace += '\n';
  }
  const testing_support::MemoryInput in(trace);
  int taken = 0;
  readLines(
      in.fd(),
      [&taken](const LineText& text, auto scan) {
        const TraceLine expected = splitTraceLine(text.text);
        ASSERT_EQ(text.name(), expected.name);
        TraceLine line;
        if (!readUsualLine<decltype(scan)::value>(text, line)) {
          return;
        }
        ++taken;
        ASSERT_EQ(line.idText, expected.idText) << text.text;
        ASSERT_EQ(line.timeText, expected.timeText) << text.text;
        ASSERT_EQ(line.id, expected.id) << text.text;
        ASSERT_EQ(line.time, expected.time) << text.text;
        ASSERT_EQ(std::signbit(line.time), std::signbit(expected.time)) << text.text;
      },
      GetParam());
  // The random fields must reach the one-pass reading often enough to test it.
  EXPECT_GT(taken, 30000);
}

bool readUsualLineWith(LineScan scan, const LineText& text, TraceLine& line) {
  return scan == LineScan::avx2 ? readUsualLine<LineScan::avx2>(text, line)
                                : readUsualLine<LineScan::portable>(text, line);
}

// The readings load words and registers across the text's ends and mask off
// what lies outside: bytes there that look like the fields' own (digits,
// points, commas, exponents, line ends) must change neither whether a line
// is taken nor what is read.
TEST_P(ReadUsualLineTest, BytesAroundTheTextChangeNothing) {
  struct Case {
    std::string_view text;
    bool usual;
  };
  const Case cases[] = {
      {"ured_uni,1,2", true},                            // the shortest fields
      {"ured_uni,7,3.25", true},                         // a time of a few characters
      {"ured_uni,42,7.", true},                          // a point that ends the time
      {"izred_pak,12345678,0.35300000032875684", true},  // a shortest round-trip time
      {"ured_pak,123456789,0.35300000032875684", true},  // the same, with nine identifier digits
      {"usal_uni,123456789,1.5e+06", true},              // an exponent as %g writes it
      {"izsal_uni,3,2.5E-7", true},                      // an exponent of one digit
      {"vsim,0,12345678.123456789", true},               // more digits than the words take at once
      {",5,6", true},                                    // no name: the fields next to the padding
      {",12345678,0.35300000032875684", true},
      {"ured_uni,1", false},     // no second comma
      {"ured_uni,,2", false},    // no identifier digits
      {"ured_uni,1,", false},    // no time digits
      {"ured_uni,1,2x", false},  // something after the time
      {"ured_uni,1,.", false},   // a point alone
      {",1", false},             // shorter than an exponent: the padding before it is looked at
      {"1", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const TraceLine expected = splitTraceLine(c.text);
    for (const char fill : {'x', '0', '9', '.', ',', 'e', '-', '\0', '\n'}) {
      const testing_support::PaddedLine padded(c.text, fill);
      TraceLine line;
      ASSERT_EQ(readUsualLineWith(GetParam(), padded.line(), line), c.usual) << c.text << " in " << int{fill};
      if (c.usual) {
        EXPECT_EQ(line.name, expected.name) << c.text;
        EXPECT_EQ(line.idText, expected.idText) << c.text;
        EXPECT_EQ(line.timeText, expected.timeText) << c.text;
        EXPECT_EQ(line.id, expected.id) << c.text << " in " << int{fill};
        EXPECT_EQ(line.time, expected.time) << c.text << " in " << int{fill};
      }
    }
  }
}

// The reading of a time is chosen by the time's size: 17 to 20 characters
// take the long reading, fewer the short one. Every size around those bounds,
// with the point at every place or none and identifiers of one to nine
// digits, is read as the general split reads it, and every plain time of at
// most 19 digits is taken, whichever reading takes it.
TEST_P(ReadUsualLineTest, TimesAroundTheLongSizesAreReadAsTheSplitReadsThem) {
  const std::string digits = "35300000032875684129";
  for (std::size_t size = 14; size <= 22; ++size) {
    for (std::size_t point = 0; point <= size; ++point) {
      std::string time = digits.substr(0, size > digits.size() ? digits.size() : size);
      time.resize(size, '7');
      if (point < size) {
        time[point] = '.';
      }
      for (const std::string_view id : {"4", "12345678", "123456789"}) {
        const std::string text = "izred_pak," + std::string(id) + "," + time;
        const TraceLine expected = splitTraceLine(text);
        const testing_support::PaddedLine padded(text, '5');
        TraceLine line;
        const bool taken = readUsualLineWith(GetParam(), padded.line(), line);
        const std::size_t timeDigits = point < size ? size - 1 : size;
        // A point first or last is a time too; one of a point alone is not among these.
        EXPECT_EQ(taken, timeDigits <= 19) << text;
        if (taken) {
          EXPECT_EQ(line.id, expected.id) << text;
          EXPECT_EQ(line.time, expected.time) << text;
          EXPECT_EQ(line.timeText, expected.timeText) << text;
        }
      }
    }
  }
}

// Points the readings' shuffles must fail rather than read: one in the
// identifier, a second one in a short time, a mantissa or a long time (in
// its head, its last 16 or across them), one that ends a long time, and 20
// digits and no point; and the shapes around them that they take. Each is
// read as the general split reads it, whatever the bytes around the text.
TEST_P(ReadUsualLineTest, PointsAtTheEdgesAreReadAsTheSplitReadsThem) {
  struct Case {
    std::string_view text;
    bool usual;
  };
  const Case cases[] = {
      {"izred_pak,7,1.2.3", false},
      {"izred_pak,7,..5", false},
      {"izred_pak,7,1234567890123.5.", false},
      {"izred_pak,7,.234567890123456.", false},
      {"izred_pak,1.2,3.5", false},
      {"izred_pak,.,3.5", false},
      {"izred_pak,12.,1.5e+06", false},
      {"izred_pak,7,1.5.e+06", false},
      {"izred_pak,7,0.35300000032875684", true},
      {"izred_pak,7,.35300000032875684", true},           // a point first
      {"izred_pak,7,1234567890123456.", true},            // a point last
      {"izred_pak,7,1234567890123456789.", true},         // a point last after 19 digits
      {"izred_pak,7,123.4567890123456789", true},         // a point last in a head of four
      {"izred_pak,7,1234.567890123456789", true},         // a point first in the last 16
      {"izred_pak,7,1234567890123456789", true},          // 19 digits, no point
      {"izred_pak,7,12345678901234567890", false},        // 20 digits, no point
      {"izred_pak,7,1234567890123456789.0", false},       // 20 digits and a point
      {"izred_pak,7,0.3.300000032875684", false},         // two points in the head
      {"izred_pak,7,0.35300000.32875684", false},         // in the head and in the last 16
      {"izred_pak,7,1235300000.3.875684", false},         // two in the last 16
      {"izred_pak,7,12353000003287568.", true},           // the last 16 end in the point
      {"izred_pak,7,1.35300000032875684.", false},        // and one in the head
      {"izred_pak,1.2,0.35300000032875684", false},       // a point in the identifier
      {"izred_pak,12345678,99999999999999999.9", true},   // the largest head and identifier
      {"izred_pak,123456789,0.35300000032875684", true},  // nine identifier digits
      {"izred_pak,7,0.0000000000000000", true},           // zero
      {"izred_pak,7,0.3530000003287568x", false},
      {"izred_pak,7,x.35300000032875684", false},
  };
  for (const Case& c : cases) {
    const TraceLine expected = splitTraceLine(c.text);
    for (const char fill : {'x', '0', '9', '.', ',', '\0'}) {
      const testing_support::PaddedLine padded(c.text, fill);
      TraceLine line;
      ASSERT_EQ(readUsualLineWith(GetParam(), padded.line(), line), c.usual) << c.text << " in " << int{fill};
      if (c.usual) {
        EXPECT_EQ(line.id, expected.id) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(line.time), std::bit_cast<std::uint64_t>(expected.time))
            << c.text;
        EXPECT_EQ(line.timeText, expected.timeText) << c.text;
      }
    }
  }
}

// Exponents at the edges of the forms the readings take at once (a sign and
// two digits after an e or E, as %g writes them) and of those they leave to
// the general conversion, with identifiers on either side of the register's
// room, mantissas on either side of its eight digits (with leading zeros, a
// point last or none) and powers at the ends of the exact range, at the end
// of a line with LF and with CRLF: each is read as the general split reads
// it, and every exponent of at most four digits is taken.
TEST_P(ReadUsualLineTest, ExponentsAtTheEdgesAreReadAsTheSplitReadsThem) {
  struct Case {
    std::string_view time;
    bool taken;
  };
  const Case cases[] = {
      {"1.5e+00", true},
      {"1.23457e-05", true},
      {"9.99999E+10", true},
      {"1e+06", true},
      {"2.5e-300", true},
      {"1.79769e+308", true},
      {"4.94066e-324", true},
      {"1.5e+1000", true},
      {"1.5e0006", true},
      {"1.5e06", true},
      {"1.5e6", true},
      {"1.5E-7", true},
      {"123456789012345e+05", true},
      {"1234567890123456e-05", true},
      {".5e+05", true},
      {"5.e-05", true},
      {"12345678e+05", true},
      {"123456789e+05", true},
      {"1.2345678e-05", true},
      {"12.345678e+05", true},
      {"1.23456789e+05", true},
      {"15.e+06", true},
      {"00000001.5e+06", true},
      {"0000000001.5e+06", true},
      {"1234567890.5e+06", true},
      {"100000000000e+10", true},
      {"1.5e+21", true},
      {"1.5e-23", true},
      {"123.5e+22", true},
      {"1.5e+10000", false},
      {"1.5e+.5", false},
      {"1.5e-0.", false},
      {"1.5.e+06", false},
      {"1.5e", false},
      {"1.5e+", false},
      {"1.5e+-5", false},
      {"1.5e+0x", false},
      {"1.5e*05", false},
      {"1.5e,05", false},
      {"e+05", false},
      {"1.5e+5.", false},
      {"1.5x+05", false},
  };
  for (const std::string_view lineEnd : {"\n", "\r\n"}) {
    std::string trace;
    for (const Case& c : cases) {
      for (const std::string_view id : {"7", "12345678", "123456789"}) {
        trace += "usal_uni,";
        trace += id;
        trace += ',';
        trace += c.time;
        trace += lineEnd;
      }
    }
    const testing_support::MemoryInput in(trace);
    std::size_t index = 0;
    readLines(
        in.fd(),
        [&](const LineText& text, auto scan) {
          const Case& c = cases[index++ / 3];
          const TraceLine expected = splitTraceLine(text.text);
          TraceLine line;
          ASSERT_EQ(readUsualLine<decltype(scan)::value>(text, line), c.taken) << text.text;
          if (c.taken) {
            EXPECT_EQ(line.id, expected.id) << text.text;
            EXPECT_EQ(line.time, expected.time) << text.text;
            EXPECT_EQ(line.idText, expected.idText) << text.text;
            EXPECT_EQ(line.timeText, expected.timeText) << text.text;
          }
        },
        GetParam());
    EXPECT_EQ(index, std::size(cases) * 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Scans, ReadUsualLineTest, testing::ValuesIn(availableLineScans()),
                         testing_support::scanName);

}  // namespace
}  // namespace tracestat
