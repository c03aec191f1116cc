/*
 * Reads other tools' C text from arbitrary bytes and checks the result. ReadAndCheck reads the
 * bytes once from memory, holds the facts against CheckFacts, recognises layouts and holds each
 * description against CheckDescriptions. RunCTextInput then reads the same bytes again in other
 * ways and demands the same success, the same error and the same facts: with each LF rewritten as
 * CR LF and as a lone CR, in windows of 1 to 7 bytes through SmallWindows, and, where asked, from
 * a memory file through a descriptor. For the windowed and descriptor reads, CompareReads also
 * demands the same pictures. Readers, facts and picture vectors are function statics reused from
 * input to input, which keeps their allocations.
 */
#include "FuzzCText.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string_view>
#include <vector>

#include "foreign/CText.h"
#include "foreign/Layouts.h"
#include "foreign/ReadForeign.h"

namespace bq::fuzz {
namespace {

using foreign::CArray;
using foreign::CFacts;
using foreign::Description;

// The most pixels an XPM description is expanded for: beyond, the expansion costs time in
// proportion to the stated size and finds nothing a smaller one would not.
constexpr std::uint64_t kXpmPixels = 65'536;

// Bytes in memory handed out in windows of a few bytes, as a descriptor read in tiny blocks
// hands them out, so that window boundaries fall everywhere without a system call.
class SmallWindows final : public ByteSource {
 public:
  // The window must be at least 1, because a window of 0 hands out an empty stretch while bytes
  // remain. RunCTextInput passes 1 to 7.
  SmallWindows(std::span<const std::uint8_t> bytes, std::size_t window) : bytes_(bytes), window_(window) {}

