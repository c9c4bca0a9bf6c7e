#include "cli/decompress.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/cli.h"

namespace tracestat::cli {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// A trace of the given number of lines, each a little different, so that it
// compresses well but not to nothing.
std::string traceText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    text +=
        "ured_uni," + std::to_string(i % 97) + ',' + std::to_string(i) + '.' + std::to_string(i % 13) + '\n';
  }
  return text;
}

const std::string kSmall = traceText(30);
// Twice the pipe, and several of the reader's blocks.
const std::string kLarge = traceText(100000);

std::string gzip(std::string_view text) {
  z_stream z{};
  // 16 + MAX_WBITS: a gzip member, as gzip -9n writes it.
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();
  }
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
    std::abort();
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string xz(std::string_view text) {
  std::string out(lzma_stream_buffer_bound(text.size()), '\0');
  std::size_t size = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                              reinterpret_cast<std::uint8_t*>(out.data()), &size, out.size()) != LZMA_OK) {
    std::abort();
  }
  out.resize(size);
  return out;
}

// With the content check sum, as the zstd program writes it, and, when
// sizeless, without the content size, as it writes data from a pipe.
std::string zstdWith(std::string_view text, bool sizeless) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, sizeless ? 0 : 1);
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const std::size_t size = ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size());
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(size)) {
    std::abort();
  }
  out.resize(size);
  return out;
}

std::string zstd(std::string_view text) { return zstdWith(text, false); }

struct Format {
  std::string_view name;
  std::string (*compress)(std::string_view);
};

constexpr Format kFormats[] = {{"gzip", gzip}, {"xz", xz}, {"zstd", zstd}};

// The xz data of text with a dictionary of 2 GiB stated in its block
// header, which the decoder must allocate before it decodes anything.
std::string xzNeedingMemory(std::string_view text) {
  std::string data = xz(text);
  constexpr std::size_t kBlockHeader = 12;  // after the stream header
  const std::size_t headerSize = (static_cast<unsigned char>(data[kBlockHeader]) + 1) * 4;
  // The LZMA2 filter's flags: its ID, the size of its properties (1), the
  // dictionary's size code; code 38 is 2 GiB.
  const std::size_t filter = data.find("\x21\x01"sv, kBlockHeader + 2);
  if (filter >= kBlockHeader + headerSize) {
    std::abort();
  }
  data[filter + 2] = 38;
  const std::size_t checked = headerSize - 4;
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(data.data() + kBlockHeader), static_cast<uInt>(checked));
  for (int i = 0; i < 4; ++i) {
    data[kBlockHeader + checked + i] = static_cast<char>(crc >> (8 * i));
  }
  return data;
}

// A zstd frame whose window descriptor (the byte after the frame header
// descriptor) states a window of 2 GiB.
std::string zstdNeedingMemory(std::string_view text) {
  std::string data = zstdWith(text, true);
  data[5] = static_cast<char>((31 - 10) << 3);
  return data;
}

std::string flipped(std::string data, std::size_t at) {
  data[at] = static_cast<char>(data[at] ^ 0x55);
  return data;
}

// Compares without printing megabytes: the sizes and where they part.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) {
    return ::testing::AssertionSuccess();
  }
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    ++at;
  }
  return ::testing::AssertionFailure() << actual.size() << " bytes read, " << expected.size()
                                       << " expected; first difference at byte " << at;
}

