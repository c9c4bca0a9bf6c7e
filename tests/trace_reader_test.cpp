/*
 * Tests the way from trace text to run state: splitTraceLine cuts a line into fields, parseId and
 * parseTime convert them, applyLine applies one line and readTrace a whole stream. Tables of small
 * texts pin down the rules, and run reads a trace into a fresh state for the tests that look at
 * its records. The random tests at the end compare with a second way to the same answer: the
 * general split for applyLine, the C library for the two number parsers.
 */
#include "trace_reader.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tracestat {
namespace {

using namespace std::string_literals;

constexpr double kInf = std::numeric_limits<double>::infinity();

// The expected outcome of one split. The field texts can overlap: where a comma is missing, the
// field begins at the start of the line instead of being empty.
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

// With one comma, 4,7 gives id 7, and its time text is the whole line, which reads as 4. With
// none, 12.5 is name, id and time at once, read as 12 and 12.5. One carriage return is taken off
// before the split, so vsim\r\r leaves one in all three fields.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitTraceLineTest,
    testing::Values(
        SplitCase{"ThreeFields", "izred_uni,3,3", "izred_uni", "3", "3", 3, 3.0},
        SplitCase{"Empty", "", "", "", "", 0, 0.0},
        SplitCase{"NoComma", "vsim", "vsim", "vsim", "vsim", 0, 0.0},
        SplitCase{"NoCommaNumber", "12.5", "12.5", "12.5", "12.5", 12, 12.5},
        SplitCase{"OneComma", "ured_uni,7", "ured_uni", "7", "ured_uni,7", 7, 0.0},
        SplitCase{"OneCommaNumericName", "4,7", "4", "7", "4,7", 7, 4.0},
        SplitCase{"BlankBeforeFirstComma", "ured_uni ,1,2", "ured_uni ", "1", "2", 1, 2.0},
        SplitCase{"TrailingJunkInNumbers", "usal_pak, 12abc, 2.5xyz", "usal_pak", " 12abc", " 2.5xyz", 12,
                  2.5},
        SplitCase{"ThirdCommaStaysInTimeText", "izsal_pak,4,4.5,9,9", "izsal_pak", "4", "4.5,9,9", 4, 4.5},
        SplitCase{"EmptyFields", ",,", "", "", "", 0, 0.0},
        SplitCase{"TrailingCarriageReturn", "vsim,0,6\r", "vsim", "0", "6", 0, 6.0},
        SplitCase{"BareNameWithCarriageReturn", "vsim\r", "vsim", "vsim", "vsim", 0, 0.0},
        SplitCase{"OnlyOneCarriageReturnRemoved", "vsim\r\r", "vsim\r", "vsim\r", "vsim\r", 0, 0.0}),
    [](const auto& info) { return std::string(info.param.label); });

struct IdCase {
  const char* label;
  const char* text;
  EntityId id;
};

class ParseIdTest : public testing::TestWithParam<IdCase> {};

// Beyond the range of the type atoi has no defined result; here the nearest limit is the answer.
TEST_P(ParseIdTest, ReadsLikeAtoiWithSaturation) { EXPECT_EQ(parseId(GetParam().text), GetParam().id); }

// Leading blanks of six kinds are skipped, one sign is taken, and the digits end at the first
// other character. A second sign or a blank after the sign leaves no digits and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIdTest,
    testing::Values(IdCase{"Plain", "12", 12}, IdCase{"Empty", "", 0}, IdCase{"Letters", "abc", 0},
                    IdCase{"LeadingBlanks", " \t\n\v\f\r42", 42}, IdCase{"TrailingJunk", " 12abc", 12},
                    IdCase{"Plus", "+7", 7}, IdCase{"Minus", "-7", -7}, IdCase{"LeadingZeros", "007", 7},
                    IdCase{"SignAlone", "-", 0}, IdCase{"BlankAfterSign", "- 5", 0},
                    IdCase{"TwoSigns", "+-5", 0}, IdCase{"DecimalPoint", "3.9", 3}, IdCase{"Hex", "0x10", 0},
                    IdCase{"Max", "2147483647", 2147483647}, IdCase{"JustAboveMax", "2147483648", 2147483647},
                    IdCase{"Min", "-2147483648", std::numeric_limits<EntityId>::min()},
                    IdCase{"JustBelowMin", "-2147483649", std::numeric_limits<EntityId>::min()},
                    IdCase{"FarAboveMax", "99999999999999999999999", 2147483647},
                    IdCase{"FarBelowMin", "-99999999999999999999999", std::numeric_limits<EntityId>::min()}),
    [](const auto& info) { return std::string(info.param.label); });

