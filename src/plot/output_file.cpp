#include "plot/output_file.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

namespace tracestat {
namespace {

constexpr std::string_view kStandardOutput = "-";
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as any program's new file

// The null device, /dev/null, is character device 1:3 on Linux.
bool isNullDevice(const struct stat& status) {
  return S_ISCHR(status.st_mode) && major(status.st_rdev) == 1 && minor(status.st_rdev) == 3;
}

}  // namespace

OutputFile::~OutputFile() {
  if (fd_ >= 0 && fd_ != STDOUT_FILENO) {
    ::close(fd_);
  }
}

bool OutputFile::open(const std::string& name) {
  name_ = name;
  if (name == kStandardOutput) {
    fd_ = STDOUT_FILENO;
  } else {
    fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0 && errno == ENOENT) {
      // A new file, which discard may take away again; through a link that
      // leads nowhere yet, the file it names, which is not open's to remove.
      fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, kNewFileMode);
      created_ = fd_ >= 0;
      if (fd_ < 0 && errno == EEXIST) {
        fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT, kNewFileMode);
      }
    }
    if (fd_ < 0) {
      return false;
    }
  }
  known_ = ::fstat(fd_, &status_) == 0;
  return true;
}

bool OutputFile::sameAs(const OutputFile& other) const noexcept {
  return known_ && other.known_ && isFile(other.status_);
}

bool OutputFile::isFile(const struct stat& file) const noexcept {
  return known_ && status_.st_dev == file.st_dev && status_.st_ino == file.st_ino && !isNullDevice(file);
}

bool OutputFile::write(std::string_view text) {
  // Only a regular file of open's holds anything to replace: a device or a
  // pipe cannot be truncated, and standard output is as the shell opened it,
  // emptied or to be appended to.
  if (fd_ != STDOUT_FILENO && known_ && S_ISREG(status_.st_mode) && ::ftruncate(fd_, 0) != 0) {
    return false;
  }
  while (!text.empty()) {
    const ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      if (written == 0) {
        errno = 0;
      }
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (fd_ != STDOUT_FILENO) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      return false;
    }
  }
  return true;
}

void OutputFile::discard() noexcept {
  if (created_) {
    ::unlink(name_.c_str());
    created_ = false;
  }
}

}  // namespace tracestat
