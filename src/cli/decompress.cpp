#include "cli/decompress.h"

#include <fcntl.h>
#include <lzma.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

namespace tracestat::cli {
namespace {

using namespace std::string_view_literals;

enum class Compression : std::uint8_t { none, gzip, xz, zstd };

struct Magic {
  std::string_view bytes;
  Compression compression;
};

constexpr Magic kMagics[] = {
    {"\x1F\x8B"sv, Compression::gzip},
    {"\xFD"
     "7zXZ\0"sv,
     Compression::xz},
    {"\x28\xB5\x2F\xFD"sv, Compression::zstd},
};

constexpr std::size_t kLongestMagic =
    std::ranges::max(kMagics, {}, [](const Magic& m) { return m.bytes.size(); }).bytes.size();

Compression compressionOf(std::string_view start) {
  for (const Magic& magic : kMagics) {
    if (start.starts_with(magic.bytes)) {
      return magic.compression;
    }
  }
  return Compression::none;
}

// Whether more bytes after start could still make it a magic number.
bool mayBecomeMagic(std::string_view start) {
  return std::ranges::any_of(kMagics, [&](const Magic& magic) {
    return magic.bytes.size() > start.size() && magic.bytes.starts_with(start);
  });
}

// How much is read from the source and written to the pipe at a time: the
// size of the line reader's block, so that each of its reads finds one whole.
constexpr std::size_t kChunk = 256 * 1024;

// The pipe holds four chunks: the decompressing thread works ahead while the
// reader takes a block, and each of them wakes the other less often than the
// 64 KiB a pipe holds by default would make them. A system that allows less
// keeps its default, which only costs time.
constexpr int kPipeSize = 4 * kChunk;

// The decoders use a few kilobytes of stack, and every thread's share of the
// program's thread-local storage (the line reader keeps its block there) is
// taken from its stack too: 1 MiB holds both with room to spare, where the
// 8 MiB default would take eight times the address space.
constexpr std::size_t kStackSize = 1024 * 1024;

// No input may make a decoder take more memory than this: the largest window
// zstd's own levels use (2^27 bytes, its default bound), and twice the
// dictionary of xz's largest preset. A file that needs more is refused.
constexpr int kZstdWindowLogMax = 27;
constexpr std::uint64_t kMemoryLimit = std::uint64_t{1} << kZstdWindowLogMax;
constexpr std::string_view kTooMuchMemory = " data needs more than 128 MiB of memory to decompress";
static_assert(kMemoryLimit == 128 * 1024 * 1024);

// Memory running out ends the tool as it does anywhere else, where the tool
// has said how (with the new handler); returns where it has not.
void memoryRanOut() {
  if (const std::new_handler handler = std::get_new_handler()) {
    handler();
  }
}

// The first bytes of an input, looked at without taking them off it.
struct Peek {
  long count = -1;     // how many; -1 when they cannot be looked at so
  bool whole = false;  // fewer than asked for means the input holds no more
};

Peek peekFile(int fd, char* at, std::size_t size) {
  const off_t offset = ::lseek(fd, 0, SEEK_CUR);
  if (offset < 0) {
    return {};
  }
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, at + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return {};
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return {static_cast<long>(got), true};
}

// tee(2) copies what a pipe holds into another pipe and leaves it where it
// was; it waits until the pipe holds something or has no writer left.
Peek peekPipe(int fd, char* at, std::size_t size) {
  int probe[2];
  if (::pipe2(probe, O_CLOEXEC) != 0) {
    return {};
  }
  ssize_t got = 0;
  do {
    got = ::tee(fd, probe[1], size, 0);
  } while (got < 0 && errno == EINTR);
  // A new pipe holds far more than a magic number: one read takes it all.
  if (got > 0) {
    got = ::read(probe[0], at, static_cast<std::size_t>(got));
  }
  ::close(probe[0]);
  ::close(probe[1]);
  return {got, false};
}

Peek peekSocket(int fd, char* at, std::size_t size) {
  ssize_t got = 0;
  do {
    got = ::recv(fd, at, size, MSG_PEEK);
  } while (got < 0 && errno == EINTR);
  return {got, false};
}

Peek peek(int fd, const struct stat& status, char* at, std::size_t size) {
  if (S_ISREG(status.st_mode)) {
    return peekFile(fd, at, size);
  }
  if (S_ISFIFO(status.st_mode)) {
    return peekPipe(fd, at, size);
  }
  if (S_ISSOCK(status.st_mode)) {
    return peekSocket(fd, at, size);
  }
  return {};
}

// One input being decompressed into a pipe by a thread of its own.
struct Decompression {
  int source = -1;
  bool waitsForSource = false;  // a source that may stall: a pipe, a socket
  Compression compression = Compression::none;
  std::string taken;  // the source's first bytes, read off it to tell its compression
  std::size_t takenUsed = 0;
  int sink = -1;  // the pipe's write end
  pthread_t thread{};
  std::string fault;  // why the data could not be read whole; empty when they could

