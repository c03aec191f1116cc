// PNG rows through libpng, set up the way Qt's PNG reader sets it up wherever the words
// come out the same, so that decoding costs what it costs Qt.
//
// libpng reports an error by longjmp. Every libpng call that may raise one runs in one
// of the small step functions below, which calls setjmp itself, holds nothing with a
// destructor and changes no local after setjmp: the jump skips only libpng's own frames.
// The sink is called between steps, never from inside one.
#include "PngRows.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "FileHandle.h"
#include "PngFast.h"

namespace bq::cli {

namespace {

// libpng's transforms below leave the bytes B, G, R, A, which are the word 0xAARRGGBB
// only in little-endian memory.
static_assert(std::endian::native == std::endian::little, "the row layout assumes little-endian words");

// What libpng's callbacks noticed during one read.
struct Reading {
  // libpng met something odd and read past it. Qt, with its own settings, might read
  // such a file otherwise, so it is left to Qt.
  bool warned = false;
};

// Nothing is printed: a declined picture is read again by Qt, which words the error.
[[noreturn]] void OnError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }

void OnWarning(png_structp png, png_const_charp /*message*/) {
  static_cast<Reading*>(png_get_error_ptr(png))->warned = true;
}

// The bytes of a PNG in memory, handed to libpng as it asks for them.
struct MemorySource {
  const unsigned char* next = nullptr;
  std::size_t left = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (length > source->left) png_error(png, "cut short");
  std::memcpy(out, source->next, length);
  source->next += length;
  source->left -= length;
}

// Where the PNG comes from: a file, or else bytes in memory.
struct Input {
  std::FILE* file = nullptr;
  MemorySource* memory = nullptr;
};

// IHDR, and the palette and tRNS chunks that decide the words.
struct Header {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
  bool transparency = false;  // a tRNS chunk
  png_colorp palette = nullptr;
  int paletteSize = 0;
  png_bytep paletteAlpha = nullptr;
  int paletteAlphaCount = 0;
};

// Reads the chunks up to the image data. Ancillary chunks other than tRNS are skipped
// unread: Qt applies none of them to the pixels (no gamma unless asked), and skipping
// them spares their decompression and their warnings.
bool ReadHeader(png_structp png, png_infop info, Input input, Header* header) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (input.file != nullptr) {
    png_init_io(png, input.file);
  } else {
    png_set_read_fn(png, input.memory, ReadFromMemory);
  }
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // As Qt does: streams that claim too small a window still inflate.
  png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
  png_read_info(png, info);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bitDepth, &header->colorType,
               &header->interlace, nullptr, nullptr);
  header->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  png_get_PLTE(png, info, &header->palette, &header->paletteSize);
  png_color_16p key = nullptr;
  png_get_tRNS(png, info, &header->paletteAlpha, &header->paletteAlphaCount, &key);
  return true;
}

// How a row's words come out of libpng.
enum class Layout {
  None,     // left to Qt
  Direct,   // libpng's transforms give the words themselves
  Indexed,  // a palette index a byte, looked up in a table of words
};

Layout LayoutOf(const Header& header) {
  // An interlaced picture is whole only after its last pass; 16-bit samples Qt keeps as
  // such and rounds to 8 bits its own way.
  if (header.interlace != PNG_INTERLACE_NONE || header.bitDepth > 8) return Layout::None;
  switch (header.colorType) {
    case PNG_COLOR_TYPE_GRAY:
      // Qt gives the key grey as transparent black (white in 1-bit pictures).
      return header.transparency ? Layout::None : Layout::Direct;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return Layout::Direct;
    case PNG_COLOR_TYPE_PALETTE:
      // A 1-bit picture with a one-colour palette gets its second colour from Qt's table.
      if (header.palette == nullptr || header.paletteSize < (header.bitDepth == 1 ? 2 : 1)) return Layout::None;
      return Layout::Indexed;
    default:
      return Layout::None;
  }
}

// The word of every index as Qt's colour table gives it: the palette colour with its
// tRNS alpha, opaque past the alphas. Qt sets an index past the palette to 0, so it
// reads as the first colour.
std::array<std::uint32_t, 256> PaletteWords(const Header& header) {
  std::array<std::uint32_t, 256> words{};
  const int size = std::min(header.paletteSize, 256);
  const int alphas = header.paletteAlpha == nullptr ? 0 : std::clamp(header.paletteAlphaCount, 0, size);
  for (int i = 0; i < size; ++i) {
    const png_color& colour = header.palette[i];
    const std::uint32_t alpha = i < alphas ? header.paletteAlpha[i] : 0xFFu;
    words[static_cast<std::size_t>(i)] = alpha << 24 | std::uint32_t{colour.red} << 16 |
                                         std::uint32_t{colour.green} << 8 | colour.blue;
  }
  std::fill(words.begin() + size, words.end(), words[0]);
  return words;
}

