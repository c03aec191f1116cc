#include "FuzzHarness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "FuzzChecks.h"
#include "FuzzDamage.h"
#include "PixelList.h"
#include "PixelStream.h"
#include "SourceReader.h"

namespace bq::fuzz {
namespace {

// A file in memory of this process's own that the descriptor read takes its bytes from.
class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("bq_fuzz_input", MFD_CLOEXEC)) {}
  ~MemoryFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Makes the bytes the file's whole content and its offset 0. Empty on success, else why not.
  std::string Hold(std::span<const std::uint8_t> bytes) const {
    if (fd_ < 0) return "cannot create a memory file";
    if (::ftruncate(fd_, 0) != 0) return "cannot empty the memory file";
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return "cannot write the memory file";
      done += static_cast<std::size_t>(n);
    }
    return ::lseek(fd_, 0, SEEK_SET) == 0 ? std::string() : "cannot rewind the memory file";
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The off-screen picture of the drawing, grown to the largest picture drawn so far.
Rgb* DrawBuffer(std::uint64_t pixels) {
  static std::vector<Rgb> buffer;
  if (buffer.size() < pixels) buffer.resize(pixels);
  return buffer.data();
}

// The decode pass of the drawing: one colour per pixel, rows top to bottom.
void DrawPass(PictureState& s, Rgb* pixels) {
  ResetStream(s);
  std::size_t k = 0;
  for (std::int32_t y = 0; y < s.PicHeight; ++y) {
    for (std::int32_t x = 0; x < s.PicWidth; ++x) pixels[k++] = NextPixelColor(s);
  }
}

// The bulk decoding, a row at a time, must give the pixels of the drawing pass.
std::string CompareBulkPass(PictureState& s, const Rgb* drawn) {
  static std::array<Rgb, 65535> row;
  ResetStream(s);
  for (std::size_t y = 0; y < s.PicHeight; ++y) {
    DecodePixels(s, row.data(), s.PicWidth, [](Rgb c) { return c; });
    const Rgb* expected = drawn + y * s.PicWidth;
    if (!std::equal(row.begin(), row.begin() + s.PicWidth, expected)) {
      return "bulk decoding differs from the pixel stream in row " + std::to_string(y);
    }
  }
  return {};
}

std::string DrawAndList(PictureState& s) {
  // A picture too large to draw is refused by the viewer; it can still be listed.
  Rgb* drawn = nullptr;
  if (FitsDrawing(s)) {
    drawn = DrawBuffer(PixelCount(s));
    DrawPass(s, drawn);
    std::string fault = CompareBulkPass(s, drawn);
    if (!fault.empty()) return fault;
  }
  const std::uint32_t previousListed = s.PixelListUsed;
  const std::int32_t n = ListPixels(s);
  return CheckList(s, drawn, n, previousListed);
}

// What a read leaves, for comparing two reads. Kept in one reused instance, so that the
// stored bytes are copied without an allocation per input.
struct ReadResult {
  ReadOutcome Outcome;
  std::uint16_t Format = 0, KeyColor = 0, PicWidth = 0, PicHeight = 0, PalCount = 0;
  CodeParameters Code;
  std::array<ColorEntry, kPaletteSize> Palette{};
  std::vector<std::uint8_t> Bytes;

