#pragma once
// Arrays that hold a whole picture file: firmware keeps PNG, JPEG, GIF and BMP files as
// C arrays (a plain array of bytes, a string, LVGL's raw formats) and hands them to a
// decoder at run time. Such an array is that file, whatever its layout: its kind comes
// from the file's own signature, its size from the file's header, its pixels from a
// decoder of the kind (PNG through libspng, JPEG through libjpeg-turbo, GIF through giflib,
// the uncompressed forms of BMP here). SVG text is recognised and refused by name.
//
// Every decoding is bounded by the array's bytes, never by what the file claims: a stated
// size beyond kMaxDrawPixels is refused before anything is allocated, and a file that
// ends before its pixels do is refused, not filled up.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CText.h"
#include "Foreign.h"

namespace bq::foreign {

enum class FileKind : std::uint8_t { None, Png, Jpeg, Gif, Bmp, Svg };

// The kind of file the bytes begin with; None when they begin as none of them.
FileKind FileKindOf(std::span<const std::uint8_t> bytes);

// The description's pixels of a picture that is such a file ("png", "jpeg", "gif", "bmp",
// "svg"), and back; None for any other name.
std::string_view FileKindName(FileKind kind);
FileKind FileKindNamed(std::string_view pixels);

// Fills the description of an array whose bytes hold a file of a known kind: the kind as
// its pixels, the size the file's header states, and a refusal where it is not decoded (an
// SVG, a header cut short or damaged, a size without pixels or beyond the limit). The
// kind's name joins the stated format ("RAW_ALPHA" becomes "RAW_ALPHA, PNG"). False, with
// the description untouched, when the bytes hold no such file.
bool DescribeImageFile(std::span<const std::uint8_t> bytes, Description& d);

// The arrays of bytes and the strings of the file that hold a picture file, each
// described as Layout::ImageFile. A file is the array's content, so this comes before the
// layouts that read a size or format from the text around an array; but JPEG's and BMP's
// signatures are short enough for other data to begin so, and only such a file whose
// header states a size is taken here. RecogniseDamagedImageFiles takes the others (cut
// short, damaged) after every layout, so that what no layout claims is refused by name.
void RecogniseImageFiles(const CFacts& facts, std::vector<Description>& pictures);
void RecogniseDamagedImageFiles(const CFacts& facts, std::vector<Description>& pictures);

// Decodes picture files into $AARRGGBB rows. One per reader: it keeps its buffers from one
// decoding to the next, never what one file leaves in a decoder.
class ImageFileDecoder {
 public:
  ImageFileDecoder();
  ~ImageFileDecoder();
  ImageFileDecoder(const ImageFileDecoder&) = delete;
  ImageFileDecoder& operator=(const ImageFileDecoder&) = delete;

  // Decodes the file of `kind` that `bytes` hold into `out` (its buffers reused). Returns
  // "" when the picture is drawn, else the German reason why not (nothing is drawn then).
  // Damage met that still leaves a whole picture (a JPEG's corrupt data) is added to
  // `findings` at `line`.
  std::string Decode(FileKind kind, std::span<const std::uint8_t> bytes, DecodedPicture& out,
                     std::vector<Finding>& findings, std::int32_t line);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace bq::foreign
