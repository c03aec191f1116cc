// PNG rows without libpng, for 8-bit RGB and RGBA.
//
// A PNG is an 8-byte signature and a chain of chunks, each a 4-byte big-endian length, a
// 4-byte type of letters, that many bytes of data and the CRC-32 of type and data. IHDR
// comes first; the IDAT chunks, one right after the other, carry one zlib stream of the
// rows, each row a filter byte and then the row's bytes as the filter left them; IEND
// closes the file. A type that starts with a lower-case letter is ancillary: gamma,
// colour profiles, text, none of which Qt applies to the pixels.
//
// The libpng reader declines whatever libpng refuses or warns about, so this reader must
// decline at least all of that: each check below is one libpng makes, or stricter.
#include "PngFast.h"

#define ZLIB_CONST
#include <unistd.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace bq::cli {

namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng's limits as Debian builds it: at most a million pixels each way, no chunk but
// IDAT longer than 8,000,000 bytes (IDAT: see IdatLimit), no length of 2^31 or more.
constexpr std::uint32_t kMaxSide = 1000000;
constexpr std::uint32_t kMaxChunk = 8000000;
constexpr std::uint32_t kMaxLength = 0x7FFFFFFF;
constexpr std::uint32_t kMaxPaletteBytes = 3 * 256;

// About how many bytes of rows are inflated at a time.
constexpr std::size_t kInflateBytes = 32 * 1024;

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
  return std::uint32_t{static_cast<unsigned char>(name[0])} << 24 |
         std::uint32_t{static_cast<unsigned char>(name[1])} << 16 |
         std::uint32_t{static_cast<unsigned char>(name[2])} << 8 | static_cast<unsigned char>(name[3]);
}

constexpr std::uint32_t kIHDR = ChunkType("IHDR");
constexpr std::uint32_t kPLTE = ChunkType("PLTE");
constexpr std::uint32_t kIDAT = ChunkType("IDAT");
constexpr std::uint32_t kIEND = ChunkType("IEND");
constexpr std::uint32_t kTRNS = ChunkType("tRNS");

std::uint32_t BigEndian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The bytes of the PNG: in memory, or read from a file a block at a time.
class Input {
 public:
  explicit Input(std::span<const unsigned char> bytes) : left_(bytes) {}
  explicit Input(int fd) : fd_(fd), block_(std::make_unique_for_overwrite<unsigned char[]>(kBlock)) {}

  // The next at most `most` bytes, valid until the next call; empty only where the input
  // ends (or cannot be read further).
  std::span<const unsigned char> Take(std::size_t most) {
    if (left_.empty() && fd_ >= 0) Refill();
    const std::span<const unsigned char> taken = left_.first(std::min(most, left_.size()));
    left_ = left_.subspan(taken.size());
    return taken;
  }

  // Exactly out.size() bytes; false when the input ends before.
  bool Read(std::span<unsigned char> out) {
    while (!out.empty()) {
      const std::span<const unsigned char> taken = Take(out.size());
      if (taken.empty()) return false;
      std::memcpy(out.data(), taken.data(), taken.size());
      out = out.subspan(taken.size());
    }
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 64 * 1024;

  void Refill() {
    ssize_t got = 0;
    do {
      got = ::read(fd_, block_.get(), kBlock);
    } while (got < 0 && errno == EINTR);
    if (got > 0) left_ = {block_.get(), static_cast<std::size_t>(got)};
  }

  std::span<const unsigned char> left_;
  int fd_ = -1;
  std::unique_ptr<unsigned char[]> block_;
};

// The chunks one after the other, each one's CRC checked. Each chunk is read to its end
// (Finish) before the next.
class Chunks {
 public:
  explicit Chunks(Input& input) : input_(input) {}

  // The next chunk's length and type. False at the end of the input and for what libpng
  // refuses in any chunk: a length of 2^31 or more, a type of other than letters.
  bool Next() {
    std::array<unsigned char, 8> header{};
    if (!input_.Read(header)) return false;
    length_ = BigEndian(&header[0]);
    type_ = BigEndian(&header[4]);
    if (length_ > kMaxLength || !std::all_of(header.begin() + 4, header.end(), IsLetter)) return false;
    crc_ = crc32_z(0, &header[4], 4);
    left_ = length_;
    return true;
  }