std::string readAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      return text;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// Writes the pieces to fd, one after another with a pause between them, as a
// writer that is slow now and then does, and closes it.
class Feeder {
 public:
  Feeder(int fd, std::vector<std::string> pieces)
      : thread_([fd, pieces = std::move(pieces)] {
          // A reader that stops early makes the writes fail instead.
          sigset_t brokenPipe;
          sigemptyset(&brokenPipe);
          sigaddset(&brokenPipe, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
          for (const std::string& piece : pieces) {
            if (&piece != &pieces.front()) {
              std::this_thread::sleep_for(50ms);
            }
            for (std::string_view rest = piece; !rest.empty();) {
              const ssize_t put = write(fd, rest.data(), rest.size());
              if (put <= 0) {
                close(fd);
                return;
              }
              rest.remove_prefix(static_cast<std::size_t>(put));
            }
          }
          close(fd);
        }) {}
  ~Feeder() { thread_.join(); }

 private:
  std::thread thread_;
};

enum class Carrier { file, pipe, socket };
constexpr Carrier kCarriers[] = {Carrier::file, Carrier::pipe, Carrier::socket};

std::string_view nameOf(Carrier carrier) {
  return carrier == Carrier::file ? "file" : carrier == Carrier::pipe ? "pipe" : "socket";
}

// An input open on one end of a carrier, which the other end fills.
class Source {
 public:
  Source(Carrier carrier, std::vector<std::string> pieces) {
    if (carrier == Carrier::file) {
      // Opened by name, as the tools open it.
      const int memory = memfd_create("trace", MFD_CLOEXEC);
      for (const std::string& piece : pieces) {
        if (write(memory, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
          std::abort();
        }
      }
      fd_ = openInput("/proc/self/fd/" + std::to_string(memory));
      close(memory);
      return;
    }
    int ends[2];
    if ((carrier == Carrier::pipe ? pipe2(ends, O_CLOEXEC) : socketpair(AF_UNIX, SOCK_STREAM, 0, ends)) !=
        0) {
      std::abort();
    }
    feeder_.emplace(ends[1], std::move(pieces));
    source_ = ends[0];
    fd_ = decompressedInput(ends[0]);
  }

  // The descriptor to read from.
  int fd() const { return fd_; }
  // Whether that is the carrier's own, no pipe and thread between.
  bool direct() const {
    struct stat status {};
    return source_ < 0 ? fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) : fd_ == source_;
  }

 private:
  std::optional<Feeder> feeder_;
  int source_ = -1;
  int fd_ = -1;
};

struct Reading {
  std::string bytes;
  std::string fault;
  bool direct = false;
};

Reading readThrough(Carrier carrier, std::vector<std::string> pieces) {
  const Source source(carrier, std::move(pieces));
  Reading reading;
  reading.direct = source.direct();
  reading.bytes = readAll(source.fd());
  reading.fault = closeInput(source.fd());
  return reading;
}

int openDescriptors() {
  int count = 0;
  DIR* folder = opendir("/proc/self/fd");
  while (readdir(folder) != nullptr) {
    ++count;
  }
  closedir(folder);
  return count;
}

// Every test leaves as many descriptors open as it found.
class DecompressTest : public ::testing::Test {
 protected:
  void SetUp() override { descriptors_ = openDescriptors(); }
  void TearDown() override { EXPECT_EQ(openDescriptors(), descriptors_) << "descriptors left open"; }