struct TimeCase {
  const char* label;
  const char* text;
  double time;
};

class ParseTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(ParseTimeTest, ReadsLikeAtofInTheCLocale) {
  const double time = parseTime(GetParam().text);
  EXPECT_EQ(time, GetParam().time);
  // Equality alone would let the wrong zero through, because -0.0 == 0.0 holds.
  EXPECT_EQ(std::signbit(time), std::signbit(GetParam().time));
}

// A lone sign or two signs are no number and give plain 0, but -1e-400 is a number that underflows
// and keeps its minus as -0.0. An exponent without digits is dropped, so 1e+ reads as 1. Reading
// stops at the x of 0x1p3 and gives 0, where strtod would read 8.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTimeTest,
    testing::Values(TimeCase{"Integer", "6", 6.0}, TimeCase{"Fraction", "2.5", 2.5},
                    TimeCase{"Empty", "", 0.0}, TimeCase{"Letters", "xyz", 0.0},
                    TimeCase{"LeadingBlanks", " \t2.5xyz", 2.5}, TimeCase{"Plus", "+1.5", 1.5},
                    TimeCase{"Minus", "-1.5", -1.5}, TimeCase{"NoIntegerPart", ".5", 0.5},
                    TimeCase{"NoFraction", "5.", 5.0}, TimeCase{"PointAlone", ".", 0.0},
                    TimeCase{"SignAlone", "-", 0.0}, TimeCase{"TwoSigns", "+-1", 0.0},
                    TimeCase{"MinusMinus", "--1", 0.0}, TimeCase{"Exponent", "1e3", 1000.0},
                    TimeCase{"CapitalExponent", "2.5E-1", 0.25}, TimeCase{"ExponentWithoutDigits", "1e", 1.0},
                    TimeCase{"ExponentSignWithoutDigits", "1e+", 1.0},
                    TimeCase{"CommaIsNotADecimalPoint", "2,5", 2.0}, TimeCase{"Overflow", "1e400", kInf},
                    TimeCase{"NegativeOverflow", "-1e400", -kInf}, TimeCase{"Underflow", "1e-400", 0.0},
                    TimeCase{"NegativeUnderflow", "-1e-400", -0.0}, TimeCase{"Subnormal", "4e-320", 4e-320},
                    TimeCase{"ManyDigits", "0.1000000000000000055511151231257827", 0.1},
                    TimeCase{"Infinity", "inf", kInf}, TimeCase{"HexIsNotRead", "0x1p3", 0.0}),
    [](const auto& info) { return std::string(info.param.label); });

// Kept out of the table because nan is equal to nothing, itself included.
TEST(ParseTimeTest, NotANumberIsRead) { EXPECT_TRUE(std::isnan(parseTime("nan"))); }

// A decimal comma in the user's locale must not change how times are read.
struct CommaDecimalPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(ParseTimeTest, IgnoresTheGlobalLocale) {
  // The locale takes over the facet made with new and deletes it with its last copy. It has no
  // name, so making it global need not change the C locale, which is set separately.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
  // Null means the locale is not installed and the C locale stays as it was. The checks below
  // still run under the C++ one.
  const bool haveCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  EXPECT_EQ(parseTime("2.5"), 2.5);
  EXPECT_EQ(parseTime("2,5"), 2.0);
  EXPECT_EQ(parseTime("1e400"), kInf);
  // Both locales go back before the skip, because GTEST_SKIP returns at once and a comma left
  // behind would reach later tests.
  std::setlocale(LC_ALL, "C");
  std::locale::global(previous);
  if (!haveCLocale) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked under a C++ locale with a decimal comma only";
  }
}

