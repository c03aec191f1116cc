#include "PngRows.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace bq {

namespace {

// No deflate stream inflates to more than 1032 times its length.
constexpr std::uint64_t kMostInflation = 1032;

struct ContextFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

PngResult Damaged(std::string reason) { return {PngStatus::Damaged, std::move(reason)}; }

std::string DamageReason(int error) {
  switch (error) {
    case SPNG_IO_EOF: return "PNG-Datei endet vorzeitig";
    case SPNG_ESIGNATURE: return "keine PNG-Datei";
    case SPNG_ECHUNK_LIMITS: return "PNG-Datei beschädigt: ein Abschnitt ist länger als die Datei";
    default: return "PNG-Datei beschädigt";
  }
}

// How a row's samples become words.
enum class Way {
  Table,       // palette indexes, or grey of up to 8 bits: looked up in a table of words
  Rgb8,        // the file's 8-bit RGB
  GreyAlpha8,  // the file's 8-bit grey and alpha
  Rgba8,       // 8-bit RGBA: the file's, or libspng's of RGB with a tRNS key
  Rgba16,      // libspng's 16-bit RGBA, rounded to 8 bits
};

bool HasKey(spng_ctx* ctx) {
  spng_trns trns{};
  return spng_get_trns(ctx, &trns) == 0;
}

Way WayOf(spng_ctx* ctx, const spng_ihdr& header) {
  if (header.bit_depth == 16) return Way::Rgba16;
  switch (header.color_type) {
    case SPNG_COLOR_TYPE_TRUECOLOR: return HasKey(ctx) ? Way::Rgba8 : Way::Rgb8;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA: return Way::Rgba8;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return Way::GreyAlpha8;
    default: return Way::Table;
  }
}

// The rows as the file holds them, unless libspng is to add alpha from a tRNS key or
// widen 16-bit samples to RGBA: the fewer passes over a row the better.
bool AsInFile(Way way, const spng_ihdr& header) {
  return way != Way::Rgba16 && !(way == Way::Rgba8 && header.color_type == SPNG_COLOR_TYPE_TRUECOLOR);
}

std::uint32_t Word(unsigned alpha, unsigned red, unsigned green, unsigned blue) {
  return std::uint32_t{alpha} << 24 | std::uint32_t{red} << 16 | std::uint32_t{green} << 8 | blue;
}

using WordTable = std::array<std::uint32_t, 256>;

// Qt's colour table of a palette: the colours with their tRNS alphas, opaque past them.
// A 1-bit picture has two entries even when the palette has one (the second is then
// opaque white); an index past the table reads as index 0.
WordTable PaletteWords(spng_ctx* ctx, const spng_ihdr& header) {
  spng_plte palette{};
  spng_trns trns{};
  if (spng_get_plte(ctx, &palette) != 0) palette.n_entries = 0;
  if (spng_get_trns(ctx, &trns) != 0) trns.n_type3_entries = 0;
  const std::size_t entries = std::min<std::size_t>(palette.n_entries, 256);
  const std::size_t count = header.bit_depth == 1 ? 2 : entries;
  WordTable words{};
  words[1] = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < entries && i < count; ++i) {
    const spng_plte_entry& e = palette.entries[i];
    const unsigned alpha = i < trns.n_type3_entries ? trns.type3_alpha[i] : 0xFFu;
    words[i] = Word(alpha, e.red, e.green, e.blue);
  }
  std::fill(words.begin() + static_cast<std::ptrdiff_t>(count), words.end(), words[0]);
  return words;
}

