#include "FuzzHarness.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "FuzzChecks.h"
#include "PixelList.h"
#include "PixelStream.h"
#include "SourceReader.h"

namespace bq::fuzz {
namespace {

// The file that every input of this process is written to; removed when the process ends.
class InputFile {
 public:
  InputFile() {
    std::string folder = "/dev/shm";
    if (::access(folder.c_str(), W_OK) != 0) {
      const char* tmp = std::getenv("TMPDIR");
      folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    }
    path_ = folder + "/bq_fuzz_input_" + std::to_string(::getpid()) + ".c";
  }
  ~InputFile() { ::unlink(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Empty on success, else why the bytes could not be written.
  std::string Write(const std::uint8_t* data, std::size_t size) const {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot create " + path_;
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd, data + done, size - done);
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

}  // namespace

std::string RunFile(PictureState& s, const std::string& path, Passes passes) {
  const ReadOutcome r = ReadSource(s, path);
  std::string fault = CheckRead(s, r);
  if (!fault.empty() || passes == Passes::ReadOnly) return fault;

  // A picture too large to draw is refused by the viewer; it can still be listed.
  Rgb* drawn = nullptr;
  if (FitsDrawing(s)) {
    drawn = DrawBuffer().data();
    DrawPass(s, drawn);
    std::string bulkFault = CompareBulkPass(s, drawn);
    if (!bulkFault.empty()) return bulkFault;
  }
  const std::uint32_t previousListed = s.PixelListUsed;
  const std::int32_t n = ListPixels(s);
  return CheckList(s, drawn, n, previousListed);
}

std::string RunInput(PictureState& s, const std::uint8_t* data, std::size_t size, Passes passes) {
  static const InputFile file;
  std::string fault = file.Write(data, size);
  if (!fault.empty()) return fault;
  return RunFile(s, file.path(), passes);
}

}  // namespace bq::fuzz
