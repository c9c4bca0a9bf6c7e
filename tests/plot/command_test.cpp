// The whole command, run in the test's own process on files in a folder of
// its own: where the picture and the data may go, and where they may not.

#include "plot/command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorked =
    "ured_uni,1,0\nizred_uni,1,0\nusal_uni,1,0\nured_uni,2,1\nizred_uni,2,1\nusal_uni,2,1\n"
    "ured_uni,3,2\nured_uni,5,2.5\nured_pak,4,2.5\nizred_pak,4,2.5\nusal_pak,4,2.5\nured_pak,6,3\n"
    "izsal_uni,1,3\nizred_uni,3,3\nusal_uni,3,3\nizsal_pak,4,4\nizred_pak,6,4\nusal_pak,6,4\n"
    "izsal_uni,2,5\nizred_uni,5,5\nusal_uni,5,5\nizsal_pak,6,5.5\nvsim,0,6\n";

struct Result {
  int status = 0;
  std::string errors;
};

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Command : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tracestat-plot-test.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    std::ofstream(dir_ / "run.trace") << kWorked;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  // Runs the command with standard output sent to out, a descriptor; "-"
  // and the paths given through path() as they are.
  Result run(const std::vector<std::string>& args, int out) {
    std::vector<const char*> argv{"tracestat-plot"};
    for (const std::string& arg : args) {
      argv.push_back(arg.c_str());
    }
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(out, STDOUT_FILENO);
    testing::internal::CaptureStderr();
    Result result;
    result.status = tracestat::plotCommand(static_cast<int>(argv.size()), argv.data());
    result.errors = testing::internal::GetCapturedStderr();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    return result;
  }

  // Runs it with standard output sent to a file of the folder, stdout.
  Result run(const std::vector<std::string>& args) {
    const int out = ::open(path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const Result result = run(args, out);
    ::close(out);
    return result;
  }

  fs::path dir_;
};

TEST_F(Command, RefusesTwoNamesOfOneFileWhateverTheNames) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  fs::create_symlink("w.svg", dir_ / "link.svg");
  const std::string w = path("w.svg");
  const std::string dotted = (dir_ / "." / "w.svg").string();
  const std::string link = path("link.svg");
  const std::string trace = path("run.trace");
  const std::string second = path("second.trace");
  std::ofstream(dir_ / "second.trace") << kWorked;
  const Case cases[] = {
      {"./ before the name",
       {"--data", dotted, "-o", w, trace},
       "\"" + w + "\" (the picture) and \"" + dotted + "\" (the data) are one file"},
      {"a link to the picture",
       {"-o", w, "--data", link, trace},
       "\"" + w + "\" (the picture) and \"" + link + "\" (the data) are one file"},
      {"/dev/stdout and standard output",
       {"-o", "/dev/stdout", "--data", "-", trace},
       "\"/dev/stdout\" (the picture) and standard output (the data) are one file"},
      {"standard output and /dev/stdout",
       {"-o", "-", "--data", "/dev/stdout", trace},
       "standard output (the picture) and \"/dev/stdout\" (the data) are one file"},
      {"the picture over the trace", {"-o", trace, trace}, "\"" + trace + "\" (the picture) is the trace"},
      {"the picture over the second of many traces",
       {"-o", second, trace, second},
       "\"" + second + "\" (the picture) is the trace \"" + second + "\""},
      {"the data over the trace read from standard input",
       {"-o", w, "--data", "/dev/stdin"},
       "\"/dev/stdin\" (the data) is the trace standard input"},
  };
  for (const bool existing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (existing ? ", over a file" : ", a new file"));
      if (existing) {
        std::ofstream(dir_ / "w.svg") << "old";
      }
      const int in = ::open(trace.c_str(), O_RDONLY);
      const int savedIn = ::dup(STDIN_FILENO);
      ::dup2(in, STDIN_FILENO);
      const Result result = run(c.args);
      ::dup2(savedIn, STDIN_FILENO);
      ::close(savedIn);
      ::close(in);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(result.errors.rfind("tracestat-plot: " + c.message, 0), 0u) << result.errors;
      EXPECT_NE(result.errors.find("(see --help)\n"), std::string::npos) << result.errors;
      EXPECT_EQ(contentOf(dir_ / "run.trace"), kWorked);
      EXPECT_EQ(contentOf(dir_ / "second.trace"), kWorked);
      EXPECT_EQ(contentOf(dir_ / "stdout"), "");
      // Nothing written, and a file the refusal made is gone again.
      EXPECT_EQ(fs::exists(dir_ / "w.svg"), existing);
      if (existing) {
        EXPECT_EQ(contentOf(dir_ / "w.svg"), "old");
      }
      fs::remove(dir_ / "w.svg");
    }
  }
}

TEST_F(Command, WritesTheNullDeviceTwiceAndTwoFilesApart) {
  // As a benchmark sends both away.
  const int null = ::open("/dev/null", O_WRONLY);
  EXPECT_EQ(run({"-o", "/dev/null", "--data", "-", path("run.trace")}, null).status, 0);
  ::close(null);
  std::ofstream(dir_ / "w.svg") << std::string(100000, 'x');  // longer than the picture
  const Result result = run({"-o", path("w.svg"), "--data", path("w.csv"), path("run.trace")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors, "");
  const std::string svg = contentOf(dir_ / "w.svg");
  EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 40);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_TRUE(contentOf(dir_ / "w.csv").starts_with("series,start,end,"));
}

