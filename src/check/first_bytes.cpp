// What the first bytes of a file say it holds.
#include "check/first_bytes.h"

#include <algorithm>

#include "cli/escape.h"

namespace tracestat {
namespace {

// Formats whose first bytes tell them, and what to do about them. Data
// compressed with gzip, xz or zstd is decompressed before it is read, so
// such data here was compressed a second time.
struct Magic {
  // An entry can hold no NUL: the text it is compared with ends at the first one, and so does a
  // view made from a literal.
  std::string_view bytes;
  std::string_view what;
  // Ends the finding's sentence after a semicolon, so it is an instruction without a full stop.
  std::string_view advice;
};

// The xz and ELF signatures are split into two literals because a hex escape takes in all hex
// digits after it: the 7 of "7zXZ" and the E of "ELF" would become part of the escape. No entry is
// a prefix of another, so their order does not matter.
constexpr Magic kMagics[] = {
    {"\x1F\x8B", "gzip-compressed data",
     "it was compressed twice, and tracestat undoes one compression only: decompress it once first, e.g. "
     "with zcat"},
    {"PK\x03\x04", "a zip archive", "unpack it first, e.g. with unzip -p"},
    {"\xFD"
     "7zXZ",
     "xz-compressed data",
     "it was compressed twice, and tracestat undoes one compression only: decompress it once first, e.g. "
     "with xzcat"},
    {"\x28\xB5\x2F\xFD", "zstd-compressed data",
     "it was compressed twice, and tracestat undoes one compression only: decompress it once first, e.g. "
     "with zstdcat"},
    {"BZh", "bzip2-compressed data", "decompress it first, e.g. with bzcat"},
    {"7z\xBC\xAF\x27\x1C", "a 7z archive", "unpack it first"},
    {"\x7F"
     "ELF",
     "a program (ELF)", "give it the trace the program writes"},
    {"%PDF-", "a PDF document", "export the trace as text"},
    {"\x89PNG", "a PNG image", "give it the trace itself"},
};

FileForm wideText(Findings& findings, FindingKind kind, std::string_view why, std::string_view from) {
  if (auto m = findings.open(kind)) {
    m << "the file looks like " << (kind == FindingKind::utf32 ? "UTF-32" : "UTF-16") << " text (" << why
      << "): tracestat reads no event from it; convert it first, e.g. with iconv -f " << from << " -t UTF-8";
  }
  // The form does not depend on whether open gave a message to write.
  return FileForm::wide;
}

}  // namespace

// The first test that matches decides the form, so at most one finding is opened. Marks and
// signatures are tried before the plain NUL and control-byte tests, whose messages can't name the
// format or tell how to convert it.
FileForm checkFirstBytes(Findings& findings, const LineFacts& firstLine) {
  const std::string_view text = firstLine.line.text;
  const bool nul = firstLine.line.nul;
  if (text.starts_with(kUtf8ByteOrderMark)) {
    if (firstLine.markedEvent != Event::none) {
      if (auto m = findings.open(FindingKind::byteOrderMark)) {
        m << "the file starts with a UTF-8 byte-order mark, which tracestat reads as part of the first name: "
             "the "
          << Quoted{kEventNames[static_cast<std::size_t>(firstLine.markedEvent)]}
          << " event on this line is skipped; save the file without the mark";
      }
    } else if (auto m = findings.open(FindingKind::byteOrderMark, Severity::warning)) {
      m << "the file starts with a UTF-8 byte-order mark, which tracestat reads as part of this line's text";
    }
    // Only the first line suffers from the mark, so the file still counts as text.
    return FileForm::text;
  }
  // A UTF-32 mark is a UTF-16 one followed by two NULs, which end the text.
  if (nul && text == "\xFF\xFE") {
    return wideText(findings, FindingKind::utf32, "it starts with a UTF-32 byte-order mark", "UTF-32");
  }
  // The bytes FF FE 74 00 come here: their text is FF FE 74, three bytes, which the UTF-32 test
  // does not match.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return wideText(findings, FindingKind::utf16, "it starts with a UTF-16 byte-order mark", "UTF-16");
  }
  // Without a mark, an ASCII character in little-endian UTF-16 is its byte and then a NUL, which
  // leaves a text of one character. The byte order is named for iconv because no mark tells it.
  if (nul && text.size() == 1) {
    return wideText(findings, FindingKind::utf16, "NUL bytes between its characters", "UTF-16LE");
  }
  for (const Magic& magic : kMagics) {
    if (text.starts_with(magic.bytes)) {
      if (auto m = findings.open(FindingKind::binary)) {
        m << "the file is " << magic.what << ", not a text trace: tracestat finds no event in it; "
          << magic.advice;
      }
      return FileForm::binary;
    }
  }
  // An empty text alone may be a blank first line; nul tells the two apart.
  if (nul && text.empty()) {
    if (auto m = findings.open(FindingKind::binary)) {
      m << "the file looks like binary data, not a text trace (it starts with a NUL byte): its lines are not "
           "examined further; give it the trace as text";
    }
    return FileForm::binary;
  }
  if (const auto control = std::find_if(text.begin(), text.end(), isControl); control != text.end()) {
    if (auto m = findings.open(FindingKind::binary)) {
      m << "the file looks like binary data, not a text trace (control byte "
        << Quoted{std::string_view(control, 1)}
        << " in its first line): its lines are not examined further; give it the trace as text";
    }
    return FileForm::binary;
  }
  return FileForm::text;
}

}  // namespace tracestat
