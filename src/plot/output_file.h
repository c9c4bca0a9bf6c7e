// Where the picture and the data are written: a named file, or standard
// output for "-". Each is opened before anything is written to either, so
// that two names of one file (./w.svg and w.svg, a link, /dev/stdout and -)
// are found out by the file itself, not by its name.

#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace tracestat {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Opens name for writing, creating the file if there is none, but leaving
  // what it holds until write. False, with errno set, when it cannot.
  bool open(const std::string& name);
  // Whether this and other are one file. The null device is never one with
  // anything: whatever goes there twice is lost alike.
  bool sameAs(const OutputFile& other) const noexcept;
  // Whether this is the file whose status is given, read from a trace.
  bool isFile(const struct stat& file) const noexcept;
  // Replaces what the file holds with text. False, with errno set (0 when
  // the reason is unknown), when not all of it was written.
  bool write(std::string_view text);
  // Removes the file when open made it: for a file refused before any
  // writing.
  void discard() noexcept;

 private:
  std::string name_;
  int fd_ = -1;
  bool created_ = false;
  bool known_ = false;  // whether status_ holds the open file's status
  struct stat status_ {};
};

}  // namespace tracestat
