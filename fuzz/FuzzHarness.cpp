#include "FuzzHarness.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "FuzzChecks.h"
#include "PixelList.h"
#include "PixelStream.h"
#include "SourceReader.h"

namespace bq::fuzz {
namespace {

// A file of this process's own that inputs are written to; removed when the process ends.
class InputFile {
 public:
  explicit InputFile(const std::string& name) {
    std::string folder = "/dev/shm";
    if (::access(folder.c_str(), W_OK) != 0) {
      const char* tmp = std::getenv("TMPDIR");
      folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    }
    path_ = folder + "/bq_fuzz_" + name + "_" + std::to_string(::getpid()) + ".c";
  }
  ~InputFile() { ::unlink(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Empty on success, else why the bytes could not be written.
  std::string Write(std::string_view bytes) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create " + path_;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd);
        return "cannot write " + path_;
      }
      done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 ? std::string() : "cannot close " + path_;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The off-screen picture of the drawing, at its largest size.
std::array<Rgb, kMaxDrawPixels>& DrawBuffer() {
  static std::array<Rgb, kMaxDrawPixels> pixels;
  return pixels;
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
    drawn = DrawBuffer().data();
    DrawPass(s, drawn);
    std::string fault = CompareBulkPass(s, drawn);
    if (!fault.empty()) return fault;
  }
  const std::uint32_t previousListed = s.PixelListUsed;
  const std::int32_t n = ListPixels(s);
  return CheckList(s, drawn, n, previousListed);
}

// What a read leaves, for comparing two reads.
struct ReadResult {
  ReadOutcome outcome;
  std::uint16_t Format, KeyColor, PicWidth, PicHeight, PalCount;
  std::int32_t ColorCount;
  std::array<ColorEntry, kPaletteSize> Palette;
  std::vector<std::uint8_t> Bytes;

  ReadResult(const PictureState& s, ReadOutcome r)
      : outcome(std::move(r)), Format(s.Format), KeyColor(s.KeyColor), PicWidth(s.PicWidth),
        PicHeight(s.PicHeight), PalCount(s.PalCount), ColorCount(s.ColorCount), Palette(s.Palette),
        Bytes(s.PixelBytes.begin(), s.PixelBytes.begin() + s.PixelBytesUsed) {}
};

// The text with its first number raised by `more`: the line number of both panel texts.
std::string WithFirstNumberRaised(const std::string& text, std::int64_t more) {
  const auto first = text.find_first_of("0123456789");
  if (first == std::string::npos) return text;
  const auto end = std::min(text.find_first_not_of("0123456789", first), text.size());
  return text.substr(0, first) + std::to_string(std::stoll(text.substr(first, end - first)) + more) +
         text.substr(end);
}

std::string CompareReads(const ReadResult& plain, const ReadResult& shifted, std::int32_t moreLines) {
  if (shifted.outcome.Lines != plain.outcome.Lines + moreLines) return "shifted read counts other lines";
  if (shifted.outcome.Status != plain.outcome.Status) return "shifted read ends elsewhere";
  if (shifted.outcome.Text != WithFirstNumberRaised(plain.outcome.Text, moreLines)) {
    return "shifted read reports '" + shifted.outcome.Text + "' for '" + plain.outcome.Text + "'";
  }
  if (shifted.Format != plain.Format || shifted.KeyColor != plain.KeyColor || shifted.PicWidth != plain.PicWidth ||
      shifted.PicHeight != plain.PicHeight || shifted.PalCount != plain.PalCount ||
      shifted.ColorCount != plain.ColorCount) {
    return "shifted read gives another header";
  }
  if (shifted.Palette != plain.Palette) return "shifted read gives another palette";
  if (shifted.Bytes != plain.Bytes) return "shifted read stores other pixel data";
  return {};
}

// Lines before the brace line are skipped, so the same input behind 64 KB of comment lines
// must read the same, its lines only counted further on. The shift puts a boundary of the
// reader's buffer at a place in the input that the input itself chooses.
std::string CompareShiftedRead(PictureState& s, std::string_view input, const ReadResult& plain) {
  const auto brace = input.find('{');
  if (brace == std::string_view::npos || input.substr(0, brace).find('\x1a') != std::string_view::npos) {
    return {};  // without a brace line the file's last line is read: not the same then
  }
  constexpr std::size_t kBufferSize = 64 * 1024;
  const auto first = static_cast<unsigned char>(input.front());
  const auto last = static_cast<unsigned char>(input.back());
  const std::size_t boundary = (first * 131u + last + input.size()) % (input.size() + 1);
  if (boundary + 3 > kBufferSize) return {};

  std::string shifted;
  std::int32_t prefixLines = 0;
  for (std::size_t left = kBufferSize - boundary; left > 0; left = kBufferSize - boundary - shifted.size()) {
    const std::size_t line = left <= 80 ? left : 64;  // "//", filler, line end: never below 3
    shifted += "//" + std::string(line - 3, 'x') + "\n";
    ++prefixLines;
  }
  shifted.append(input);

  static const InputFile file("shifted");
  std::string fault = file.Write(shifted);
  if (!fault.empty()) return fault;
  const ReadOutcome r = ReadSource(s, file.path());
  fault = CheckRead(s, r);
  if (!fault.empty()) return "shifted: " + fault;
  return CompareReads(plain, ReadResult(s, r), prefixLines);
}

}  // namespace

std::string RunInput(PictureState& s, const std::uint8_t* data, std::size_t size, Passes passes) {
  static const InputFile file("input");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string fault = file.Write(input);
  if (!fault.empty()) return fault;

  const ReadOutcome r = ReadSource(s, file.path());
  fault = CheckRead(s, r);
  if (!fault.empty()) return fault;
  if (passes == Passes::ReadDrawList) return DrawAndList(s);
  return CompareShiftedRead(s, input, ReadResult(s, r));
}

int FuzzOneInput(const std::uint8_t* data, std::size_t size, Passes passes) {
  static PictureState state;  // far too large for the stack, and reused as the program does
  const std::string fault = RunInput(state, data, size, passes);
  if (!fault.empty()) {
    std::fprintf(stderr, "broken promise: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace bq::fuzz