// Uses the stream form of readTrace. A trace that puts more than 20 entities into one list ends
// the process here, which the death test relies on.
RunState run(const std::string& trace) {
  RunState state;
  std::istringstream in(trace);
  EXPECT_EQ(readTrace(in, state), ReadStatus::endOfInput);
  return state;
}

// A raw trace and a plain one that must leave the same run state: the rules
// that cut a line's text (newline, NUL, length, carriage return).
struct EquivalentCase {
  const char* label;
  std::string raw;
  std::string plain;
};

class EquivalentTracesTest : public testing::TestWithParam<EquivalentCase> {};

TEST_P(EquivalentTracesTest, LeaveTheSameRunState) { EXPECT_EQ(run(GetParam().raw), run(GetParam().plain)); }

// Entity 1 enters at 1 and leaves at 4, and the run ends at 8, so a line between the two that is
// lost or misread shows in the state.
const std::string kHead = "ured_uni,1,1\n";
const std::string kTail = "izred_uni,1,4\nvsim,0,8\n";
// 1023 characters: an event whose time text runs on in blanks.
const std::string kFullText = "usal_uni,2,3" + std::string(1023 - 12, ' ');

// usal_uni,2, has 11 characters. With 1011 zeros after it the 5 is character 1023, the last one
// kept, and the time is 5; with 1012 it is character 1024 and the time is 0. A NUL ends the text
// before the carriage return is looked for, so vsim\r\0 still ends the run. The line itself goes
// on to its newline, even past 3000 more characters.
INSTANTIATE_TEST_SUITE_P(
    Traces, EquivalentTracesTest,
    testing::Values(
        EquivalentCase{"NulEndsTheLineText", kHead + "ured_pak,6,3\0,99\n"s + kTail,
                       kHead + "ured_pak,6,3\n" + kTail},
        EquivalentCase{"NulInTheName", kHead + "ured\0_pak,6,3\n"s + kTail, kHead + kTail},
        EquivalentCase{"NulThenOverlongRest",
                       kHead + "ured_pak,6,3\0"s + std::string(3000, 'x') + "\n" + kTail,
                       kHead + "ured_pak,6,3\n" + kTail},
        EquivalentCase{"CarriageReturnBeforeNul", kHead + "vsim\r\0,5\n"s + kTail, kHead + "vsim\n" + kTail},
        EquivalentCase{"CrlfLineEnds", "ured_uni,1,1\r\nizred_uni,1,4\r\nvsim\r\n",
                       "ured_uni,1,1\nizred_uni,1,4\nvsim\n"},
        EquivalentCase{"BlankLines", "\n\n" + kHead + "\n\r\n" + kTail + "\n", kHead + kTail},
        EquivalentCase{"NoFinalNewline", kHead + "izred_uni,1,4\nvsim,0,8", kHead + kTail},
        EquivalentCase{"TextOf1023CharactersIsWhole",
                       kHead + "usal_uni,2," + std::string(1023 - 12, '0') + "5\n" + kTail,
                       kHead + "usal_uni,2,5\n" + kTail},
        EquivalentCase{"RestBeyond1023CharactersIsSkipped", kHead + kFullText + "usal_pak,9,9\n" + kTail,
                       kHead + "usal_uni,2,3\n" + kTail},
        EquivalentCase{"DigitsBeyond1023CharactersAreNotRead",
                       kHead + "usal_uni,2," + std::string(1023 - 11, '0') + "5\n" + kTail,
                       kHead + "usal_uni,2,0\n" + kTail},
        EquivalentCase{"OverlongLastLineWithoutNewline", kHead + kFullText + "usal_pak,9,9",
                       kHead + "usal_uni,2,3\n"}),
    [](const auto& info) { return std::string(info.param.label); });