  void Take(const PictureState& s, const ReadOutcome& r) {
    Outcome = r;
    Format = s.Format;
    KeyColor = s.KeyColor;
    PicWidth = s.PicWidth;
    PicHeight = s.PicHeight;
    PalCount = s.PalCount;
    Code = {.CodeBits = s.CodeBits, .CodeMask = s.CodeMask, .ColorCount = s.ColorCount};
    Palette = s.Palette;
    Bytes.assign(s.PixelBytes.begin(), s.PixelBytes.begin() + s.PixelBytesUsed);
  }
};

// The second read of the same bytes (`what`) must leave what the first left.
std::string CompareReads(const ReadResult& first, const PictureState& s, const ReadOutcome& r, const std::string& what) {
  if (r.Status != first.Outcome.Status) return what + " ends otherwise than the first read";
  if (r.Lines != first.Outcome.Lines) return what + " counts other lines";
  if (r.Text != first.Outcome.Text) return what + " reports '" + r.Text + "' for '" + first.Outcome.Text + "'";
  if (s.Format != first.Format || s.KeyColor != first.KeyColor || s.PicWidth != first.PicWidth ||
      s.PicHeight != first.PicHeight || s.PalCount != first.PalCount || s.CodeBits != first.Code.CodeBits ||
      s.CodeMask != first.Code.CodeMask || s.ColorCount != first.Code.ColorCount) {
    return what + " gives another header";
  }
  if (s.Palette != first.Palette) return what + " gives another palette";
  if (s.PixelBytesUsed != first.Bytes.size() ||
      !std::equal(first.Bytes.begin(), first.Bytes.end(), s.PixelBytes.begin())) {
    return what + " stores other pixel data";
  }
  return {};
}

// A block size of 1 to 7 bytes, chosen by the input, so that block boundaries fall
// everywhere: inside items, line ends, comments, the brace and "Palettenende".
std::size_t BlockSizeFor(std::span<const std::uint8_t> input) {
  if (input.empty()) return 1;
  return 1 + (input.size() + input.front() + 7u * input.back()) % 7;
}

// The same bytes through the descriptor entry in tiny blocks must read as from memory.
std::string CompareDescriptorRead(PictureState& s, std::span<const std::uint8_t> input, const ReadResult& memory) {
  static const MemoryFile file;
  std::string fault = file.Hold(input);
  if (!fault.empty()) return fault;
  const ReadOutcome r = ReadSourceFd(s, file.fd(), "fuzz", nullptr, BlockSizeFor(input));
  fault = CheckRead(s, r);
  if (!fault.empty()) return "descriptor read: " + fault;
  return CompareReads(memory, s, r, "descriptor read");
}

// The read with a report must read as the view's read without one; then the report must
// agree with the read, and after the check of the pixel data with the decoding.
std::string ReadAndCheckDamage(PictureState& s, std::span<const std::uint8_t> input, std::uint64_t passPixelCap) {
  static ReadResult view;
  const ReadOutcome plain = ReadSourceBytes(s, std::as_bytes(input));
  view.Take(s, plain);
  static DamageReport damage;
  const ReadOutcome r = ReadSourceBytes(s, std::as_bytes(input), &damage);
  std::string fault = CheckRead(s, r);
  if (fault.empty()) fault = CompareReads(view, s, r, "the read with a report");
  if (fault.empty()) fault = CheckDamageRead(s, r, damage, input);
  if (!fault.empty() || (FitsDrawing(s) && PixelCount(s) > passPixelCap)) return fault;
  CheckPixelData(s, damage);
  DecodeFacts facts;
  const bool drawn = PixelCount(s) != 0 && FitsDrawing(s);
  if (drawn) facts = DecodeFactsOf(s);
  return CheckDamagePixels(s, r, damage, drawn ? &facts : nullptr);
}

}  // namespace

std::string RunInput(PictureState& s, const std::uint8_t* data, std::size_t size, Passes passes,
                     std::uint64_t passPixelCap) {
  const std::span<const std::uint8_t> input(data, size);
  if (passes == Passes::ReadCheck) return ReadAndCheckDamage(s, input, passPixelCap);
  const ReadOutcome r = ReadSourceBytes(s, std::as_bytes(input));
  std::string fault = CheckRead(s, r);
  if (!fault.empty()) return fault;
  if (passes == Passes::ReadDrawList) {
    if (PixelCount(s) > passPixelCap) return {};
    return DrawAndList(s);
  }
  static ReadResult memory;
  memory.Take(s, r);
  return CompareDescriptorRead(s, input, memory);
}

int FuzzOneInput(const std::uint8_t* data, std::size_t size, Passes passes) {
  static PictureState state;  // far too large for the stack, and reused as the program does
  const std::string fault = RunInput(state, data, size, passes, kFuzzPassPixels);
  if (!fault.empty()) {
    std::fprintf(stderr, "broken promise: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}

std::string ArrayText(std::string_view name, std::span<const std::uint8_t> bytes) {
  std::string text = "const uint8_t ";
  text.append(name).append("[] = {");
  char item[8];
  for (const std::uint8_t b : bytes) {
    std::snprintf(item, sizeof item, "%u,", static_cast<unsigned>(b));
    text += item;
  }
  return text + "};\n";
}

}  // namespace bq::fuzz