  std::uint32_t Type() const { return type_; }
  std::uint32_t Length() const { return length_; }
  // The bytes of data not yet taken.
  std::uint32_t Left() const { return left_; }
  // The case bit of the type's first letter.
  bool Ancillary() const { return (type_ & 0x20000000u) != 0; }

  // The next at most `most` bytes of the chunk's data; empty where the input ends.
  std::span<const unsigned char> Data(std::size_t most) {
    const std::span<const unsigned char> taken = input_.Take(std::min<std::size_t>(most, left_));
    // zlib's CRC of no bytes at a null address would be its initial value, not crc_.
    if (!taken.empty()) crc_ = crc32_z(crc_, taken.data(), taken.size());
    left_ -= static_cast<std::uint32_t>(taken.size());
    return taken;
  }

  // All of the data, which must be exactly out.size() bytes.
  bool ReadData(std::span<unsigned char> out) {
    if (out.size() != left_) return false;
    while (!out.empty()) {
      const std::span<const unsigned char> taken = Data(out.size());
      if (taken.empty()) return false;
      std::memcpy(out.data(), taken.data(), taken.size());
      out = out.subspan(taken.size());
    }
    return true;
  }

  // Passes over the rest of the data; true when the CRC is right.
  bool Finish() {
    while (left_ > 0) {
      if (Data(left_).empty()) return false;
    }
    std::array<unsigned char, 4> stored{};
    return input_.Read(stored) && BigEndian(stored.data()) == crc_;
  }

 private:
  Input& input_;
  std::uint32_t length_ = 0;
  std::uint32_t type_ = 0;
  std::uint32_t left_ = 0;
  uLong crc_ = 0;  // zlib's type; the CRC-32 in its low 32 bits
};

// The IHDR values this reader takes.
struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // 3 for RGB, 4 for RGBA, a byte each
};

// IHDR, first of all chunks: 8-bit RGB or RGBA, not interlaced, and nothing libpng
// would refuse.
bool ReadHeader(Chunks& chunks, Header& header) {
  std::array<unsigned char, 13> data{};
  if (!chunks.Next() || chunks.Type() != kIHDR || !chunks.ReadData(data) || !chunks.Finish()) return false;
  header.width = BigEndian(&data[0]);
  header.height = BigEndian(&data[4]);
  const unsigned bitDepth = data[8], colorType = data[9], compression = data[10], filter = data[11],
                 interlace = data[12];
  if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide) return false;
  if (bitDepth != 8 || (colorType != 2 && colorType != 6) || compression != 0 || filter != 0 || interlace != 0) {
    return false;
  }
  header.channels = colorType == 6 ? 4 : 3;
  return true;
}

// libpng refuses an IDAT chunk longer than both the general chunk limit and the picture's
// filtered bytes with zlib's worst overhead (stored blocks), computed as libpng does.
std::uint64_t IdatLimit(const Header& header) {
  const std::uint64_t rowFactor = std::uint64_t{header.width} * header.channels + 1;
  std::uint64_t limit = header.height > 0xFFFFFFFFu / rowFactor ? kMaxLength : header.height * rowFactor;
  limit += 6 + 5 * (limit / std::min<std::uint64_t>(rowFactor, 32566) + 1);
  return std::max<std::uint64_t>(std::min<std::uint64_t>(limit, kMaxLength), kMaxChunk);
}

bool LengthAllowed(const Chunks& chunks, const Header& header) {
  return chunks.Length() <= (chunks.Type() == kIDAT ? IdatLimit(header) : kMaxChunk);
}

// The chunks after IHDR up to the first IDAT, whose header is then read. An RGB picture
// may suggest a palette (one PLTE), which libpng reads and nobody applies; other
// critical chunks, and tRNS, which makes a colour transparent, are left to libpng.
bool ReadToImageData(Chunks& chunks, const Header& header) {
  bool palette = false;
  for (;;) {
    if (!chunks.Next() || !LengthAllowed(chunks, header)) return false;
    if (chunks.Type() == kIDAT) return true;
    if (chunks.Type() == kPLTE) {
      if (palette || chunks.Length() == 0 || chunks.Length() > kMaxPaletteBytes || chunks.Length() % 3 != 0) {
        return false;
      }
      palette = true;
    } else if (!chunks.Ancillary() || chunks.Type() == kTRNS) {
      return false;
    }
    if (!chunks.Finish()) return false;
  }
}

