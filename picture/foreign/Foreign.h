#pragma once
// Pictures written by other tools. Reading one takes four steps, each in its own files:
//
//   C text ──> arrays and facts ──> a layout recognises itself ──> description ──> pixels
//   (CText)                          (one file per layout)                      (PixelFormats)
//
// The native format keeps its own reader; these steps share only the byte source with it.
// The types below are the hand-overs between the steps.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bq::foreign {

// ---- Step 1: the C text as arrays and facts (CText.h) -------------------------------

// One array of the file, its elements as the bytes they occupy in a little-endian
// device's memory: 8-bit elements one byte, 16-bit two (low first), 32-bit four, a string
// literal its bytes (escapes resolved, adjacent literals joined, no closing NUL).
struct CArray {
  std::string name;
  std::string type;              // the element type as written: "uint8_t", "unsigned short"
  std::uint32_t elementBytes = 1;  // 1, 2, 4 (8 for 64-bit types)
  bool fromString = false;       // the data was a string literal
  bool ofStrings = false;        // an array of strings (XPM): `strings` holds them, `bytes` is empty
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> strings;
  std::uint64_t elementCount = 0;  // elements written (for a string: its bytes)
  std::int64_t declaredCount = -1; // the count in [] when it is a number, else -1
  std::int32_t line = 0;           // the line of the array's name
  // One #if, #elif or #else block inside the initialiser (LVGL v8 writes one per colour
  // depth): its condition as written and the stretch of `bytes` it holds.
  struct Block {
    std::string condition;  // "LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0"; "else" for #else
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::int32_t line = 0;
  };
  std::vector<Block> blocks;
  // Each [] as written, -1 where not a number ([256][3]: 256, 3); declaredCount is their
  // product, the count of elements.
  std::vector<std::int64_t> dimensions;
  // Each [] as written, its tokens joined by one blank as in CValue::text ("W * H"); ""
  // for an empty [].
  std::vector<std::string> dimensionTexts;
  std::uint64_t unreadElements = 0;      // elements that were no number the reader knows (stored as 0)
};

// ---- Step 2: what a layout makes of the file ----------------------------------------

// Where the width and height of a picture came from.
enum class SizeSource : std::uint8_t { Stated, Given, Guessed };

enum class Layout : std::uint8_t {
  Raw,                // nothing stated: --pixels/--size or the guess
  LvglV8,
  LvglV9,
  GimpC,
  GimpHeader,
  Xbm,
  Xpm,
  Image2cpp,
  Tft,                // UTFT / TFT_eSPI arrays of 16-bit values with a stated size
  LcdImageConverter,
  ImageMagickH,       // ImageMagick's .h: a picture file in an array of bytes
  ImageFile,          // any array of bytes or string that holds a PNG, JPEG, GIF, BMP or SVG file
};

// An order of the stored data that a layout leaves open: the bytes of a 16-bit colour
// (whether the display took the high byte first), or the pixels of a byte in a 1-bit row
// (drawn from the lowest bit). The reading chooses it by the picture's smoothness.
enum class OpenOrder : std::uint8_t { None, Bytes, Bits };

enum class Compression : std::uint8_t { None, LvglRle, LvglLz4, GimpRle, LcdRle };

// What the check reports of a foreign array, beside the native problems. The C text (step 1)
// finds bad strings and elements that are no number, the layout (step 2) size and format,
// the decoding (step 3) the data.
enum class ForeignProblem : std::uint8_t {
  SizeMismatch,      // "size-mismatch": the stated data size disagrees with width, height and format
  BadString,         // "bad-string": an escape or character a C compiler would refuse
  UnknownFormat,     // "unknown-format": a stated format this reader does not know
  DataShort,         // "data-short": fewer bytes than the stated size needs
  DataLong,          // "data-long": more bytes than the stated size needs
  CompressedDamage,  // "compressed-damage": RLE or LZ4 data that does not decode to the stated size
  NotANumber,        // "not-a-number": elements that are no number the reader knows, read as 0
  TooMany,           // "too-many": facts of a kind beyond the reader's cap, left out
};

// What a finding's count counts, for data-short and data-long: the bytes of the data, the
// pixels of a layout without bytes (XPM's strings), or nothing that can be told (a header
// cut before it states the size).
enum class Counted : std::uint8_t { Bytes, Pixels, Unknown };

struct Finding {
  ForeignProblem problem = ForeignProblem::SizeMismatch;
  std::int32_t line = 0;     // where it was found, 0 when no line applies
  std::uint64_t count = 1;
  std::string detail;        // what the German message names (a format's name, a size)
  Counted counted = Counted::Bytes;
};

// What a layout states about one array, enough to decode it.
struct Description {
  Layout layout = Layout::Raw;
  std::string arrayName;       // the array whose bytes hold the pixels
  std::string pixels;          // a name of the pixel format table ("rgb565le", "lvgl-i4", ...)
  std::string statedFormat;    // the layout's own word for it, for messages ("RGB565")
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  SizeSource size = SizeSource::Stated;
  bool pixelsGuessed = false;  // the pixel format was guessed, not stated or given
  OpenOrder openOrder = OpenOrder::None;  // what the layout leaves open of the stored order
  bool orderGuessed = false;   // the reading chose that order (the format's name says which)
  std::uint32_t stride = 0;    // bytes per row; 0: rows padded to whole bytes (or blocks)
  std::uint32_t rowAlignBytes = 1;  // rows padded to whole units of this many bytes
  std::uint64_t dataOffset = 0;     // where the pixels begin in the array's bytes
  std::vector<std::uint32_t> palette;  // $AARRGGBB, for indexed formats
  bool alphaPlane = false;          // an alpha plane of one byte per pixel follows the colours
  Compression compression = Compression::None;
  std::int64_t statedDataSize = -1; // bytes the file says the data has, -1 when it says nothing
  std::vector<Finding> findings;    // what the layout found wrong while recognising
  // The bytes from dataOffset that belong to the picture, -1 for all up to the array's end
  // (LVGL v8 keeps one #if block per colour depth in one array).
  std::int64_t dataBytes = -1;
  // 2 or 4: the array's elements are blocks of this many bytes, numbers whose bits, most
  // significant first, are the pixel stream (lcd-image-converter); the decoder reads each
  // block's bytes from the last to the first. 0: the bytes are the stream as they are.
  std::uint32_t blockBytes = 0;
  // Not empty: the picture is not decoded, and this German sentence says why (a stated size
  // beyond the limits, no pixels).
  std::string refusal;
  // Not empty: another array of the file is this picture's alpha mask, 1 bit per pixel of
  // the same size (most significant bit first, rows padded to whole bytes, 1 = opaque).
  std::string maskArray;
};

// ---- Step 3: the decoded picture ----------------------------------------------------

struct DecodedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool hasAlpha = false;
  std::vector<std::uint32_t> argb;    // $AARRGGBB per pixel, rows top to bottom
  std::vector<std::uint32_t> stored;  // each pixel's value as the layout holds it
  std::uint32_t storedDigits = 4;     // hexadecimal digits of a stored value
};

}  // namespace bq::foreign