class EventTableTest : public testing::TestWithParam<std::pair<const char*, int>> {};

// Numbers the four records so that a test can also look at those that must stay untouched. An
// index other than 0 to 2 gives resourcePak.
ElementStats& recordAt(RunState& state, int index) {
  switch (index) {
    case 0:
      return state.queueUni;
    case 1:
      return state.queuePak;
    case 2:
      return state.resourceUni;
    default:
      return state.resourcePak;
  }
}

TEST_P(EventTableTest, EachNameEntersOrLeavesItsOwnRecordOnly) {
  const auto [enterName, index] = GetParam();
  // ured_uni without its u and with iz in front is izred_uni.
  const std::string leaveName = enterName[0] == 'u' ? "iz"s + (enterName + 1) : "";
  RunState state = run(std::string(enterName) + ",5,1.5\n" + leaveName + ",5,4\n");
  for (int i = 0; i < 4; ++i) {
    const ElementStats& record = recordAt(state, i);
    EXPECT_EQ(record.entries, i == index ? 1 : 0) << "record " << i;
    EXPECT_EQ(record.content, 0) << "record " << i;
    EXPECT_DOUBLE_EQ(record.totalTime, i == index ? 2.5 : 0.0) << "record " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, EventTableTest,
                         testing::Values(std::pair{"ured_uni", 0}, std::pair{"ured_pak", 1},
                                         std::pair{"usal_uni", 2}, std::pair{"usal_pak", 3}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(ReadTraceTest, EndOfRunSetsTimeAndClosesEveryRecordWithoutAddingToTheLists) {
  // Entity 1 is in its queue from 1 to the end at 6, an area of 5, and entity 2 in usal_pak from
  // 2, an area of 4. The 9 of the vsim line must not enter a list.
  RunState state = run("ured_uni,1,1\nusal_pak,2,2\nvsim,9,6\n");
  EXPECT_EQ(state.simTime, 6.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(recordAt(state, i).endTime, 6.0) << "record " << i;
  }
  EXPECT_DOUBLE_EQ(state.queueUni.area, 5.0);
  EXPECT_DOUBLE_EQ(state.resourcePak.area, 4.0);
  EXPECT_EQ(state.queueUni.list.count, 1);
  EXPECT_EQ(state.queuePak.list.count, 0);
  EXPECT_EQ(state.resourcePak.list.find(9), state.resourcePak.list.count);
}

TEST(ReadTraceTest, EndOfRunWithTwentyInsideIsANormalEnd) {
  std::string trace;
  for (int i = 0; i < EntityList::kCapacity; ++i) {
    trace += "usal_uni," + std::to_string(i) + ",1\n";
  }
  // The end at 3 adds 20 * (3 - 1) = 40 to the area and needs no place in the full list. The leave
  // after it is still applied: entity 0 stayed from 1 to 4.
  RunState state = run(trace + "vsim,0,3\nizsal_uni,0,4\n");
  EXPECT_EQ(state.resourceUni.list.count, EntityList::kCapacity - 1);
  EXPECT_DOUBLE_EQ(state.resourceUni.totalTime, 3.0);
  // The close left lastChange at 1, so the leave adds (4 - 1) * 20 to the 40.
  EXPECT_DOUBLE_EQ(state.resourceUni.area, 100.0);
}

TEST(ReadTraceTest, NamesMatchExactlyAndCaseSensitively) {
  const RunState state = run("URED_UNI,1,1\nured_uni ,1,1\n ured_uni,1,1\nured_un,1,1\nured_unii,1,1\n\n");
  EXPECT_EQ(state.queueUni, QueueStats{});
}

TEST(ReadTraceTest, LastLineWithoutNewlineAndCrlfLinesAreApplied) {
  const RunState state = run("ured_uni,1,1\r\n\r\nizred_uni,1,3\r\nvsim,0,4");
  EXPECT_EQ(state.queueUni.entries, 1);
  EXPECT_DOUBLE_EQ(state.queueUni.totalTime, 2.0);
  EXPECT_EQ(state.simTime, 4.0);
}

// A line of the given length whose text, its first 1023 characters, enters
// entity id into the universal queue at time 1. Beyond the text stands an
// event of its own that must never be applied.
std::string enterLineOfLength(EntityId id, std::size_t length) {
  std::string line = "ured_uni," + std::to_string(id) + ",1";
  // Pads the event with blanks to exactly 1023 characters, so that the usal_pak text added next
  // starts at character 1024.
  line.resize(kLineBufferSize - 1, ' ');
  line += "usal_pak,1,1";
  // Cuts or pads to the length asked for: 1023 leaves nothing of the second event, 1025 its first
  // two letters, 5000 all of it. A length shorter than the first event would cut into its fields.
  line.resize(length, ' ');
  return line;
}

TEST(ReadTraceTest, LongLinesAreCutAt1023CharactersAndReadingGoesOn) {
  for (const std::size_t length : {1022u, 1023u, 1024u, 1025u, 5000u}) {
    SCOPED_TRACE(length);
    const std::string line = enterLineOfLength(1, length);
    // The long line comes twice, so reading has to find the next line after each cut. The first
    // stay is 4 - 1 = 3; the second entry remains in the list.
    const RunState state = run(line + "\nizred_uni,1,4\n" + line + "\nvsim,0,8\n");
    EXPECT_EQ(state.queueUni.entries, 2);
    EXPECT_DOUBLE_EQ(state.queueUni.totalTime, 3.0);
    EXPECT_EQ(state.queueUni.list.timeAt(0), 1.0);
    EXPECT_EQ(state.resourcePak.entries, 0);
    EXPECT_EQ(state.simTime, 8.0);
  }
}

TEST(ReadTraceTest, OverlongLastLineWithoutNewlineIsAppliedOnce) {
  const RunState state = run(enterLineOfLength(1, 3000));
  EXPECT_EQ(state.queueUni.entries, 1);
  EXPECT_EQ(state.resourcePak.entries, 0);
}

TEST(ReadTraceTest, LinesAcrossReadBlocksAreAppliedWhole) {
  // Lines of every length from short to overlong, so that line ends and
  // overlong lines fall on every offset of the reader's blocks.
  std::string trace;
  std::int64_t pairs = 0;
  // The length grows by 37 until it passes 2100, then wraps with a new remainder: 2129 is followed
  // by 29 + 37 = 66, where the first round went 20, 57. After the first line it is at least 37,
  // enough for the whole event text.
  for (std::size_t length = 20; trace.size() < 3 * 1024 * 1024; length = length % 2100 + 37) {
    trace += enterLineOfLength(static_cast<EntityId>(pairs), length) + "\n";
    // Leaving at 2 adds 1 to the total time for each pair and keeps the list at one entity at
    // most.
    trace += "izred_uni," + std::to_string(pairs) + ",2\n";
    ++pairs;
  }
  const RunState state = run(trace);
  EXPECT_EQ(state.queueUni.entries, pairs);
  EXPECT_EQ(state.queueUni.content, 0);
  EXPECT_DOUBLE_EQ(state.queueUni.totalTime, static_cast<double>(pairs));
  EXPECT_EQ(state.resourcePak.entries, 0);
}

TEST(ReadTraceTest, StreamNotGoodAtStartAppliesNothing) {
  RunState state;
  std::istringstream in("ured_uni,1,1\n");
  // A stream that has already failed counts as one with nothing to read, not as a read error.
  in.setstate(std::ios::failbit);
  EXPECT_EQ(readTrace(in, state), ReadStatus::endOfInput);
  EXPECT_EQ(state.queueUni.entries, 0);
}

// Hands out its text, then fails the way a file whose read() errs does.
class FailingAfterText : public std::streambuf {
 public:
  explicit FailingAfterText(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  // Called once the text is used up. The input functions of std::istream catch an exception from
  // the buffer and set badbit, which sets this case apart from an ordinary end.
  int_type underflow() override { throw std::runtime_error("read error"); }

 private:
  std::string text_;
};

TEST(ReadTraceTest, AReadErrorIsReportedNotTakenForTheEnd) {
  FailingAfterText buffer("ured_uni,1,1\n");
  std::istream in(&buffer);
  RunState state;
  EXPECT_EQ(readTrace(in, state), ReadStatus::readError);
}

TEST(ReadTraceDeathTest, TheTwentyFirstEntityEndsTheRunWithStatusOne) {
  std::string trace;
  for (int i = 0; i <= EntityList::kCapacity; ++i) {
    trace += "ured_pak," + std::to_string(i) + ",1\n";
  }
  // The statement runs in a child process, so its exit does not end the tests. The ^ and $ allow
  // nothing but this message on standard error.
  EXPECT_EXIT(run(trace), testing::ExitedWithCode(1), "^Greska dodaj id\n$");
}

}  // namespace
}  // namespace tracestat

namespace tracestat {
namespace {

// Random field texts built from the characters that matter to the number
// rules: digit runs across word boundaries, points, exponents, signs, blanks,
// commas, carriage returns and junk (never an x, which strtod would take
// for the start of a hexadecimal number that the time text does not have).
std::string randomField(std::mt19937& random) {
  static constexpr std::string_view kPieces[] = {
      "0", "7", "12345678", "999999999", "2147483648", ".", "e",  "E",
      "+", "-", " ",        "\t",        "z",          ",", "\r", "00000000000000000000"};
  std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
  // With 0 pieces the field is empty; with 6 it can reach 120 characters.
  std::uniform_int_distribution<int> count(0, 6);
  std::string field;
  for (int i = count(random); i > 0; --i) {
    field += kPieces[piece(random)];
  }
  return field;
}

TEST(ApplyLineTest, OnePassReadingAgreesWithTheGeneralSplit) {
  std::mt19937 random(20261222);
  for (int i = 0; i < 200000; ++i) {
    // The random fields can hold commas of their own, which move the field boundaries, and a
    // carriage return may end the line.
    const std::string text = "ured_uni," + randomField(random) + "," + randomField(random);
    const TraceLine expected = splitTraceLine(text);
    // A fresh state for each line, so the entity at index 0 is this line's and the list never
    // fills.
    RunState state;
    applyLine(text, state);
    ASSERT_EQ(state.queueUni.list.count, 1) << text;
    ASSERT_EQ(state.queueUni.list.ids[0], expected.id) << text;
    const double time = state.queueUni.list.timeAt(0);
    ASSERT_TRUE(time == expected.time || (std::isnan(time) && std::isnan(expected.time))) << text;
    ASSERT_EQ(std::signbit(time), std::signbit(expected.time)) << text;
  }
}

TEST(ParseIdTest, AgreesWithStrtolClampedTo32Bits) {
  std::mt19937 random(11);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = randomField(random) + randomField(random);
    const long wide = std::strtol(text.c_str(), nullptr, 10);  // saturates at the 64-bit limits
    // For a run of twenty nines strtol stops at the largest long, and the clamp brings that down
    // to 2147483647, the same as saturating at once.
    const long expected =
        std::clamp<long>(wide, std::numeric_limits<EntityId>::min(), std::numeric_limits<EntityId>::max());
    ASSERT_EQ(parseId(text), expected) << text;
  }
}

TEST(ParseTimeTest, AgreesWithStrtodInTheCLocale) {
  const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  ASSERT_NE(cLocale, nullptr);
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = randomField(random) + randomField(random);
    // No piece has an n or an i, so the texts cannot spell nan, and plain equality is enough here.
    // The explicit locale keeps the expected value independent of the process's own.
    const double expected = strtod_l(text.c_str(), nullptr, cLocale);
    ASSERT_EQ(parseTime(text), expected) << text;
    ASSERT_EQ(std::signbit(parseTime(text)), std::signbit(expected)) << text;
  }
  freelocale(cLocale);
}

}  // namespace
}  // namespace tracestat