// Qt's colour table of grey: level i of n is i * 255 / (n - 1); the tRNS key grey is
// transparent black, in a 1-bit picture transparent white where the key is white.
WordTable GreyWords(spng_ctx* ctx, const spng_ihdr& header) {
  const unsigned levels = 1u << header.bit_depth;
  WordTable words{};
  for (unsigned i = 0; i < levels; ++i) {
    const unsigned grey = i * 255 / (levels - 1);
    words[i] = Word(0xFF, grey, grey, grey);
  }
  spng_trns trns{};
  if (spng_get_trns(ctx, &trns) == 0 && trns.gray < levels) {
    words[trns.gray] = header.bit_depth == 1 && trns.gray == 1 ? 0x00FFFFFFu : 0u;
  }
  return words;
}

// A 16-bit sample to 8 bits, rounded to the nearest as Qt rounds it.
unsigned To8(std::uint16_t sample) { return (sample * 255u + 32767u) / 65535u; }

// One decoded row of libspng's output to words.
class RowWords {
 public:
  RowWords(Way way, const spng_ihdr& header, const WordTable& table)
      : way_(way), bits_(header.bit_depth), table_(table), words_(header.width) {}

  std::span<const std::uint32_t> Convert(const unsigned char* row) {
    const std::size_t width = words_.size();
    switch (way_) {
      case Way::Table:
        if (bits_ == 8) {
          for (std::size_t x = 0; x < width; ++x) words_[x] = table_[row[x]];
        } else {
          const unsigned mask = (1u << bits_) - 1;
          for (std::size_t x = 0; x < width; ++x) {
            const std::size_t bit = x * bits_;
            const unsigned shift = 8 - bits_ - static_cast<unsigned>(bit % 8);
            words_[x] = table_[(row[bit / 8] >> shift) & mask];
          }
        }
        break;
      case Way::Rgb8:
        for (std::size_t x = 0; x < width; ++x) {
          const unsigned char* p = row + 3 * x;
          words_[x] = Word(0xFF, p[0], p[1], p[2]);
        }
        break;
      case Way::GreyAlpha8:
        for (std::size_t x = 0; x < width; ++x) {
          const unsigned char* p = row + 2 * x;
          words_[x] = Word(p[1], p[0], p[0], p[0]);
        }
        break;
      case Way::Rgba8:
        for (std::size_t x = 0; x < width; ++x) {
          const unsigned char* p = row + 4 * x;
          words_[x] = Word(p[3], p[0], p[1], p[2]);
        }
        break;
      case Way::Rgba16:
        for (std::size_t x = 0; x < width; ++x) {
          std::uint16_t s[4];
          std::memcpy(s, row + 8 * x, sizeof s);
          words_[x] = Word(To8(s[3]), To8(s[0]), To8(s[1]), To8(s[2]));
        }
        break;
    }
    return words_;
  }

 private:
  Way way_;
  unsigned bits_;
  WordTable table_;
  std::vector<std::uint32_t> words_;
};

// The rows in order; an interlaced picture is gathered whole first.
int DecodeRows(spng_ctx* ctx, const spng_ihdr& header, std::size_t rowBytes, RowWords& words, RowSink& sink) {
  if (header.interlace_method == SPNG_INTERLACE_NONE) {
    std::vector<unsigned char> row(rowBytes);
    for (;;) {
      const int result = spng_decode_row(ctx, row.data(), row.size());
      if (result != 0 && result != SPNG_EOI) return result;
      sink.Row(words.Convert(row.data()));
      if (result == SPNG_EOI) return 0;
    }
  }
  std::vector<unsigned char> picture(rowBytes * header.height);  // zeros: the passes OR bits in
  for (;;) {
    spng_row_info info{};
    int result = spng_get_row_info(ctx, &info);
    if (result == SPNG_EOI) break;
    if (result != 0 || info.row_num >= header.height) return result != 0 ? result : SPNG_EINTERNAL;
    result = spng_decode_row(ctx, picture.data() + std::size_t{info.row_num} * rowBytes, rowBytes);
    if (result == SPNG_EOI) break;
    if (result != 0) return result;
  }
  for (std::size_t y = 0; y < header.height; ++y) sink.Row(words.Convert(picture.data() + y * rowBytes));
  return 0;
}