  // Up to room bytes of the compressed data into at: the count, 0 at their
  // end, or -1 when the thread is to stop (a failed read, said in fault, or
  // the reader gone).
  long read(unsigned char* at, std::size_t room);

  // Writes all of the bytes to the pipe; false when the thread is to stop
  // (the reader gone, or a failed write, said in fault).
  bool write(const unsigned char* data, std::size_t size);

  void outOfMemory() {
    memoryRanOut();
    fault = "out of memory";
  }

 private:
  bool readerGone();
};

// Waits until the source has something to read or the reader has closed its
// end of the pipe, which a write would tell only once the source gave more:
// a source that stalls would keep the thread, and whoever waits for it,
// waiting.
bool Decompression::readerGone() {
  std::array<pollfd, 2> ends = {{{source, POLLIN, 0}, {sink, 0, 0}}};
  while (::poll(ends.data(), ends.size(), -1) < 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return (ends[1].revents & POLLERR) != 0;
}

long Decompression::read(unsigned char* at, std::size_t room) {
  if (takenUsed < taken.size()) {
    const std::size_t count = std::min(room, taken.size() - takenUsed);
    std::memcpy(at, taken.data() + takenUsed, count);
    takenUsed += count;
    return static_cast<long>(count);
  }
  if (waitsForSource && readerGone()) {
    return -1;
  }
  for (;;) {
    const ssize_t got = ::read(source, at, room);
    if (got >= 0) {
      return got;
    }
    if (errno != EINTR) {
      fault = std::strerror(errno);
      return -1;
    }
  }
}

bool Decompression::write(const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(sink, data, size);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0) {
      if (errno != EPIPE) {
        fault = std::strerror(errno);
      }
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// The two buffers of one decompression, on the heap: together larger than a
// small stack.
struct Buffers {
  std::unique_ptr<unsigned char[]> in{new unsigned char[kChunk]};
  std::unique_ptr<unsigned char[]> out{new unsigned char[kChunk]};
};

// The source's bytes as they are, after those read off it.
void passOn(Decompression& work) {
  Buffers buffers;
  for (;;) {
    const long got = work.read(buffers.in.get(), kChunk);
    if (got <= 0 || !work.write(buffers.in.get(), static_cast<std::size_t>(got))) {
      return;
    }
  }
}

struct Inflater {
  z_stream stream{};
  ~Inflater() { inflateEnd(&stream); }
};

void inflateGzip(Decompression& work) {
  Buffers buffers;
  Inflater inflater;
  z_stream& z = inflater.stream;
  // 16 + MAX_WBITS: gzip members alone, the header and the trailer's check
  // sum and length checked.
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
    work.outOfMemory();
    return;
  }
  // After a member, gzip takes further bytes for another member, except that
  // zero bytes to the end are padding, as a tape or a block device leaves.
  enum class Place : std::uint8_t { member, afterMember, padding };
  Place place = Place::member;
  bool ended = false;
  for (;;) {
    if (z.avail_in == 0 && !ended) {
      const long got = work.read(buffers.in.get(), kChunk);
      if (got < 0) {
        return;
      }
      ended = got == 0;
      z.next_in = buffers.in.get();
      z.avail_in = static_cast<uInt>(got);
    }
    if (place != Place::member) {
      if (z.avail_in == 0) {
        if (ended) {
          return;
        }
        continue;
      }
      if (place == Place::afterMember && *z.next_in != 0) {
        place = Place::member;
      } else {
        place = Place::padding;
        if (std::any_of(z.next_in, z.next_in + z.avail_in, [](unsigned char c) { return c != 0; })) {
          work.fault = "corrupt gzip data";
          return;
        }
        z.avail_in = 0;
        continue;
      }
    }
    z.next_out = buffers.out.get();
    z.avail_out = kChunk;
    const int status = inflate(&z, Z_NO_FLUSH);
    if (!work.write(buffers.out.get(), kChunk - z.avail_out)) {
      return;
    }
    switch (status) {
      case Z_OK:
        break;
      case Z_STREAM_END:
        place = Place::afterMember;
        inflateReset(&z);
        break;
      case Z_BUF_ERROR:
        // No progress: more input is needed, and at the end there is none.
        if (ended) {
          work.fault = "truncated gzip data";
          return;
        }
        break;
      case Z_MEM_ERROR:
        work.outOfMemory();
        return;
      default:
        work.fault = "corrupt gzip data";
        return;
    }
  }
}

struct XzDecoder {
  lzma_stream stream = LZMA_STREAM_INIT;
  ~XzDecoder() { lzma_end(&stream); }
};

void decodeXz(Decompression& work) {
  Buffers buffers;
  XzDecoder decoder;
  lzma_stream& s = decoder.stream;
  lzma_ret status = lzma_stream_decoder(&s, kMemoryLimit, LZMA_CONCATENATED);
  lzma_action action = LZMA_RUN;
  while (status == LZMA_OK) {
    if (s.avail_in == 0 && action == LZMA_RUN) {
      const long got = work.read(buffers.in.get(), kChunk);
      if (got < 0) {
        return;
      }
      // The end of the input must be said, so that the decoder tells a
      // whole stream from one cut short.
      action = got == 0 ? LZMA_FINISH : LZMA_RUN;
      s.next_in = buffers.in.get();
      s.avail_in = static_cast<std::size_t>(got);
    }
    s.next_out = buffers.out.get();
    s.avail_out = kChunk;
    status = lzma_code(&s, action);
    if (!work.write(buffers.out.get(), kChunk - s.avail_out)) {
      return;
    }
  }
  switch (status) {
    case LZMA_STREAM_END:
      return;
    case LZMA_BUF_ERROR:
      work.fault = "truncated xz data";
      return;
    case LZMA_MEM_ERROR:
      work.outOfMemory();
      return;
    case LZMA_MEMLIMIT_ERROR:
      work.fault = std::string("the xz").append(kTooMuchMemory);
      return;
    case LZMA_OPTIONS_ERROR:
      work.fault = "xz data in a form this program cannot decompress";
      return;
    default:
      work.fault = "corrupt xz data";
      return;
  }
}

struct ZstdDecoder {
  ZSTD_DStream* stream = ZSTD_createDStream();
  ~ZstdDecoder() { ZSTD_freeDStream(stream); }
};

void decodeZstd(Decompression& work) {
  Buffers buffers;
  ZstdDecoder decoder;
  if (decoder.stream == nullptr) {
    work.outOfMemory();
    return;
  }
  ZSTD_DCtx_setParameter(decoder.stream, ZSTD_d_windowLogMax, kZstdWindowLogMax);
  // Nonzero while a frame is unfinished; 0 when the last one ended whole.
  std::size_t unfinished = 1;
  for (;;) {
    const long got = work.read(buffers.in.get(), kChunk);
    if (got < 0) {
      return;
    }
    if (got == 0) {
      break;
    }
    ZSTD_inBuffer in{buffers.in.get(), static_cast<std::size_t>(got), 0};
    // A full output buffer may leave more decompressed bytes to flush.
    bool full = false;
    while (in.pos < in.size || full) {
      ZSTD_outBuffer out{buffers.out.get(), kChunk, 0};
      unfinished = ZSTD_decompressStream(decoder.stream, &out, &in);
      if (ZSTD_isError(unfinished)) {
        switch (ZSTD_getErrorCode(unfinished)) {
          case ZSTD_error_memory_allocation:
            work.outOfMemory();
            break;
          case ZSTD_error_frameParameter_windowTooLarge:
            work.fault = std::string("the zstd").append(kTooMuchMemory);
            break;
          default:
            work.fault = "corrupt zstd data";
            break;
        }
        return;
      }
      if (!work.write(buffers.out.get(), out.pos)) {
        return;
      }
      full = out.pos == out.size;
    }
  }
  if (unfinished != 0) {
    work.fault = "truncated zstd data";
  }
}

void* decompress(void* argument) {
  Decompression& work = *static_cast<Decompression*>(argument);
  // A write to a pipe whose reader has gone raises SIGPIPE in the writing
  // thread, and that would end the whole tool. Blocked here, it stays
  // pending in this thread alone, and ends with it; the write fails with
  // EPIPE, and the thread stops.
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
  switch (work.compression) {
    case Compression::none:
      passOn(work);
      break;
    case Compression::gzip:
      inflateGzip(work);
      break;
    case Compression::xz:
      decodeXz(work);
      break;
    case Compression::zstd:
      decodeZstd(work);
      break;
  }
  // The reader finds the end of the pipe here, whole or not.
  ::close(work.sink);
  if (work.source != STDIN_FILENO) {
    ::close(work.source);
  }
  return nullptr;
}

// Every decompression under way, by the descriptor of its pipe's read end.
// Never destroyed: a thread may still run while the tool exits.
struct Registry {
  std::mutex mutex;
  std::map<int, std::unique_ptr<Decompression>> inputs;
};

Registry& registry() {
  static Registry& inputs = *new Registry;
  return inputs;
}

int startDecompression(std::unique_ptr<Decompression> work) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return -1;
  }
  ::fcntl(ends[1], F_SETPIPE_SZ, kPipeSize);
  work->sink = ends[1];
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackSize);
  const int error = pthread_create(&work->thread, &attributes, decompress, work.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    // No room for the thread's stack is memory run out too.
    if (error == EAGAIN) {
      memoryRanOut();
    }
    ::close(ends[0]);
    ::close(ends[1]);
    errno = error;
    return -1;
  }
  Registry& all = registry();
  const std::scoped_lock lock(all.mutex);
  all.inputs.emplace(ends[0], std::move(work));
  return ends[0];
}

}  // namespace

