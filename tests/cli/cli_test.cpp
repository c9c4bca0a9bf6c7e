/*
 * Checks the command line helpers by the exact text and status a user would get from them. File
 * names are compared in their shown form and inside error messages, and wrapped help text
 * character by character. The standard input test swaps descriptor 0 for the length of the test
 * and puts it back, since all tests of the program share that descriptor. The parsing test runs
 * each argument list through a fresh parser, with both output streams captured around the call.
 */
#include "cli/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>
#include <vector>

namespace tracestat::cli {
namespace {

constexpr Tool kTool{"tool", "1.2.3"};

TEST(CliTest, ShowsFileNamesEscapedAndQuoted) {
  EXPECT_EQ(shownName("-"), "standard input");
  EXPECT_EQ(shownName("run 1.trace"), "\"run 1.trace\"");
  EXPECT_EQ(shownName("a\"b\n\x1b[2J"), "\"a\\\"b\\n\\x1B[2J\"");
}

TEST(CliTest, NamesAFileThatCannotBeOpenedOrRead) {
  const std::string file = "no/such\x1b.trace";
  EXPECT_EQ(openInput(file), -1);
  // errno must still hold what openInput left, so no call that could change it may come between
  // these two checks.
  EXPECT_EQ(cannotOpen(file, errno), "cannot open \"no/such\\x1B.trace\": No such file or directory");
  EXPECT_EQ(cannotRead("-", EISDIR), "cannot read standard input: Is a directory");
}

TEST(CliTest, StandardInputIsNeverClosed) {
  // openInput looks at the first bytes of standard input, which would wait
  // on whatever the test runner's standard input is: an empty one instead.
  const int saved = dup(STDIN_FILENO);
  const int empty = open("/dev/null", O_RDONLY);
  ASSERT_GE(saved, 0);
  ASSERT_GE(empty, 0);
  ASSERT_EQ(dup2(empty, STDIN_FILENO), STDIN_FILENO);
  // Descriptor 0 now refers to the same open file, so this extra descriptor is no longer needed.
  close(empty);
  const int fd = openInput("-");
  EXPECT_EQ(fd, STDIN_FILENO);
  EXPECT_EQ(closeInput(fd), "");
  // fcntl gives -1 for a closed descriptor, so any other result shows that 0 is still open after
  // closeInput.
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
  dup2(saved, STDIN_FILENO);
  close(saved);
}

// An empty status means that parse lets the program carry on; a number is the status to exit with.
// Standard output is compared only by its start, as help goes on after the usage line, but
// standard error must match whole.
struct ParseCase {
  std::vector<const char*> argv;
  std::optional<int> status;
  std::string stdoutStart;
  std::string stderrText;
};

TEST(CliTest, WrapsHelpBetweenWordsAtTheWidth) {
  struct Case {
    std::string_view text;
    std::size_t width;
    std::size_t indent;
    std::string_view wrapped;
  };
  // The width counts the indent-free first line too: "one two three" has 13 characters, so it fits
  // in 13, while at 12 "three" moves to a new line behind 2 spaces.
  const Case cases[] = {
      {"one two three", 0, 0, "one two three"},  // no width: as it is
      {"one two three", 7, 0, "one two\nthree"},
      {"one two three", 13, 0, "one two three"},  // exactly the width fits
      {"one two three", 12, 2, "one two\n  three"},
      {"a  b", 10, 0, "a b"},
      {"first\n\nsecond para", 8, 0, "first\n\nsecond\npara"},  // paragraphs stay apart
      {"tiny enormousword x", 5, 0, "tiny\nenormousword\nx"},   // a longer word stays whole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapText(c.text, c.width, c.indent), c.wrapped) << c.text << " at " << c.width;
  }
}

TEST(CliTest, ParsesOrEndsWithTheRightStatus) {
  const std::vector<ParseCase> cases = {
      {{"tool", "x"}, std::nullopt, "", ""},
      {{"tool", "--version"}, 0, "tool 1.2.3\n", ""},
      {{"tool", "--help"}, 0, "Usage: tool", ""},
      {{"tool", "-n", "many"}, kTrouble, "", "tool: Could not convert: -n = many (see --help)\n"},
      {{"tool", "--bogus"},
       kTrouble,
       "",
       "tool: The following argument was not expected: --bogus (see --help)\n"},
      {{"tool", "-c", "0.5", "-f", "csv"}, std::nullopt, "", ""},
      {{"tool", "-c", "1"},
       kTrouble,
       "",
       "tool: -c: must be a number greater than 0 and less than 1, not '1' (see --help)\n"},
      {{"tool", "-c", "0.5x"},
       kTrouble,
       "",
       "tool: -c: must be a number greater than 0 and less than 1, not '0.5x' (see --help)\n"},
      {{"tool", "-c", "nan"},
       kTrouble,
       "",
       "tool: -c: must be a number greater than 0 and less than 1, not 'nan' (see --help)\n"},
      {{"tool", "-p", "1e308"}, std::nullopt, "", ""},
      {{"tool", "-p", "0"},
       kTrouble,
       "",
       "tool: -p: must be a number greater than 0, not '0' (see --help)\n"},
      {{"tool", "-f", "xml"}, kTrouble, "", "tool: -f: must be one of text, csv, not 'xml' (see --help)\n"},
  };
  for (const ParseCase& c : cases) {
    CLI::App app;
    setUp(app, kTool);
    int number = 0;
    std::vector<std::string> files;
    app.add_option("-n", number);
    double level = 0.0;
    double positive = 0.0;
    std::string format;
    app.add_option("-c", level)->check(between(0.0, 1.0));
    // Both bounds are exclusive. With infinity as the upper one, 1e308 passes and the message for
    // 0 names the lower bound alone.
    app.add_option("-p", positive)->check(between(0.0, std::numeric_limits<double>::infinity()));
    app.add_option("-f", format)->check(oneOf({"text", "csv"}));
    app.add_option("FILE", files);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::optional<int> status = parse(app, kTool, static_cast<int>(c.argv.size()), c.argv.data());
    // Both captures end before the first check, so that a failure message reaches the real output.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.argv[1];
    EXPECT_TRUE(out.starts_with(c.stdoutStart)) << out;
    EXPECT_EQ(err, c.stderrText);
  }
}

}  // namespace
}  // namespace tracestat::cli
