#pragma once

#include <optional>
#include <string>

// Traces and reports kept compressed are read as what they hold. An input
// whose first bytes are the magic number of gzip (1F 8B), xz (FD 37 7A 58 5A
// 00) or zstd (28 B5 2F FD) data reads, through a pipe, as the bytes it
// decompresses to: a thread of its own decompresses it in one pass, in
// bounded memory, while the tool reads the pipe as it would read the file.
// Concatenated gzip members, xz streams and zstd frames read as one input,
// as gzip, xz and zstd decompress them. Any other input is left as it is.

namespace tracestat::cli {

// A descriptor that reads as the uncompressed bytes of the input open on fd,
// from its first byte: fd itself, untouched, for input that is not
// compressed, or else the read end of a pipe that a thread fills, which then
// owns fd. -1 with errno set when the pipe or its thread cannot be had; fd
// stays open then.
//
// The first bytes are looked at without taking them off the input where the
// system allows it: a regular file's with pread(2), a pipe's with tee(2), a
// socket's with recv(2) and MSG_PEEK, so plain input costs a few system calls
// at its start. Input of any other kind (a terminal, a device, a folder) is
// read as it is. Only a pipe or socket whose first bytes are, so far, a
// proper beginning of a magic number must have them read off to be told;
// they then come first through the pipe, followed by the rest, copied.
int decompressedInput(int fd);

// For a descriptor that decompressedInput gave and that is such a pipe:
// closes it, which ends its thread where that has more to write, waits for
// the thread and closes the source (never standard input). Says why the
// compressed data could not be read whole, as the reason in "cannot read
// FILE: reason" ("corrupt gzip data", "truncated xz data", the system's words
// for a failed read), or is empty when they could, or when the reader closed
// the pipe before they were all read. Nothing for any other descriptor,
// which it leaves alone.
std::optional<std::string> endDecompressedInput(int fd);

}  // namespace tracestat::cli
