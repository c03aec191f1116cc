#pragma once
// The size of an array that no layout states, as a person reading the file finds it:
// defines and constants named after the array, the expression in its [], a comment beside
// it, a size in its name, a struct initialiser that names it beside two numbers, or an
// Image2Lcd header before its pixels. Each clue is only a proposal: the reading takes the
// first one at which the array's bytes are exactly a picture in a format that fits.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CText.h"
#include "Foreign.h"
#include "Guess.h"
#include "PixelFormats.h"

namespace bq::foreign {

// A width and height that something in the file gives for an array.
struct CluedSize {
  SizeClue from = SizeClue::None;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bitsPerPixel = 0;  // a header's bits per pixel; 0 when the clue says none
  std::uint64_t dataOffset = 0;    // bytes of a header in the data before the pixels
};

// The word `info` shows for a clue ("define", "dimension", ...); "" for None.
std::string_view SizeClueName(SizeClue clue);

// Where the panel's summary says a clue's size was given: " im #define", " im Kommentar";
// "" for None.
std::string_view SizeClueWords(SizeClue clue);

// An array's name reduced to what its companions share: in lower case, without separators,
// without one trailing word that only says "data" (_data, _bits, _map, _bmp, Bitmap, _img,
// _image, _pixels, _arr, _array, a capital X after a lower-case letter) and without the
// "gImage_" or "epd_bitmap_" that generators put in front. "LOGO_TOP_bmp" -> "logotop",
// "splash1_data" -> "splash1", "closeX" -> "close". Nothing is taken that would leave less
// than two characters.
std::string ArrayStem(std::string_view arrayName);

// A name in lower case without '_': "LOGO_TOP_WIDTH" -> "logotopwidth".
std::string CompactName(std::string_view name);

// Every clue the file gives for its array at `arrayIndex`, the strongest first: header,
// struct, dimension, define, comment, name. `clues` is emptied first.
void FindSizeClues(const CFacts& facts, std::int32_t arrayIndex, std::vector<CluedSize>& clues);

// The formats of `formats` in which `bytes` bytes are exactly a picture of that size (with
// the clue's bits per pixel where it states them).
std::vector<PixelFormat> FormatsThatFit(std::span<const PixelFormat> formats, const CluedSize& size,
                                        std::uint64_t bytes);

// For a raw picture whose width is open: the first clue at which the data is a picture in
// the given format (d.pixels) or, where that is open too, in a format of the guess (chosen
// among those that fit by the guess's smoothness). Sets the size, the format, the clue and
// a header's offset in `d`, moves `data` past that header, and says true; false and nothing
// changed where no clue fits.
bool TakeSizeClue(const CFacts& facts, const CArray& array, Guesser& guesser, Description& d,
                  std::span<const std::uint8_t>& data);

}  // namespace bq::foreign