// After the image data, up to IEND: ancillary chunks, and empty IDAT chunks right after
// the image data's. IEND is empty and the last chunk read; what follows it is not read,
// as libpng does not read it either.
bool ReadToEnd(Chunks& chunks, const Header& header) {
  bool otherChunk = false;
  for (;;) {
    if (!chunks.Next() || !LengthAllowed(chunks, header)) return false;
    if (chunks.Type() == kIEND) return chunks.Length() == 0 && chunks.Finish();
    if (chunks.Type() == kIDAT) {
      if (otherChunk || chunks.Length() != 0) return false;
    } else if (!chunks.Ancillary() || chunks.Type() == kTRNS) {
      return false;
    } else {
      otherChunk = true;
    }
    if (!chunks.Finish()) return false;
  }
}

// The zlib stream of the IDAT chunks, inflated straight from the input.
class ImageData {
 public:
  // Starts at the data of the first IDAT chunk, whose header has been read.
  ImageData(Chunks& chunks, const Header& header) : chunks_(chunks), header_(header) {
    started_ = inflateInit(&stream_) == Z_OK;
  }
  ~ImageData() {
    if (started_) inflateEnd(&stream_);
  }
  ImageData(const ImageData&) = delete;
  ImageData& operator=(const ImageData&) = delete;

  bool Started() const { return started_; }

  // Fills `out` with the stream's next bytes. False for damage (zlib's errors, a CRC),
  // and when the stream or the IDAT chunks end first.
  bool Fill(std::span<unsigned char> out) {
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    while (stream_.avail_out > 0) {
      if (ended_ || (stream_.avail_in == 0 && !Feed())) return false;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        ended_ = true;
      } else if (result != Z_OK) {
        return false;
      }
    }
    return true;
  }

  // After the last row: the stream ends with no more bytes (zlib has checked its
  // Adler-32 there), and nothing follows it in the IDAT chunks.
  bool End() {
    unsigned char extra = 0;
    while (!ended_) {
      stream_.next_out = &extra;
      stream_.avail_out = 1;
      if (stream_.avail_in == 0 && !Feed()) return false;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (stream_.avail_out == 0 || (result != Z_OK && result != Z_STREAM_END)) return false;
      ended_ = result == Z_STREAM_END;
    }
    return stream_.avail_in == 0 && chunks_.Left() == 0 && chunks_.Finish();
  }

 private:
  // Hands zlib the next bytes of the IDAT chunks, moving on to the next IDAT chunk where
  // one ends. False where the image data ends, or for a wrong CRC.
  bool Feed() {
    while (chunks_.Left() == 0) {
      if (!chunks_.Finish() || !chunks_.Next() || chunks_.Type() != kIDAT || !LengthAllowed(chunks_, header_)) {
        return false;
      }
    }
    const std::span<const unsigned char> data = chunks_.Data(chunks_.Left());
    if (data.empty()) return false;
    stream_.next_in = data.data();
    stream_.avail_in = static_cast<uInt>(data.size());  // at most a chunk's length, below 2^31
    return true;
  }

  Chunks& chunks_;
  const Header& header_;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
};

// The filter types of a row.
enum Filter : unsigned char { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// A row is unfiltered pixel by pixel straight into its words; the row above is kept as
// words too. A pixel is held as four lanes in the words' order, blue, green, red, alpha;
// the pixel to the left stays in registers. For RGB the alpha lane carries whatever came
// along, and the word gets alpha 0xFF.
#if defined(__SSE2__)

// The four lanes are the low 16-bit lanes of an SSE2 register.
using Pixel = __m128i;

inline Pixel NoPixel() { return _mm_setzero_si128(); }

// A pixel's filtered bytes, R, G, B (, A). Four bytes are loaded: for RGB the fourth is
// the next pixel's (the row has one byte to spare after its end).
template <std::size_t kChannels>
inline Pixel FilteredPixel(const unsigned char* bytes) {
  std::int32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  const Pixel rgba = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
  return _mm_shufflelo_epi16(rgba, _MM_SHUFFLE(3, 0, 1, 2));
}

inline Pixel WordPixel(std::uint32_t word) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128());
}