// Sets the transforms to the row layout and starts the image data: Direct rows come out
// as bytes B, G, R, A; Indexed rows as one index byte a pixel. Grey of 1, 2 and 4 bits
// widens by repeating its bits, which is Qt's i * 255 / (levels - 1) exactly.
bool StartRows(png_structp png, png_infop info, const Header* header, png_size_t* rowBytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  switch (header->colorType) {
    case PNG_COLOR_TYPE_GRAY:
      png_set_expand_gray_1_2_4_to_8(png);
      png_set_gray_to_rgb(png);
      png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      break;
    case PNG_COLOR_TYPE_RGB:
      if (header->transparency) {
        png_set_tRNS_to_alpha(png);
      } else {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
      }
      png_set_bgr(png);
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      png_set_bgr(png);
      break;
    case PNG_COLOR_TYPE_PALETTE:
      png_set_packing(png);
      // The table maps an index past the palette as Qt does; libpng need not look for one.
      png_set_check_for_invalid_index(png, 0);
      break;
    default:
      break;
  }
  png_read_update_info(png, info);
  *rowBytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadRow(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_row(png, row, nullptr);
  return true;
}

// Reads the chunks after the image data up to the end chunk: Qt refuses a file without it.
bool ReadEnd(png_structp png) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_end(png, nullptr);
  return true;
}

// libpng's reading state, freed on every way out.
struct ReadStruct {
  png_structp png = nullptr;
  png_infop info = nullptr;

  explicit ReadStruct(Reading& reading)
      : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnError, OnWarning)),
        info(png == nullptr ? nullptr : png_create_info_struct(png)) {}
  ~ReadStruct() { png_destroy_read_struct(&png, &info, nullptr); }
  ReadStruct(const ReadStruct&) = delete;
  ReadStruct& operator=(const ReadStruct&) = delete;
};

PngRows ReadRows(Input input, RowSink& sink) {
  Reading reading;
  const ReadStruct read(reading);
  Header header;
  if (read.info == nullptr || !ReadHeader(read.png, read.info, input, &header) || reading.warned) {
    return PngRows::Declined;
  }
  const Layout layout = LayoutOf(header);
  if (layout == Layout::None) return PngRows::Declined;
  // libpng holds the width in 31 bits and refuses more than a million; the int is safe.
  const int width = static_cast<int>(header.width);
  if (!sink.Begin(width, static_cast<int>(header.height))) return PngRows::Stopped;

  const std::size_t count = header.width;
  png_size_t rowBytes = 0;
  if (!StartRows(read.png, read.info, &header, &rowBytes) || reading.warned ||
      rowBytes != (layout == Layout::Indexed ? count : count * 4)) {
    return PngRows::Declined;
  }
  const std::array<std::uint32_t, 256> paletteWords =
      layout == Layout::Indexed ? PaletteWords(header) : std::array<std::uint32_t, 256>{};
  const std::unique_ptr<std::uint32_t[]> row = std::make_unique_for_overwrite<std::uint32_t[]>(count);
  auto* const rowBytesStart = reinterpret_cast<png_bytep>(row.get());
  // The indexes of a row go into the row's last quarter, and the words are written from
  // its start: word x ends at byte 4x + 4, before index x + 1 at byte 3 * width + x + 1.
  png_bytep const indexes = rowBytesStart + 3 * count;
  for (png_uint_32 y = 0; y < header.height; ++y) {
    if (layout == Layout::Indexed) {
      if (!ReadRow(read.png, indexes)) return PngRows::Declined;
      for (std::size_t x = 0; x < count; ++x) row[x] = paletteWords[indexes[x]];
    } else if (!ReadRow(read.png, rowBytesStart)) {
      return PngRows::Declined;
    }
    if (reading.warned) return PngRows::Declined;
    sink.Row({row.get(), count});
  }
  if (!ReadEnd(read.png) || reading.warned) return PngRows::Declined;
  return PngRows::Read;
}

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

PngRows ReadPngRowsLibpng(std::span<const unsigned char> bytes, RowSink& sink) {
  MemorySource source{bytes.data(), bytes.size()};
  return ReadRows({nullptr, &source}, sink);
}

PngRows ReadPngRows(std::span<const unsigned char> bytes, RowSink& sink) {
  const PngRows fast = ReadPngRowsFast(bytes, sink);
  return fast != PngRows::Declined ? fast : ReadPngRowsLibpng(bytes, sink);
}

PngRows ReadPngFileRows(const std::string& path, RowSink& sink) {
  // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer; reading a
  // regular file does not heed it.
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return PngRows::Declined;
  const PngRows fast = ReadPngFdRowsFast(fd.get(), sink);
  // What the fast reader declines libpng reads from the file's start.
  if (fast != PngRows::Declined || ::lseek(fd.get(), 0, SEEK_SET) != 0) return fast;
  const std::unique_ptr<std::FILE, FileClose> file(::fdopen(fd.get(), "rb"));
  if (!file) return PngRows::Declined;
  fd.Release();  // the stream closes it now
  return ReadRows({file.get(), nullptr}, sink);
}

}  // namespace bq::cli
