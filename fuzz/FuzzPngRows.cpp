#include "FuzzPngRows.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <span>
#include <vector>

#include "PngFast.h"
#include "PngRows.h"

namespace bq::fuzz {

namespace {

using Bytes = std::vector<unsigned char>;

// The largest picture the sink takes: larger ones are refused, which both readers must
// report as Stopped. Enough for a 65535-pixel row; more costs time (the rows' memory is
// touched for every input) and finds nothing new.
constexpr std::uint64_t kMostPixels = 65535;

// Keeps the size and every row; refuses pictures over kMostPixels.
class KeepingSink : public cli::RowSink {
 public:
  bool Begin(int pictureWidth, int pictureHeight) override {
    width = pictureWidth;
    height = pictureHeight;
    rows = 0;
    words.clear();
    wrongRow = false;
    return width > 0 && height > 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMostPixels;
  }
  void Row(std::span<const std::uint32_t> argb) override {
    if (argb.size() != static_cast<std::size_t>(width) || rows >= height) wrongRow = true;
    words.insert(words.end(), argb.begin(), argb.end());
    ++rows;
  }

  int width = -1;
  int height = -1;
  int rows = 0;
  bool wrongRow = false;
  std::vector<std::uint32_t> words;
};

void AppendWord(Bytes& bytes, std::uint32_t word) {
  bytes.insert(bytes.end(), {static_cast<unsigned char>(word >> 24), static_cast<unsigned char>(word >> 16),
                             static_cast<unsigned char>(word >> 8), static_cast<unsigned char>(word)});
}

void AppendChunk(Bytes& png, const char* type, std::span<const unsigned char> data) {
  AppendWord(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  AppendWord(png, static_cast<std::uint32_t>(crc32_z(0, png.data() + typeAt, png.size() - typeAt)));
}

// Sets every CRC that the chunk chain reaches to the right value.
void RepairCrcs(Bytes& png) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint64_t length = std::uint64_t{png[at]} << 24 | std::uint64_t{png[at + 1]} << 16 |
                                 std::uint64_t{png[at + 2]} << 8 | png[at + 3];
    if (length > png.size() - at - 12) return;
    const auto crc = static_cast<std::uint32_t>(crc32_z(0, png.data() + at + 4, 4 + length));
    const std::size_t crcAt = at + 8 + length;
    for (int i = 0; i < 4; ++i) png[crcAt + static_cast<std::size_t>(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    at = crcAt + 4;
  }
}

// A PNG made from the bytes: [kind and damage] [width] [height] [IDAT size and level]
// then the filtered rows, repeated to fill the picture.
Bytes MadePng(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return {};
  const unsigned kind = data[0];
  // Now and then a single row of up to 65535 pixels (more cost time and find nothing new).
  const bool wide = data[2] >= 0xF0;
  const std::uint32_t width = 1u + data[1] % 64u + (wide ? 65535u - 64u : 0u);
  const std::uint32_t height = wide ? 1u : 1u + data[2] % 16u;
  const std::size_t piece = 1u + (data[3] & 0x0Fu) * 97u;
  const int level = data[3] >> 4 & 0x7;
  const std::uint32_t channels = kind & 1u ? 4 : 3;
  const std::span<const std::uint8_t> rows(data + 4, size - 4);

  const std::size_t rowBytes = 1 + std::size_t{width} * channels;
  Bytes raw(rowBytes * height);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (rows.empty()) break;
    raw[i] = rows[i % rows.size()];
    // Mostly the five filter types, now and then another.
    if (i % rowBytes == 0 && raw[i] < 0xF0) raw[i] %= 5;
  }
  if (kind & 2u) raw.resize(raw.size() - 1);  // a byte too few
  if (kind & 4u) raw.push_back(0);          // a byte too many

  Bytes stream(compressBound(raw.size()));
  uLongf length = stream.size();
  if (compress2(stream.data(), &length, raw.data(), raw.size(), level) != Z_OK) return {};
  stream.resize(length);
  if (kind & 8u) stream.push_back(0);  // a byte after the stream

  Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  AppendWord(header, width);
  AppendWord(header, height);
  header.insert(header.end(), {8, static_cast<unsigned char>(channels == 4 ? 6 : 2), 0, 0, 0});
  AppendChunk(png, "IHDR", header);
  if (kind & 16u) AppendChunk(png, "tEXt", std::span<const unsigned char>(header).first(5));
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    AppendChunk(png, "IDAT", std::span<const unsigned char>(stream).subspan(at, std::min(piece, stream.size() - at)));
  }
  if (kind & 32u) AppendChunk(png, "IDAT", {});
  if (!(kind & 64u)) AppendChunk(png, "IEND", {});
  return png;
}

std::string Compare(const char* what, cli::PngRows fastResult, const KeepingSink& fast, cli::PngRows otherResult,
                    const KeepingSink& other) {
  if (fastResult == cli::PngRows::Declined) return "";
  if (otherResult != fastResult) return std::string(what) + ": another result than the fast reader's";
  if (other.width != fast.width || other.height != fast.height) return std::string(what) + ": another size";
  if (fastResult == cli::PngRows::Read && other.words != fast.words) return std::string(what) + ": other rows";
  return "";
}

// The bytes through the fast reader from a memory file's descriptor.
cli::PngRows ReadFromDescriptor(const Bytes& png, KeepingSink& sink, bool& failed) {
  const int fd = ::memfd_create("bq_fuzz_png", MFD_CLOEXEC);
  failed = fd < 0 || ::write(fd, png.data(), png.size()) != static_cast<ssize_t>(png.size()) ||
           ::lseek(fd, 0, SEEK_SET) != 0;
  const cli::PngRows result = failed ? cli::PngRows::Declined : cli::ReadPngFdRowsFast(fd, sink);
  if (fd >= 0) ::close(fd);
  return result;
}

}  // namespace

std::string RunPngRowsInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return "";
  const unsigned mode = data[0];
  Bytes png = mode & 1u ? MadePng(data + 1, size - 1) : Bytes(data + 1, data + size);
  if (mode & 2u) RepairCrcs(png);

  KeepingSink fast;
  const cli::PngRows fastResult = cli::ReadPngRowsFast(png, fast);
  if (fast.wrongRow) return "fast reader: a row of another width, or more rows than the height";
  if (fastResult == cli::PngRows::Read && fast.rows != fast.height) return "fast reader: read without every row";
  if (fastResult == cli::PngRows::Stopped && fast.rows != 0) return "fast reader: rows after a refusal";

  KeepingSink libpng;
  const cli::PngRows libpngResult = cli::ReadPngRowsLibpng(png, libpng);
  if (std::string broken = Compare("libpng", fastResult, fast, libpngResult, libpng); !broken.empty()) return broken;

  KeepingSink fromFile;
  bool failed = false;
  const cli::PngRows fileResult = ReadFromDescriptor(png, fromFile, failed);
  if (failed) return "";  // no memory file here: nothing to compare
  if (fileResult != fastResult) return "descriptor: another result than from memory";
  return Compare("descriptor", fastResult, fast, fileResult, fromFile);
}

}  // namespace bq::fuzz