template <std::size_t kChannels>
inline std::uint32_t PixelWord(Pixel pixel) {
  const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(pixel, pixel)));
  return kChannels == 4 ? word : word | 0xFF000000u;
}

// The filtered bytes plus the prediction, modulo 256. For RGB the alpha lane gets a
// meaningless value too, which no word shows.
template <std::size_t kChannels>
inline Pixel AddPrediction(Pixel filtered, Pixel prediction) {
  return _mm_and_si128(_mm_add_epi16(filtered, prediction), _mm_set1_epi16(0xFF));
}

inline Pixel Mean(Pixel left, Pixel above) { return _mm_srli_epi16(_mm_add_epi16(left, above), 1); }

inline Pixel Select(Pixel mask, Pixel ifSet, Pixel ifClear) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// Of left, above and upper left, the one nearest to left + above - upper left; ties go
// to left, then above. Without branches: which one wins depends on the picture. The
// pixel to the left is the previous pixel's result, so the steps from it are few: its
// distances come from its difference to the upper left and that negated, side by side.
inline Pixel Paeth(Pixel left, Pixel above, Pixel upperLeft) {
  const Pixel aboveStep = _mm_sub_epi16(above, upperLeft);
  const Pixel leftStep = _mm_sub_epi16(left, upperLeft);
  const Pixel leftStepNegated = _mm_sub_epi16(upperLeft, left);
  const Pixel toLeft = _mm_max_epi16(aboveStep, _mm_sub_epi16(_mm_setzero_si128(), aboveStep));
  const Pixel toAbove = _mm_max_epi16(leftStep, leftStepNegated);
  const Pixel toUpperLeft = _mm_max_epi16(_mm_add_epi16(leftStep, aboveStep), _mm_sub_epi16(leftStepNegated, aboveStep));
  const Pixel aboveOrUpperLeft = Select(_mm_cmpgt_epi16(toAbove, toUpperLeft), upperLeft, above);
  const Pixel leftFarther = _mm_cmpgt_epi16(toLeft, _mm_min_epi16(toAbove, toUpperLeft));
  return Select(leftFarther, aboveOrUpperLeft, left);
}

#else

// The four lanes as ints.
using Pixel = std::array<int, 4>;

inline Pixel NoPixel() { return {}; }

template <std::size_t kChannels>
inline Pixel FilteredPixel(const unsigned char* bytes) {
  return {bytes[2], bytes[1], bytes[0], kChannels == 4 ? bytes[3] : 0};
}

inline Pixel WordPixel(std::uint32_t word) {
  return {static_cast<int>(word & 0xFF), static_cast<int>(word >> 8 & 0xFF), static_cast<int>(word >> 16 & 0xFF),
          static_cast<int>(word >> 24)};
}

template <std::size_t kChannels>
inline std::uint32_t PixelWord(const Pixel& pixel) {
  const std::uint32_t alpha = kChannels == 4 ? static_cast<std::uint32_t>(pixel[3]) : 0xFFu;
  return alpha << 24 | static_cast<std::uint32_t>(pixel[2]) << 16 | static_cast<std::uint32_t>(pixel[1]) << 8 |
         static_cast<std::uint32_t>(pixel[0]);
}

template <std::size_t kChannels>
inline Pixel AddPrediction(const Pixel& filtered, const Pixel& prediction) {
  Pixel sum = filtered;
  for (std::size_t lane = 0; lane < kChannels; ++lane) sum[lane] = (filtered[lane] + prediction[lane]) & 0xFF;
  return sum;
}

inline Pixel Mean(const Pixel& left, const Pixel& above) {
  Pixel mean{};
  for (std::size_t lane = 0; lane < 4; ++lane) mean[lane] = (left[lane] + above[lane]) >> 1;
  return mean;
}

// Of left, above and upper left, the one nearest to left + above - upper left; ties go
// to left, then above.
inline Pixel Paeth(const Pixel& left, const Pixel& above, const Pixel& upperLeft) {
  Pixel nearest{};
  for (std::size_t lane = 0; lane < 4; ++lane) {
    const int toLeft = std::abs(above[lane] - upperLeft[lane]);
    const int toAbove = std::abs(left[lane] - upperLeft[lane]);
    const int toUpperLeft = std::abs(left[lane] + above[lane] - 2 * upperLeft[lane]);
    const int smallest = std::min(toLeft, std::min(toAbove, toUpperLeft));
    nearest[lane] = toLeft == smallest ? left[lane] : toAbove == smallest ? above[lane] : upperLeft[lane];
  }
  return nearest;
}

