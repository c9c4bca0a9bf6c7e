/*
 * Pins down which findings a single line brings, with their severity and order. Most cases are
 * rows for the shared LineFindingsTest fixture: a label, a line and the full list of findings
 * expected on it, grouped by event name, by the two number fields, and by quoting or other ways of
 * writing. The separate tests below run check() on whole traces, because they depend on the line's
 * place in the file, on what an earlier line has already reported, or on the wording of the
 * advice.
 */
#include "check/line_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check_support.h"

namespace tracestat {
namespace {

using namespace std::string_literals;
using namespace testing_support;

// 33 characters whose value is so close to 1 that a double rounds it to 1, which shows that length
// alone is no finding as long as the number stays in range.
const std::string kLongTime = "1." + std::string(30, '0') + "1";

// One slip from a known name is a misspelt-event error, be it case, a blank, a missing, extra or
// wrong character, or two neighbours swapped; two slips are an unknown-event warning. The NUL case
// expects unknown-event although a NUL would be just one character too many, so the name is not
// matched with the NUL in it. In BeyondTheCut the x after 2000 blanks brings no trailing-text, as
// it lies past the part examined. Labels become test names, so they must be unique in a group and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Names, LineFindingsTest,
    testing::Values(
        LineCase{"EventName", "ured_uni,1,1", {}},
        LineCase{"OtherCase", "Vsim,0,1", {"error misspelt-event"}},
        LineCase{"BlankBefore", "\tizsal_pak,100,1", {"error misspelt-event"}},
        LineCase{"BlankAfter", "izsal_pak ,100,1", {"error misspelt-event"}},
        LineCase{"CharacterMissing", "vsm,0,1", {"error misspelt-event"}},
        LineCase{"CharacterTooMany", "izsal_pakk,100,1", {"error misspelt-event"}},
        LineCase{"CharactersSwapped", "uerd_uni,1,1", {"error misspelt-event"}},
        LineCase{"CharacterWrong", "ured_uxi,1,1", {"error misspelt-event"}},
        LineCase{"TwoCharactersWrong", "urxd_uxi,1,1", {"warning unknown-event"}},
        LineCase{"NotNearAnEvent", "a remark", {"warning unknown-event"}},
        LineCase{"Comment", "# model v2, seed 7", {"note comment"}},
        LineCase{"IndentedComment", "  #", {"note comment"}},
        LineCase{"LongName", std::string(200, 'u'), {"warning unknown-event"}},
        LineCase{"NoName", ",1,1", {"warning unknown-event"}},
        LineCase{"IndexColumn", "3,izsal_pak,100,1", {"error index-column"}},
        LineCase{"Empty", "", {"note blank-line"}}, LineCase{"OnlyBlanks", " \t ", {"note blank-line"}},
        LineCase{"Semicolons", "ured_uni;1;1", {"error separator"}},
        LineCase{"Tabs", "ured_uni\t1\t1", {"error separator"}},
        LineCase{"Blanks", "ured_uni 1 1", {"error separator"}},
        LineCase{"CarriageReturnOnly", "ured_uni,1,1\rizred_uni,1,1", {"error carriage-return"}},
        LineCase{"CarriageReturnsBeforeTheLineEnd", "ured_uni,1,1\r\r\r", {}},
        LineCase{"CarriageReturnAfterAName", "vsim\r\r", {"error misspelt-event"}},
        LineCase{"NulInTheName", "ured\0_uni,1,1"s, {"warning nul", "warning unknown-event"}},
        LineCase{"NulAfterTheTime", "ured_uni,1,1\0junk"s, {"warning nul"}},
        LineCase{"BeyondTheCut", "ured_uni,1,1" + std::string(2000, ' ') + "x", {"warning long-line"}},
        LineCase{"OutsideAscii", "ured_uni,1,1\xC2\xA0", {"warning non-ascii", "warning trailing-text"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Time-backwards next to another finding tells which value the time was given. A missing or
// unreadable time counts as 0, before the time already reached, while 2.5s still counts as 2.5.
// 0X1P3 would be 8 if read as hexadecimal, yet it goes back, so it is not. 1e400 overflows upward
// and does not go back; 1e-400 does, and 0e400 is an exact zero, hence no time-range. Identifiers
// are judged by value, not length: 2147483647 passes even after eleven zeros, and 2147483648 is
// out of range. In 2,5 the comma is taken for a decimal one, but not in 2.5,5, which already has a
// fraction.
INSTANTIATE_TEST_SUITE_P(
    Fields, LineFindingsTest,
    testing::Values(
        LineCase{"PlainFields", "ured_uni,7,2.5", {}},
        LineCase{"BlanksAroundNumbers", "ured_uni, 7 ,\t2.5 ", {}},
        LineCase{"SignsAndLeadingZeros", "ured_uni,+007,+2.5", {}},
        LineCase{"ZeroTimeAfterTheStart", "ured_uni,7,0.000", {"warning time-backwards"}},
        LineCase{"FractionWithoutDigitsBefore", "ured_uni,7,.5", {}},
        LineCase{"PointWithoutFraction", "ured_uni,7,5.", {}}, LineCase{"Exponent", "ured_uni,7,25E-1", {}},
        LineCase{"ManyDigits", "ured_uni,7," + kLongTime, {}},
        LineCase{"NoComma", "vsim", {"warning missing-field", "warning time-backwards"}},
        LineCase{"OneComma", "ured_uni,7", {"warning missing-field", "warning time-backwards"}},
        LineCase{"EmptyIdentifier", "ured_uni,,1", {"warning missing-field"}},
        LineCase{"BlankIdentifier", "ured_uni, ,1", {"warning missing-field"}},
        LineCase{"EmptyTime", "ured_uni,7,", {"warning missing-field", "warning time-backwards"}},
        LineCase{"IdentifierNoNumber", "ured_uni,x7,1", {"warning no-number"}},
        LineCase{"IdentifierSignOnly", "ured_uni,-,1", {"warning no-number"}},
        LineCase{"IdentifierTrailingText", "ured_uni,12abc,1", {"warning trailing-text"}},
        LineCase{"IdentifierWithFraction", "ured_uni,1.5,1", {"warning trailing-text"}},
        LineCase{"LargestIdentifier", "ured_uni,2147483647,1", {}},
        LineCase{"SmallestIdentifier", "ured_uni,-2147483648,1", {}},
        LineCase{"LargestIdentifierAfterZeros", "ured_uni,000000000002147483647,1", {}},
        LineCase{"IdentifierOneBeyond", "ured_uni,2147483648,1", {"warning id-range"}},
        LineCase{"IdentifierOneBelow", "ured_uni,-2147483649,1", {"warning id-range"}},
        LineCase{"IdentifierFarBeyond", "ured_uni,123456789012345678901234,1", {"warning id-range"}},
        LineCase{"TimeNoNumber", "ured_uni,7,x", {"warning no-number", "warning time-backwards"}},
        LineCase{"TimePointOnly", "ured_uni,7,.", {"warning no-number", "warning time-backwards"}},
        LineCase{"TimeTrailingText", "ured_uni,7,2.5s", {"warning trailing-text"}},
        LineCase{"TimeExponentWithoutDigits", "ured_uni,7,2e+", {"warning trailing-text"}},
        LineCase{"DecimalComma", "ured_uni,7,2,5", {"error decimal-comma"}},
        LineCase{"ThirdCommaAfterAFraction", "ured_uni,7,2.5,5", {"warning third-comma"}},
        LineCase{"ThirdCommaBeforeText", "ured_uni,7,2,x", {"warning third-comma"}},
        LineCase{"ThirdCommaAlone", "ured_uni,7,2,", {"warning third-comma"}},
        LineCase{"Infinity", "ured_uni,7,Infinity", {"warning special-time"}},
        LineCase{"NegativeInfinity", "ured_uni,7,-inf", {"warning special-time", "warning time-backwards"}},
        LineCase{"NotANumber", "ured_uni,7,nan(1)", {"warning special-time"}},
        LineCase{"Hexadecimal", "ured_uni,7,0X1P3", {"warning special-time", "warning time-backwards"}},
        LineCase{"BeyondDouble", "ured_uni,7,1e400", {"warning time-range"}},
        LineCase{"BelowDouble", "ured_uni,7,1e-400", {"warning time-range", "warning time-backwards"}},
        LineCase{"ZeroWithLargeExponent", "ured_uni,7,0e400", {"warning time-backwards"}},
        LineCase{
            "FindingsOfBothFields", "ured_uni,7x,2x", {"warning trailing-text", "warning trailing-text"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Quotes are reported as such only around a known event name or a number, so "hello" is merely
// unknown. A call counts as a wrapped number when a number stands inside it, which f(x) lacks. A
// quoted or wrapped time is not used and counts as 0, hence time-backwards beside it, while a
// quoted identifier leaves the time alone. Two faults of one line are both listed, as in
// ured_uni;1;2,5, whose comma is seen although semicolons separate the fields. The identifier of
// vsim is not examined, but its time is.
INSTANTIATE_TEST_SUITE_P(
    Written, LineFindingsTest,
    testing::Values(
        LineCase{"QuotedName", "\"ured_uni\",1,1", {"error quoted"}},
        LineCase{"SingleQuotedName", "'izsal_pak',100,1", {"error quoted"}},
        LineCase{"QuotedOtherName", "\"hello\",1,1", {"warning unknown-event"}},
        LineCase{"QuotedNameAndSemicolons", "\"ured_uni\";1;1", {"error quoted", "error separator"}},
        LineCase{"SemicolonsAndDecimalComma", "ured_uni;1;2,5", {"error separator", "error decimal-comma"}},
        LineCase{"HeaderAfterTheFirstLine", "event,id,time", {"warning unknown-event"}},
        LineCase{"QuotedIdentifier", "ured_uni,\"7\",1", {"error quoted"}},
        LineCase{"QuotedTime", "ured_uni,7,\"2.5\"", {"error quoted", "warning time-backwards"}},
        LineCase{
            "NumpyTime", "ured_uni,7,np.float64(2.5)", {"error wrapped-number", "warning time-backwards"}},
        LineCase{
            "DecimalTime", "ured_uni,7,Decimal('2.5')", {"error wrapped-number", "warning time-backwards"}},
        LineCase{"NumpyIdentifier", "ured_uni,np.int64(7),1", {"error wrapped-number"}},
        LineCase{"CallOfNoNumber", "ured_uni,7,f(x)", {"warning no-number", "warning time-backwards"}},
        LineCase{"EndWithoutIdentifier", "vsim,,1", {}},
        LineCase{"EndWithOddIdentifier", "vsim,x99999999999y,1", {}},
        LineCase{"EndWithoutTime", "vsim,6", {"warning missing-field", "warning time-backwards"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LineChecksTest, AWrappedNumberIsToldHowToBeWrittenPlain) {
  const struct {
    std::string line;
    // The tag closes the text searched for, so the advice has to be the end of the wrapped-number
    // finding itself. It differs by field: float for a time, int for an identifier.
    std::string advice;
  } cases[] = {
      {"ured_uni,7,np.float64(2.5)", "(in Python, str(float(x))) [wrapped-number]"},
      {"ured_uni,np.int64(7),1", "(in Python, str(int(x))) [wrapped-number]"},
  };
  for (const auto& c : cases) {
    const std::string output = check(c.line + "\n").output;
    EXPECT_NE(output.find(c.advice), std::string::npos) << output;
  }
}

// A header needs exactly three known column names. Case, blanks and quotes around them do not
// matter, but two columns, a fourth one or a number in the middle make the line an unknown event.
TEST(LineChecksTest, AHeaderIsANoteOnTheFirstLineOnly) {
  const struct {
    std::string line;
    std::string finding;
  } cases[] = {
      {"event,id,time", "note header"},
      {"name,id,time", "note header"},
      {"dogadjaj,id,vreme", "note header"},
      {"Event, ID, Time", "note header"},
      {"\"event\",\"id\",\"time\"", "note header"},
      {"event,id", "warning unknown-event"},
      {"event,id,time,x", "warning unknown-event"},
      {"event,1,time", "warning unknown-event"},
  };
  for (const auto& [line, finding] : cases) {
    SCOPED_TRACE(line);
    EXPECT_EQ(findingsOnLine(check(line + "\nvsim,0,1\n").output, 1), std::vector<std::string>{finding});
  }
}

TEST(LineChecksTest, NonAsciiIsReportedOncePerFile) {
  // C3 A9 is one character of two bytes. Both lines start with it, so the second would repeat
  // non-ascii if the check did not remember across lines that it has reported it.
  const std::string output = check("ured_uni,1,1\n\xC3\xA9,1,1\n\xC3\xA9,1,1\nvsim,0,2\n").output;
  EXPECT_EQ(findingsOnLine(output, 2),
            (std::vector<std::string>{"warning non-ascii", "warning unknown-event"}));
  // Only non-ascii is held back; the unknown name is still reported on each line that has one.
  EXPECT_EQ(findingsOnLine(output, 3), (std::vector<std::string>{"warning unknown-event"}));
}

// The index puts a number where the event name belongs, so none of the three events is read. The
// error stands on the first such line alone, and the verdict at the end points back to it.
TEST(LineChecksTest, AnIndexColumnIsOneErrorForTheWholeTrace) {
  // As pandas writes a frame without index=False: the header's first name
  // left empty, and each line's index in front of its event.
  const std::string output =
      check(",event,id,time\n0,ured_uni,1,0.0\n1,izred_uni,1,1.0\n2,vsim,0,2.0\n").output;
  EXPECT_EQ(findingsOnLine(output, 1), (std::vector<std::string>{"note header"}));
  EXPECT_EQ(findingsOnLine(output, 2), (std::vector<std::string>{"error index-column"}));
  // This line has the same shape as the one before and must stay silent, or a long trace would
  // repeat the error on each of its lines.
  EXPECT_EQ(findingsOnLine(output, 3), (std::vector<std::string>{}));
  EXPECT_NE(output.find("to_csv(index=False), or cut it off with cut -d, -f2-"), std::string::npos) << output;
  EXPECT_NE(output.find("its report counts nothing ([index-column] on line 2)"), std::string::npos) << output;
}

}  // namespace
}  // namespace tracestat