 private:
  int descriptors_ = 0;
};

TEST_F(DecompressTest, ReadsEveryFormatAsItsUncompressedBytes) {
  for (const Format& format : kFormats) {
    for (const std::string& text : {std::string(), kSmall, kLarge}) {
      const std::string data = format.compress(text);
      for (const Carrier carrier : kCarriers) {
        SCOPED_TRACE(std::string(format.name) + " of " + std::to_string(text.size()) + " bytes from a " +
                     std::string(nameOf(carrier)));
        const Reading reading = readThrough(carrier, {data});
        EXPECT_TRUE(sameBytes(reading.bytes, text));
        EXPECT_EQ(reading.fault, "");
      }
    }
  }
}

TEST_F(DecompressTest, ReadsConcatenatedDataAsOneInput) {
  const std::string first = traceText(5000);
  const std::string second = traceText(7);
  const std::string padding(8, '\0');
  const struct {
    std::string_view what;
    std::string data;
  } cases[] = {
      {"gzip members", gzip(first) + gzip(second) + gzip("")},
      {"a gzip member and zero bytes", gzip(first + second) + padding},
      {"xz streams with stream padding", xz(first) + padding + xz(second)},
      {"zstd frames", zstd(first) + zstdWith(second, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading reading = readThrough(Carrier::file, {c.data});
    EXPECT_TRUE(sameBytes(reading.bytes, first + second));
    EXPECT_EQ(reading.fault, "");
  }
}

TEST_F(DecompressTest, TellsDataCutShortFromWholeData) {
  for (const Format& format : kFormats) {
    const std::string data = format.compress(kLarge);
    for (const std::size_t kept : {data.size() / 2, data.size() - 1, std::size_t{12}}) {
      SCOPED_TRACE(std::string(format.name) + " cut to " + std::to_string(kept) + " bytes");
      const Reading reading = readThrough(Carrier::pipe, {data.substr(0, kept)});
      EXPECT_EQ(reading.fault, "truncated " + std::string(format.name) + " data");
      // What was read is the start of the trace, no byte invented.
      EXPECT_TRUE(sameBytes(reading.bytes, kLarge.substr(0, reading.bytes.size())));
    }
  }
}

TEST_F(DecompressTest, ReportsCorruptDataAndDataNeedingTooMuchMemory) {
  const std::string gzipped = gzip(kSmall);
  const struct {
    std::string_view what;
    std::string data;
    std::string fault;
  } cases[] = {
      {"gzip with a changed byte", flipped(gzipped, gzipped.size() / 2), "corrupt gzip data"},
      {"gzip with a wrong check sum", flipped(gzipped, gzipped.size() - 6), "corrupt gzip data"},
      {"gzip with a wrong length", flipped(gzipped, gzipped.size() - 2), "corrupt gzip data"},
      {"gzip followed by other bytes", gzipped + "ured_uni,1,0\n", "corrupt gzip data"},
      {"gzip followed by zeros and other bytes", gzipped + std::string(3, '\0') + "x", "corrupt gzip data"},
      {"gzip followed by xz", gzipped + xz(kSmall), "corrupt gzip data"},
      {"xz with a changed byte", flipped(xz(kSmall), 40), "corrupt xz data"},
      {"xz followed by other bytes", xz(kSmall) + "ured_uni,1,0\n", "corrupt xz data"},
      {"zstd with a changed byte", flipped(zstd(kSmall), 30), "corrupt zstd data"},
      {"zstd followed by other bytes", zstd(kSmall) + "ured_uni,1,0\n", "corrupt zstd data"},
      {"xz with a 2 GiB dictionary", xzNeedingMemory(kSmall),
       "the xz data needs more than 128 MiB of memory to decompress"},
      {"zstd with a 2 GiB window", zstdNeedingMemory(kSmall),
       "the zstd data needs more than 128 MiB of memory to decompress"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readThrough(Carrier::file, {c.data}).fault, c.fault);
  }
}

TEST_F(DecompressTest, LeavesPlainInputAsItIs) {
  const struct {
    std::string text;
    bool beginsAMagicNumber;  // all of it, a proper beginning of one
  } cases[] = {
      {"", false},
      {"vsim,0,1\n", false},
      {"\x1F", true},
      {"\x1Fured_uni,1,0\n", false},
      {"\xFD"
       "7zXZ",
       true},
      {"(\xB5/", true},
      {"\xEF\xBB\xBFvsim,0,1\n", false},
      {kLarge, false},
  };
  for (const auto& c : cases) {
    for (const Carrier carrier : kCarriers) {
      SCOPED_TRACE(std::to_string(c.text.size()) + " bytes from a " + std::string(nameOf(carrier)));
      const Reading reading = readThrough(carrier, {c.text});
      EXPECT_TRUE(sameBytes(reading.bytes, c.text));
      EXPECT_EQ(reading.fault, "");
      // A file is looked at without being read, and so is any other input
      // that holds more than the beginning of a magic number.
      EXPECT_EQ(reading.direct, carrier == Carrier::file || !c.beginsAMagicNumber);
    }
  }
}

TEST_F(DecompressTest, TellsAMagicNumberWrittenInPieces) {
  const std::string gzipped = gzip(kSmall);
  const std::string zstdData = zstd(kSmall);
  const struct {
    std::string_view what;
    std::vector<std::string> pieces;
    std::string text;
  } cases[] = {
      {"gzip after its first byte", {gzipped.substr(0, 1), gzipped.substr(1)}, kSmall},
      {"zstd after two bytes, then after four",
       {zstdData.substr(0, 2), zstdData.substr(2, 2), zstdData.substr(4)},
       kSmall},
      {"text after gzip's first byte", {"\x1F", "ured_uni,1,0\n"}, "\x1Fured_uni,1,0\n"},
      {"text after most of xz's magic number",
       {"\xFD"
        "7z",
        "XZ", "!\nvsim,0,1\n"},
       "\xFD"
       "7zXZ!\nvsim,0,1\n"},
      {"a long text after zstd's first byte", {"(", kLarge}, "(" + kLarge},
  };
  for (const Carrier carrier : {Carrier::pipe, Carrier::socket}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " from a " + std::string(nameOf(carrier)));
      const Reading reading = readThrough(carrier, c.pieces);
      EXPECT_TRUE(sameBytes(reading.bytes, c.text));
      EXPECT_EQ(reading.fault, "");
    }
  }
}

// Closes fd as a reader that stops early does; fails the test if that does
// not return, for the thread waits on, within seconds.
void closeEarly(int fd) {
  auto closing = std::async(std::launch::async, [fd] { return closeInput(fd); });
  ASSERT_EQ(closing.wait_for(10s), std::future_status::ready) << "closeInput waits for the thread";
  EXPECT_EQ(closing.get(), "");
}

TEST_F(DecompressTest, EndsTheThreadWhenTheReaderStopsEarly) {
  // The thread is waiting to write to the full pipe: the write fails with
  // EPIPE, and SIGPIPE, which would end this program, goes with the thread.
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const Source source(Carrier::file, {format.compress(kLarge)});
    char some[4096];
    ASSERT_GT(read(source.fd(), some, sizeof some), 0);
    std::this_thread::sleep_for(50ms);
    closeEarly(source.fd());
  }
}

