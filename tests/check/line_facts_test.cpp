// The reading of an unusual line into the facts its checks share.
#include "check/line_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/event_names.h"
#include "support/line_scans.h"
#include "support/padded_line.h"

namespace tracestat {
namespace {

using namespace std::string_literals;
using namespace testing_support;

// The bytes the reading of a line's facts looks for, as the padding around
// a text, so that a reading that strays beyond the text shows.
constexpr std::string_view kLookedFor{"\r;\xFF \t|", 6};

// Each row is read once by every line scan the machine offers, and all must give the same facts.
// The near misses matter most: 0,ured_uni,1,0.0 is indexed, but 1x,vsim is not because 1x is no
// plain number, and 0,Vsim is not because the name behind the index must match exactly.
TEST(LineFactsTest, TellWhatALineIsAndWhichEventItLooksLike) {
  // 40 bytes exceed one 32-byte AVX2 register, so what follows them is found only if the scan goes
  // on past its first load.
  const std::string far(40, 'x');
  const struct {
    std::string text;
    // Headers and the byte order mark count on the first line alone. Elsewhere the same bytes make
    // an ordinary unknown name, and the mark's bytes then count as non-ASCII.
    bool firstLine;
    LineShape shape;
    bool read;  // tracestat reads an event, and so its fields, from it
    // Stays none for an event that was read as written, since there is nothing to suggest; for
    // indexed and marked lines it names the event behind the number or the mark.
    Event looksLike;
    bool nonAscii;
  } cases[] = {
      {"ured_uni,1,1", false, LineShape::event, true, Event::none, false},
      {"vsim", false, LineShape::event, true, Event::none, false},
      {"Vsim,0,1", false, LineShape::name, false, Event::vsim, false},
      {"izsal_pakk,1,1", false, LineShape::name, false, Event::izsalPak, false},
      {"\"izred_pak\",1,1", false, LineShape::name, false, Event::izredPak, false},
      {"ured_uni;1;1", false, LineShape::name, false, Event::uredUni, false},
      {"'usal_uni'\t1\t1", false, LineShape::name, false, Event::usalUni, false},
      {"ured_uni;", false, LineShape::name, false, Event::uredUni, false},
      {"stanje_modela,1,0.353", false, LineShape::name, false, Event::none, false},
      {"a b,1,1", false, LineShape::name, false, Event::none, false},
      {"\xC3\xA9,1,1", false, LineShape::name, false, Event::none, true},
      {far + "\xC2\xA0", false, LineShape::name, false, Event::none, true},
      {"# vsim,0,1", false, LineShape::comment, false, Event::none, false},
      {" \t ", false, LineShape::blank, false, Event::none, false},
      {",1,1", false, LineShape::noName, false, Event::none, false},
      {"event,id,time", true, LineShape::header, false, Event::none, false},
      {"event,id,time", false, LineShape::name, false, Event::none, false},
      {",event,id,time", true, LineShape::header, false, Event::none, false},
      {",name,id,time", true, LineShape::header, false, Event::none, false},
      {",event,id", true, LineShape::noName, false, Event::none, false},
      {",,id,time", true, LineShape::noName, false, Event::none, false},
      {"0,ured_uni,1,0.0", false, LineShape::indexed, false, Event::uredUni, false},
      {"17,vsim,0,2.5", false, LineShape::indexed, false, Event::vsim, false},
      {"1x,vsim,0,2.5", false, LineShape::name, false, Event::none, false},
      {"0,Vsim,0,2.5", false, LineShape::name, false, Event::none, false},
      {"0", false, LineShape::name, false, Event::none, false},
      {"\xEF\xBB\xBFvsim,0,1", true, LineShape::markedEvent, false, Event::vsim, false},
      {"\xEF\xBB\xBFvsim,0,1", false, LineShape::name, false, Event::none, true},
      {"ured_uni,1,0\rizred_uni,1,0", false, LineShape::innerReturn, true, Event::none, false},
      {far + "\rx", false, LineShape::innerReturn, false, Event::none, false},
      {far + "\r\r", false, LineShape::name, false, Event::none, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    // The padding consists of the bytes searched for, so one byte read too far would turn up as a
    // false return, separator or non-ASCII byte.
    const PaddedLine padded(c.text, kLookedFor);
    const Event event = findEvent(padded.line());
    for (const LineScan scan : availableLineScans()) {
      // The scan is a template argument and has to be known at compile time, so the value of the
      // loop selects between two instantiations.
      const LineFacts facts = scan == LineScan::avx2
                                  ? readLineFacts<LineScan::avx2>(padded.line(), event, c.firstLine)
                                  : readLineFacts<LineScan::portable>(padded.line(), event, c.firstLine);
      EXPECT_EQ(facts.shape, c.shape);
      EXPECT_EQ(facts.looksLike, c.looksLike);
      EXPECT_EQ(facts.nonAscii, c.nonAscii);
      // The shape alone does not tell this: an innerReturn line has fields when an event name
      // starts it and none when forty x do.
      EXPECT_EQ(facts.fields.has_value(), c.read);
    }
  }
}

// A suggestion is made for exactly one edit, where swapping two neighbours counts as one. Two
// added characters, as in uredd_unii, already give an empty name.
TEST(LineFactsTest, SuggestsTheEventOneSlipAway) {
  EXPECT_EQ(suggestEvent("izsal_paK").name, "izsal_pak");
  // Two blanks would be two edits, so they have to be stripped before the comparison.
  EXPECT_EQ(suggestEvent(" vsim\t").name, "vsim");
  EXPECT_EQ(suggestEvent("vism").event, Event::vsim);
  EXPECT_EQ(suggestEvent("ured_un").name, "ured_uni");
  EXPECT_EQ(suggestEvent("uredd_unii").name, "");
  EXPECT_EQ(suggestEvent("").name, "");
  EXPECT_TRUE(oneEditApart("ab", "ba"));
  // Swapping a and c across the b is not a swap of neighbours and costs two replacements.
  EXPECT_FALSE(oneEditApart("abc", "cba"));
  // Equal texts are no edit apart, so a true result also says that the texts differ.
  EXPECT_FALSE(oneEditApart("same", "same"));
}

}  // namespace
}  // namespace tracestat