 private:
  // Hands out min(remaining, window) bytes from the front and drops them, leaving the int
  // untouched. For example, 10 bytes in windows of 3 come out as 3, 3, 3 and 1, and after that as
  // empty stretches.
  std::span<const unsigned char> NextStretch(int&) override {
    const std::size_t n = std::min(bytes_.size(), window_);
    const std::span<const unsigned char> stretch = bytes_.first(n);
    bytes_ = bytes_.subspan(n);
    return stretch;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t window_;
};

// The memory file the descriptor read takes its bytes from; one for the process.
int MemoryFile() {
  // Created once, on the first call. If creation fails, -1 is kept and returned on every later
  // call, and Hold reports it.
  static const int fd = ::memfd_create("bq_fuzz_ctext", MFD_CLOEXEC);
  return fd;
}

std::string Hold(std::span<const std::uint8_t> bytes) {
  const int fd = MemoryFile();
  if (fd < 0) return "cannot create a memory file";
  // The file lives as long as the process, so without this the tail of an earlier, longer input
  // would follow the new bytes.
  if (::ftruncate(fd, 0) != 0) return "cannot empty the memory file";
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite may write fewer bytes than asked, so the loop writes the rest at the offset reached.
    // It retries on EINTR and treats a write of zero bytes as a failure.
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "cannot write the memory file";
    done += static_cast<std::size_t>(n);
  }
  // pwrite never moves the shared file offset, but reads of the same descriptor can. This puts the
  // offset back at 0 for the descriptor read that follows.
  return ::lseek(fd, 0, SEEK_SET) == 0 ? std::string() : "cannot rewind the memory file";
}

bool SameValue(const foreign::CValue& a, const foreign::CValue& b) {
  return a.text == b.text && a.known == b.known && a.number == b.number && a.line == b.line;
}

// The size test on the blocks comes first, so the loop below stays within b.blocks.
bool SameArray(const CArray& a, const CArray& b) {
  if (a.name != b.name || a.type != b.type || a.elementBytes != b.elementBytes || a.fromString != b.fromString ||
      a.ofStrings != b.ofStrings || a.bytes != b.bytes || a.strings != b.strings || a.elementCount != b.elementCount ||
      a.declaredCount != b.declaredCount || a.line != b.line || a.dimensions != b.dimensions ||
      a.unreadElements != b.unreadElements || a.blocks.size() != b.blocks.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.blocks.size(); ++i) {
    const CArray::Block &x = a.blocks[i], &y = b.blocks[i];
    if (x.condition != y.condition || x.offset != y.offset || x.size != y.size || x.line != y.line) return false;
  }
  return true;
}

// Everything but the comments' text where `commentTexts` is false.
std::string CompareFacts(const CFacts& a, const CFacts& b, bool commentTexts = true) {
  if (a.lines != b.lines) return "the line counts differ";
  if (a.arrays.size() != b.arrays.size()) return "the array counts differ";
  for (std::size_t i = 0; i < a.arrays.size(); ++i) {
    if (!SameArray(a.arrays[i], b.arrays[i])) return "array " + std::to_string(i) + " differs";
  }
  if (a.defines.size() != b.defines.size()) return "the define counts differ";
  for (std::size_t i = 0; i < a.defines.size(); ++i) {
    if (a.defines[i].name != b.defines[i].name || !SameValue(a.defines[i].value, b.defines[i].value)) return "a define differs";
  }
  if (a.scalars.size() != b.scalars.size()) return "the scalar counts differ";
  for (std::size_t i = 0; i < a.scalars.size(); ++i) {
    if (a.scalars[i].name != b.scalars[i].name || a.scalars[i].type != b.scalars[i].type ||
        !SameValue(a.scalars[i].value, b.scalars[i].value)) {
      return "a scalar differs";
    }
  }
  if (a.structs.size() != b.structs.size()) return "the struct counts differ";
  for (std::size_t i = 0; i < a.structs.size(); ++i) {
    const auto &x = a.structs[i], &y = b.structs[i];
    if (x.name != y.name || x.type != y.type || x.line != y.line || x.fields.size() != y.fields.size()) return "a struct differs";
    for (std::size_t f = 0; f < x.fields.size(); ++f) {
      if (x.fields[f].path != y.fields[f].path || !SameValue(x.fields[f].value, y.fields[f].value)) return "a struct field differs";
    }
  }
  if (a.comments.size() != b.comments.size()) return "the comment counts differ";
  for (std::size_t i = 0; i < a.comments.size(); ++i) {
    const auto &x = a.comments[i], &y = b.comments[i];
    if ((commentTexts && x.text != y.text) || x.line != y.line || x.array != y.array || x.offset != y.offset) {
      return "a comment differs";
    }
  }
  if (a.findings.size() != b.findings.size()) return "the finding counts differ";
  for (std::size_t i = 0; i < a.findings.size(); ++i) {
    const auto &x = a.findings[i], &y = b.findings[i];
    if (x.array != y.array || x.finding.problem != y.finding.problem || x.finding.line != y.finding.line ||
        x.finding.count != y.finding.count) {
      return "a finding differs";
    }
  }
  return {};
}

bool SameDescription(const Description& a, const Description& b) {
  if (a.findings.size() != b.findings.size()) return false;
  for (std::size_t i = 0; i < a.findings.size(); ++i) {
    if (a.findings[i].problem != b.findings[i].problem || a.findings[i].line != b.findings[i].line ||
        a.findings[i].detail != b.findings[i].detail) {
      return false;
    }
  }
  return a.layout == b.layout && a.arrayName == b.arrayName && a.pixels == b.pixels && a.statedFormat == b.statedFormat &&
         a.width == b.width && a.height == b.height && a.stride == b.stride && a.rowAlignBytes == b.rowAlignBytes &&
         a.dataOffset == b.dataOffset && a.palette == b.palette && a.alphaPlane == b.alphaPlane &&
         a.compression == b.compression && a.statedDataSize == b.statedDataSize && a.dataBytes == b.dataBytes &&
         a.blockBytes == b.blockBytes && a.refusal == b.refusal && a.pixelsGuessed == b.pixelsGuessed &&
         a.maskArray == b.maskArray;
}

// What any text's facts promise.
std::string CheckFacts(const CFacts& facts) {
  // Sums every array's element bytes and string bytes in 64 bits, and the total is checked against
  // kMaxElementBytes after the loop.
  std::uint64_t bytes = 0;
  for (const CArray& a : facts.arrays) {
    bytes += a.bytes.size();
    for (const std::string& s : a.strings) bytes += s.size();
    // This test comes before the modulo on the next line, which would divide by zero for a width
    // of 0.
    if (a.elementBytes == 0 || a.elementBytes > 8) return "an element width of " + std::to_string(a.elementBytes);
    if (!a.fromString && !a.ofStrings && a.bytes.size() % a.elementBytes != 0) return "bytes that are no whole elements";
    if (a.ofStrings && !a.bytes.empty()) return "an array of strings with bytes";
    for (const CArray::Block& b : a.blocks) {
      // The offset is checked to lie within the bytes before it is subtracted, so offset + size is
      // never formed. With 16 bytes, a block at 12 of size 4 passes and one of size 5 fails.
      if (b.offset > a.bytes.size() || b.size > a.bytes.size() - b.offset) return "a block beyond its array";
    }
  }
  if (bytes > foreign::kMaxElementBytes) return "more element bytes than the limit";
  for (const foreign::CComment& c : facts.comments) {
    // A negative array index passes both tests; only indexes from 0 are bounded by the arrays. An
    // offset equal to the byte count is allowed.
    if (c.array >= static_cast<std::int32_t>(facts.arrays.size())) return "a comment of no array";
    if (c.array >= 0 && c.offset > facts.arrays[static_cast<std::size_t>(c.array)].bytes.size()) return "a comment beyond its array";
  }
  return {};
}

// What every description promises: its array is the file's, its offsets lie within it,
// an indexed format has its palette, and XPM's rows expand.
std::string CheckDescriptions(const CFacts& facts, const std::vector<Description>& pictures) {
  for (const Description& d : pictures) {
    const CArray* array = facts.Array(d.arrayName);
    if (array == nullptr) return "a description of no array: " + d.arrayName;
    if (d.rowAlignBytes == 0) return "rows aligned to 0 bytes";
    // A negative dataBytes skips this bound. Otherwise offset 10 with 8 bytes of data needs an
    // array of at least 18 bytes.
    if (d.dataBytes >= 0 && d.dataOffset + static_cast<std::uint64_t>(d.dataBytes) > array->bytes.size()) return "data beyond the array";
    if (d.pixels.starts_with("lvgl-i") && d.compression == foreign::Compression::None && d.palette.empty()) return "an indexed format without palette";
    if (d.pixels.empty() && d.findings.empty()) return "no format and no finding";
    // A size the text states wrongly is guessed when decoding (an XBM of size -1).
    if (d.refusal.empty() && d.size != foreign::SizeSource::Guessed && (d.width == 0 || d.height == 0)) {
      return "a picture without pixels not refused";
    }
    // Width and height are multiplied in 64 bits so that two large sizes cannot wrap. 256 by 256
    // is expanded and 257 by 256 is not.
    if (d.pixels == "xpm" && d.refusal.empty() && std::uint64_t{d.width} * d.height <= kXpmPixels) {
      // Static, so its capacity carries over from one picture to the next.
      static std::vector<std::uint32_t> indexes;
      const foreign::XpmPixels found = foreign::XpmIndexes(*array, d, indexes);
      // One index per pixel, and the missing and unnamed pixels together can be no more than the
      // indexes.
      if (indexes.size() != std::uint64_t{d.width} * d.height || found.missing + found.unnamed > indexes.size()) {
        return "XPM indexes of the wrong count";
      }
      for (std::uint32_t i : indexes) {
        if (i != foreign::kXpmNoColour && i >= d.palette.size()) return "an XPM index beyond the palette";
      }
    }
  }
  return {};
}

// The second read's facts and pictures against the first's.
std::string CompareReads(const CFacts& first, const std::vector<Description>& firstPictures, const CFacts& second,
                         std::vector<Description>& secondPictures) {
  // Facts are compared with comment texts, since both reads see the same bytes. Layouts are
  // recognised only once the facts agree.
  if (std::string differs = CompareFacts(first, second); !differs.empty()) return differs;
  foreign::RecogniseLayouts(second, secondPictures);
  if (firstPictures.size() != secondPictures.size()) return "other pictures";
  for (std::size_t i = 0; i < firstPictures.size(); ++i) {
    if (!SameDescription(firstPictures[i], secondPictures[i])) return "a picture described otherwise";
  }
  return {};
}

// The text read once from memory into facts and pictures, each held
// against what any text promises.
std::string ReadAndCheck(foreign::CTextReader& reader, std::span<const std::uint8_t> bytes, CFacts& facts,
                         std::vector<Description>& pictures, bool& ok, std::string& error) {
  ok = foreign::ReadCTextBytes(reader, std::as_bytes(bytes), facts, error);
  // A failure must carry a message. This test relies on error starting empty, which both callers
  // arrange.
  if (!ok && error.empty()) return "a failed read without a message";
  if (std::string broken = CheckFacts(facts); !broken.empty()) return broken;
  // Layouts are recognised whether or not the read succeeded, from whatever facts it left.
  foreign::RecogniseLayouts(facts, pictures);
  return CheckDescriptions(facts, pictures);
}

}  // namespace

std::string RunCTextRead(const std::uint8_t* data, std::size_t size) {
  // An error left from an earlier input would hide a failed read without a message, so error is
  // cleared before each read.
  static foreign::CTextReader reader;
  static CFacts facts;
  static std::vector<Description> pictures;
  static std::string error;
  bool ok = false;
  error.clear();
  return ReadAndCheck(reader, std::span(data, size), facts, pictures, ok, error);
}

std::string RunCTextInput(const std::uint8_t* data, std::size_t size, bool throughDescriptor) {
  static foreign::CTextReader reader;
  static CFacts fromMemory;
  static CFacts other;
  static std::vector<Description> memoryPictures;
  static std::vector<Description> otherPictures;
  std::string error;
  const std::span<const std::uint8_t> bytes(data, size);
  bool memoryOk = false;
  if (std::string broken = ReadAndCheck(reader, bytes, fromMemory, memoryPictures, memoryOk, error); !broken.empty()) {
    return broken;
  }

  // A text answered as plainly native without the C reading is one the whole reading
  // leaves to the native reader too.
  static foreign::ForeignReader whole;
  // Only a positive PlainlyNative answer is tested: the whole read must then not call the same
  // bytes foreign.
  if (foreign::PlainlyNative(std::as_bytes(bytes)) && whole.ReadWhole(std::as_bytes(bytes), {}).foreign) {
    return "a text taken as plainly native is foreign when read whole";
  }

  // The line ends written as CR LF or as a CR alone read as the LF they stand for: the
  // same facts, but for the comments' text, which keeps its line ends as written. (A text
  // with a CR of its own could make a CR LF of two line ends.)
  std::string otherError;
  // Runs only for a text with no CR. Each LF is written as the line end and every other byte is
  // copied, so "a\nb" becomes "a\r\nb" and then "a\rb".
  if (std::find(bytes.begin(), bytes.end(), '\r') == bytes.end()) {
    for (const std::string_view lineEnd : {"\r\n", "\r"}) {
      static std::vector<std::uint8_t> written;
      written.clear();
      for (const std::uint8_t c : bytes) {
        if (c == '\n') {
          written.insert(written.end(), lineEnd.begin(), lineEnd.end());
        } else {
          written.push_back(c);
        }
      }
      const bool writtenOk = foreign::ReadCTextBytes(reader, std::as_bytes(std::span(written)), other, otherError);
      if (writtenOk != memoryOk || otherError != error) return "the text with other line ends ends otherwise";
      if (std::string differs = CompareFacts(fromMemory, other, false); !differs.empty()) {
        return "the text with other line ends: " + differs;
      }
    }
  }

  // The window is 1 for an empty text, else the first byte modulo 7 plus 1. A first byte of 65
  // gives 65 % 7 = 2 and a window of 3. That byte is still part of the text.
  const std::size_t window = size == 0 ? 1 : data[0] % 7u + 1;
  SmallWindows windows(bytes, window);
  const bool windowsOk = reader.Read(windows, other, otherError);
  if (windowsOk != memoryOk || otherError != error) return "the read in small windows ends otherwise than the memory read";
  // Pictures are compared here too, and comment texts as well, since the bytes are the same.
  if (std::string differs = CompareReads(fromMemory, memoryPictures, other, otherPictures); !differs.empty()) {
    return "small windows: " + differs;
  }
  if (!throughDescriptor) return {};

  // After this the memory file holds exactly this input, rewound. If setting it up fails, that
  // message is returned.
  if (std::string failed = Hold(bytes); !failed.empty()) return failed;
  // Blocks take the same size as the small windows.
  DescriptorBytes descriptor(MemoryFile(), window);
  const bool fileOk = reader.Read(descriptor, other, otherError);
  if (fileOk != memoryOk || otherError != error) return "the descriptor read ends otherwise than the memory read";
  if (std::string differs = CompareReads(fromMemory, memoryPictures, other, otherPictures); !differs.empty()) {
    return "descriptor read: " + differs;
  }
  return {};
}

}  // namespace bq::fuzz