PngResult Decode(spng_ctx* ctx, std::uint64_t length, RowSink& sink) {
  // What Qt's reader does too: a damaged critical chunk stops the reading, a damaged
  // ancillary one is passed over. No chunk, nor the text inflated from one, may claim
  // more than the input holds; what libspng keeps of the chunks (texts, profiles and its
  // own records of them) stays within that and a mebibyte.
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(length, std::numeric_limits<std::uint32_t>::max()));
  const std::size_t kept = most + (std::size_t{1} << 20);
  if (spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD) != 0 || spng_set_chunk_limits(ctx, most, kept) != 0) {
    return Damaged(DamageReason(SPNG_EINTERNAL));
  }
  spng_ihdr header{};
  if (const int error = spng_get_ihdr(ctx, &header); error != 0) return Damaged(DamageReason(error));
  const Way way = WayOf(ctx, header);
  const int format = AsInFile(way, header) ? SPNG_FMT_PNG : way == Way::Rgba16 ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  const int flags = AsInFile(way, header) ? SPNG_DECODE_PROGRESSIVE : SPNG_DECODE_PROGRESSIVE | SPNG_DECODE_TRNS;
  // libspng refuses a width or height of more than 2^31 - 1.
  if (!sink.Begin(static_cast<int>(header.width), static_cast<int>(header.height))) return {PngStatus::Stopped, {}};
  std::size_t bytes = 0;
  if (const int error = spng_decoded_image_size(ctx, format, &bytes); error != 0) return Damaged(DamageReason(error));
  if (const int error = spng_decode_image(ctx, nullptr, 0, format, flags); error != 0) {
    return Damaged(DamageReason(error));
  }
  // The filtered rows are at least a byte a row more than the picture's bytes in the
  // PNG's own layout; so many cannot come from fewer bytes of the input.
  std::size_t pngBytes = 0;
  if (spng_decoded_image_size(ctx, SPNG_FMT_PNG, &pngBytes) != 0 ||
      (pngBytes + header.height) / kMostInflation > length) {
    return Damaged("PNG-Datei beschädigt: mehr Pixel, als die Datei enthalten kann");
  }
  const WordTable table = header.color_type == SPNG_COLOR_TYPE_INDEXED ? PaletteWords(ctx, header)
                          : way == Way::Table                         ? GreyWords(ctx, header)
                                                                      : WordTable{};
  RowWords words(way, header, table);
  if (const int error = DecodeRows(ctx, header, bytes / header.height, words, sink); error != 0) {
    return Damaged(DamageReason(error));
  }
  // Qt refuses a file whose chunks after the image data are damaged or end too soon.
  if (const int error = spng_decode_chunks(ctx); error != 0) return Damaged(DamageReason(error));
  return {PngStatus::Read, {}};
}

int ReadFromSource(spng_ctx* /*ctx*/, void* user, void* out, std::size_t size) {
  auto* source = static_cast<PngSource*>(user);
  if (source->Read(static_cast<unsigned char*>(out), size)) return 0;
  return source->Failed() ? SPNG_IO_ERROR : SPNG_IO_EOF;
}

}  // namespace

bool StartsAsPng(std::span<const unsigned char> bytes) {
  constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= sizeof kSignature && std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin());
}

PngResult ReadPng(PngSource& source, std::uint64_t length, RowSink& sink) {
  const Context ctx(spng_ctx_new(0));
  if (!ctx || spng_set_png_stream(ctx.get(), ReadFromSource, &source) != 0) return Damaged(DamageReason(SPNG_EMEM));
  return Decode(ctx.get(), length, sink);
}

PngResult ReadPng(std::span<const unsigned char> bytes, RowSink& sink) {
  const Context ctx(spng_ctx_new(0));
  if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return Damaged(DamageReason(SPNG_EMEM));
  return Decode(ctx.get(), bytes.size(), sink);
}

}  // namespace bq