#endif

// One row's words from its filtered bytes and the words above (zeros above the first
// row); to the left of the first pixel the bytes are 0.
template <std::size_t kChannels, typename Predict>
void UnfilterRow(const unsigned char* filtered, const std::uint32_t* above, std::uint32_t* words, std::size_t width,
                 Predict predict) {
  Pixel left = NoPixel();
  Pixel upperLeft = NoPixel();
  for (std::size_t x = 0; x < width; ++x) {
    const Pixel up = WordPixel(above[x]);
    left = AddPrediction<kChannels>(FilteredPixel<kChannels>(filtered + x * kChannels), predict(left, up, upperLeft));
    upperLeft = up;
    words[x] = PixelWord<kChannels>(left);
  }
}

template <std::size_t kChannels>
void Unfilter(Filter filter, const unsigned char* filtered, const std::uint32_t* above, std::uint32_t* words,
              std::size_t width) {
  switch (filter) {
    case kNone:
      UnfilterRow<kChannels>(filtered, above, words, width, [](const Pixel&, const Pixel&, const Pixel&) { return NoPixel(); });
      break;
    case kSub:
      UnfilterRow<kChannels>(filtered, above, words, width, [](const Pixel& left, const Pixel&, const Pixel&) { return left; });
      break;
    case kUp:
      UnfilterRow<kChannels>(filtered, above, words, width, [](const Pixel&, const Pixel& up, const Pixel&) { return up; });
      break;
    case kAverage:
      UnfilterRow<kChannels>(filtered, above, words, width,
                             [](const Pixel& left, const Pixel& up, const Pixel&) { return Mean(left, up); });
      break;
    case kPaeth:
      UnfilterRow<kChannels>(filtered, above, words, width, [](const Pixel& left, const Pixel& up, const Pixel& upperLeft) {
        return Paeth(left, up, upperLeft);
      });
      break;
  }
}

// Two Paeth rows, the lower one below the upper one. A pixel depends on the one to its
// left, so one row goes a pixel per step; two rows go side by side, the lower one a pixel
// behind, whose pixel above was made the step before.
template <std::size_t kChannels>
void UnfilterPaethPair(const unsigned char* upper, const unsigned char* lower, const std::uint32_t* above,
                       std::uint32_t* upperWords, std::uint32_t* lowerWords, std::size_t width) {
#if defined(__SSE2__)
  // Lanes 0 to 3 hold the upper row's pixel x, lanes 4 to 7 the lower row's pixel x - 1:
  // the pixel to the left and the one to the upper left of both are the step before's.
  Pixel left = NoPixel();
  Pixel upperLeft = NoPixel();
  auto step = [&](Pixel up, Pixel filtered) {
    left = AddPrediction<kChannels>(filtered, Paeth(left, up, upperLeft));
    upperLeft = up;
  };
  // The upper row's first pixel; beside it the lower row's pixel before its first, 0.
  step(WordPixel(above[0]), FilteredPixel<kChannels>(upper));
  upperWords[0] = PixelWord<kChannels>(left);
  for (std::size_t x = 1; x < width; ++x) {
    step(_mm_unpacklo_epi64(WordPixel(above[x]), left),
         _mm_unpacklo_epi64(FilteredPixel<kChannels>(upper + x * kChannels),
                            FilteredPixel<kChannels>(lower + (x - 1) * kChannels)));
    upperWords[x] = PixelWord<kChannels>(left);
    lowerWords[x - 1] = PixelWord<kChannels>(_mm_srli_si128(left, 8));
  }
  // The lower row's last pixel; the upper row has none left.
  step(_mm_unpacklo_epi64(NoPixel(), left),
       _mm_unpacklo_epi64(NoPixel(), FilteredPixel<kChannels>(lower + (width - 1) * kChannels)));
  lowerWords[width - 1] = PixelWord<kChannels>(_mm_srli_si128(left, 8));
#else
  Unfilter<kChannels>(kPaeth, upper, above, upperWords, width);
  Unfilter<kChannels>(kPaeth, lower, upperWords, lowerWords, width);
#endif
}