TEST_F(Command, WritesNoPictureToATerminalUnlessAskedTo) {
  int terminal = -1;
  int follower = -1;
  ASSERT_EQ(::openpty(&terminal, &follower, nullptr, nullptr, nullptr), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{path("run.trace")}, {"--data", path("w.csv"), path("run.trace")}}) {
    const Result result = run(args, follower);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.errors,
              "tracestat-plot: standard output is a terminal: name a file for the picture with -o FILE, or "
              "send standard output to a file or a pipe (see --help)\n");
    EXPECT_FALSE(fs::exists(dir_ / "w.csv"));
  }
  // -o - is asked for. The terminal's end is read while the picture is
  // written, or it would fill the terminal's buffer and wait; it ends when
  // the last descriptor of the other end is closed.
  std::string shown;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) {
      shown.append(buffer, static_cast<std::size_t>(got));
    }
  });
  const Result asked = run({"-o", "-", "--data", path("w.csv"), path("run.trace")}, follower);
  ::close(follower);
  reader.join();
  ::close(terminal);
  EXPECT_EQ(asked.status, 0);
  EXPECT_TRUE(shown.starts_with("<?xml")) << shown.substr(0, 40);
  EXPECT_NE(shown.find("</svg>"), std::string::npos);
}

// A generated run of so many events.
std::string generatedTrace(int seed, int events) {
  const std::string command = std::string(TRACESTAT_GEN_BINARY) + " --events " + std::to_string(events) +
                              " --seed " + std::to_string(seed);
  FILE* const pipe = ::popen(command.c_str(), "r");
  std::string trace;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    trace.append(buffer, got);
  }
  EXPECT_EQ(::pclose(pipe), 0);
  return trace;
}

// Many runs read at once are taken in the order named: the picture, the
// data, what standard error says and the status are those of one trace
// after another, for runs of unequal lengths, spoilt ones among them, and
// up to a trace that cannot be read, after which nothing more is said.
TEST_F(Command, ReadsManyRunsAtOnceIntoTheSameBytes) {
  std::vector<std::string> traces;
  for (int seed = 1; seed <= 9; ++seed) {
    traces.push_back(path(("run" + std::to_string(seed) + ".trace").c_str()));
    std::ofstream(traces.back()) << generatedTrace(seed, 2000 + 1500 * (seed % 4));
  }
  // A 21st entity in the universal queue, late enough to leave the runs a
  // stretch in common, and a run with no end line.
  std::string overflowing;
  for (int id = 1; id <= 21; ++id) {
    overflowing += "ured_uni," + std::to_string(id) + "," + std::to_string(40 * id) + "\n";
  }
  std::ofstream(dir_ / "overflowing.trace") << overflowing << "vsim,0,30\n";
  std::ofstream(dir_ / "unended.trace") << generatedTrace(12, 3000).substr(0, 40000);
  const std::vector<std::string> spoilt{path("overflowing.trace"), path("unended.trace")};
  traces.insert(traces.begin() + 3, spoilt.begin(), spoilt.end());
  // Not there, and a folder: neither can be read.
  std::vector<std::string> failing = traces;
  failing.insert(failing.begin() + 6, path("missing.trace"));
  failing.insert(failing.begin() + 8, dir_.string());

  struct Output {
    Result result;
    std::string picture;
    std::string data;
  };
  const auto draw = [&](const std::vector<std::string>& files, const std::string& jobs,
                        const std::vector<std::string>& options) {
    std::vector<std::string> args{"-j", jobs, "-o", path("w.svg"), "--data", path("w.csv")};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files.begin(), files.end());
    fs::remove(dir_ / "w.svg");
    fs::remove(dir_ / "w.csv");
    Output output{run(args), "", ""};
    if (fs::exists(dir_ / "w.svg")) {
      output.picture = contentOf(dir_ / "w.svg");
      output.data = contentOf(dir_ / "w.csv");
    }
    return output;
  };
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--from", "100", "--warmup", "150", "--window", "3"}}) {
    SCOPED_TRACE(testing::Message() << options.size() << " options");
    const Output one = draw(traces, "1", options);
    ASSERT_EQ(one.result.status, 1) << one.result.errors;
    ASSERT_NE(one.result.errors.find("overflowing.trace\": line 21"), std::string::npos);
    ASSERT_NE(one.result.errors.find("unended.trace\": a spoilt run"), std::string::npos);
    ASSERT_TRUE(one.picture.ends_with("</svg>\n"));
    ASSERT_NE(one.data.find("\npercentile,p,value\n"), std::string::npos);
    const Output oneFailing = draw(failing, "1", options);
    EXPECT_EQ(oneFailing.result.status, 2);
    EXPECT_TRUE(oneFailing.result.errors.ends_with("cannot open \"" + path("missing.trace") +
                                                   "\": No such file or directory\n"))
        << oneFailing.result.errors;
    EXPECT_EQ(oneFailing.picture, "");
    for (const char* jobs : {"2", "4", "16"}) {
      SCOPED_TRACE(testing::Message() << "-j " << jobs);
      const Output many = draw(traces, jobs, options);
      EXPECT_EQ(many.result.status, one.result.status);
      EXPECT_EQ(many.result.errors, one.result.errors);
      EXPECT_TRUE(many.picture == one.picture);
      EXPECT_TRUE(many.data == one.data);
      const Output manyFailing = draw(failing, jobs, options);
      EXPECT_EQ(manyFailing.result.status, oneFailing.result.status);
      EXPECT_EQ(manyFailing.result.errors, oneFailing.result.errors);
      EXPECT_EQ(manyFailing.picture, "");
    }
  }
}

}  // namespace
