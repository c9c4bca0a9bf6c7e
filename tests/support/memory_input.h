#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace tracestat::testing_support {

// A file descriptor that reads the given bytes from their start, like a file
// on standard input, for the readers that take one. Closed with the object.
class MemoryInput {
 public:
  explicit MemoryInput(std::string_view bytes) : fd_(memfd_create("trace", MFD_CLOEXEC)) {
    if (fd_ < 0) {
      std::abort();
    }
    for (std::string_view rest = bytes; !rest.empty();) {
      const ssize_t written = write(fd_, rest.data(), rest.size());
      if (written <= 0) {
        std::abort();
      }
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    rewind();
  }
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;
  ~MemoryInput() { close(fd_); }

  int fd() const { return fd_; }
  // Back to the first byte, to read the same bytes again.
  void rewind() const {
    if (lseek(fd_, 0, SEEK_SET) != 0) {
      std::abort();
    }
  }

 private:
  int fd_;
};

}  // namespace tracestat::testing_support