// The words of three rows: the row above the next one (zeros above the first row) and
// room for the next one or two.
class WordRows {
 public:
  explicit WordRows(std::size_t width)
      : words_(std::make_unique<std::uint32_t[]>(3 * width)), above_(words_.get()),
        next_(words_.get() + width), spare_(words_.get() + 2 * width) {}

  std::uint32_t* Above() const { return above_; }
  std::uint32_t* Next() const { return next_; }
  std::uint32_t* Spare() const { return spare_; }

  // Next was made: it is above the next row.
  void MadeOne() { std::swap(above_, next_); }
  // Next and below it Spare were made: Spare is above the next row.
  void MadeTwo() {
    std::uint32_t* const oldAbove = above_;
    above_ = spare_;
    spare_ = next_;
    next_ = oldAbove;
  }

 private:
  std::unique_ptr<std::uint32_t[]> words_;
  std::uint32_t* above_;
  std::uint32_t* next_;
  std::uint32_t* spare_;
};

// The rows of one inflated batch: a pair of Paeth rows together, any other row alone.
template <std::size_t kChannels>
bool UnfilterRows(const unsigned char* rows, std::size_t count, std::size_t size, WordRows& words, RowSink& sink) {
  const std::size_t width = (size - 1) / kChannels;
  for (std::size_t i = 0; i < count;) {
    const unsigned char* row = rows + i * size;
    if (row[0] > kPaeth) return false;
    if (row[0] == kPaeth && i + 1 < count && row[size] == kPaeth) {
      UnfilterPaethPair<kChannels>(row + 1, row + size + 1, words.Above(), words.Next(), words.Spare(), width);
      sink.Row({words.Next(), width});
      sink.Row({words.Spare(), width});
      words.MadeTwo();
      i += 2;
    } else {
      Unfilter<kChannels>(static_cast<Filter>(row[0]), row + 1, words.Above(), words.Next(), width);
      sink.Row({words.Next(), width});
      words.MadeOne();
      i += 1;
    }
  }
  return true;
}

PngRows ReadFast(Input& input, RowSink& sink) {
  std::array<unsigned char, 8> signature{};
  if (!input.Read(signature) || signature != kSignature) return PngRows::Declined;
  Chunks chunks(input);
  Header header;
  if (!ReadHeader(chunks, header) || !ReadToImageData(chunks, header)) return PngRows::Declined;
  // Both sides are at most a million.
  if (!sink.Begin(static_cast<int>(header.width), static_cast<int>(header.height))) return PngRows::Stopped;

  ImageData data(chunks, header);
  if (!data.Started()) return PngRows::Declined;
  const std::size_t width = header.width;
  const std::size_t size = 1 + width * header.channels;  // a row's filter byte and bytes
  // Rows are inflated several at a time, about kInflateBytes: zlib's fast loop runs only
  // while 258 bytes of room are left ahead of it, and each call has its cost. A byte to
  // spare after them (see FilteredPixel).
  const std::size_t rowsAtOnce = std::max<std::size_t>(1, kInflateBytes / size);
  const std::unique_ptr<unsigned char[]> rows = std::make_unique<unsigned char[]>(rowsAtOnce * size + 1);
  WordRows words(width);
  for (std::uint32_t y = 0; y < header.height;) {
    const std::size_t count = std::min<std::size_t>(rowsAtOnce, header.height - y);
    if (!data.Fill({rows.get(), count * size})) return PngRows::Declined;
    const bool unfiltered = header.channels == 4 ? UnfilterRows<4>(rows.get(), count, size, words, sink)
                                                 : UnfilterRows<3>(rows.get(), count, size, words, sink);
    if (!unfiltered) return PngRows::Declined;
    y += static_cast<std::uint32_t>(count);
  }
  if (!data.End() || !ReadToEnd(chunks, header)) return PngRows::Declined;
  return PngRows::Read;
}

}  // namespace

PngRows ReadPngRowsFast(std::span<const unsigned char> bytes, RowSink& sink) {
  Input input(bytes);
  return ReadFast(input, sink);
}

PngRows ReadPngFdRowsFast(int fd, RowSink& sink) {
  Input input(fd);
  return ReadFast(input, sink);
}

}  // namespace bq::cli