int decompressedInput(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    return fd;
  }
  std::array<char, kLongestMagic> start{};
  const Peek peeked = peek(fd, status, start.data(), start.size());
  if (peeked.count <= 0) {
    return fd;
  }
  std::string_view first(start.data(), static_cast<std::size_t>(peeked.count));
  std::string taken;
  if (!peeked.whole && mayBecomeMagic(first)) {
    // The writer has not yet written as much as tells the input's form, and
    // nothing waits for more without taking what is there.
    while (mayBecomeMagic(taken)) {
      const ssize_t got = ::read(fd, start.data(), start.size() - taken.size());
      if (got < 0 && errno == EINTR) {
        continue;
      }
      if (got <= 0) {
        break;
      }
      taken.append(start.data(), static_cast<std::size_t>(got));
    }
    first = taken;
  }
  const Compression compression = compressionOf(first);
  if (compression == Compression::none && taken.empty()) {
    return fd;
  }
  auto work = std::make_unique<Decompression>();
  work->source = fd;
  work->waitsForSource = !S_ISREG(status.st_mode);
  work->compression = compression;
  work->taken = std::move(taken);
  return startDecompression(std::move(work));
}

std::optional<std::string> endDecompressedInput(int fd) {
  std::unique_ptr<Decompression> work;
  {
    Registry& all = registry();
    const std::scoped_lock lock(all.mutex);
    const auto found = all.inputs.find(fd);
    if (found == all.inputs.end()) {
      return std::nullopt;
    }
    work = std::move(found->second);
    all.inputs.erase(found);
  }
  // A thread waiting to write then fails with EPIPE, one waiting for its
  // source learns it, and either stops.
  ::close(fd);
  pthread_join(work->thread, nullptr);
  return std::move(work->fault);
}

}  // namespace tracestat::cli