TEST_F(DecompressTest, EndsTheThreadWhenTheReaderStopsWhileTheSourceStalls) {
  // The writer of the source pipe has given half of the data and waits.
  const std::string data = gzip(traceText(2000));
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(write(ends[1], data.data(), data.size() / 2), static_cast<ssize_t>(data.size() / 2));
  const int fd = decompressedInput(ends[0]);
  ASSERT_NE(fd, ends[0]);
  char some[16];
  ASSERT_GT(read(fd, some, sizeof some), 0);
  closeEarly(fd);
  close(ends[1]);
}

TEST_F(DecompressTest, KeepsSeveralInputsApart) {
  // As the summary reads several files at once, each in a thread of its own.
  const std::string texts[] = {traceText(40000), traceText(30000), traceText(20000)};
  std::vector<std::future<Reading>> readings;
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    readings.push_back(std::async(std::launch::async, [&, i] {
      return readThrough(i == 0 ? Carrier::pipe : Carrier::file, {kFormats[i].compress(texts[i])});
    }));
  }
  for (std::size_t i = 0; i < std::size(kFormats); ++i) {
    SCOPED_TRACE(kFormats[i].name);
    const Reading reading = readings[i].get();
    EXPECT_TRUE(sameBytes(reading.bytes, texts[i]));
    EXPECT_EQ(reading.fault, "");
  }
}

TEST_F(DecompressTest, LeavesStandardInputOpenAfterCompressedData) {
  const int saved = dup(STDIN_FILENO);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
  close(ends[0]);
  const Feeder feeder(ends[1], {gzip(kSmall)});
  const int fd = openInput("-");
  EXPECT_NE(fd, STDIN_FILENO);
  EXPECT_TRUE(sameBytes(readAll(fd), kSmall));
  EXPECT_EQ(closeInput(fd), "");
  EXPECT_NE(fcntl(STDIN_FILENO, F_GETFD), -1);
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace
}  // namespace tracestat::cli
