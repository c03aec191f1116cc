#pragma once
// The top-level read of a C text written by another tool: which pictures the file holds,
// the chosen one decoded, what was stated, given or guessed, and what the check finds.
//
// A file of the native format is left to the native reader: a foreign layout is taken
// only where the file states it, or where the caller asks for a raw reading (pixels or
// size given), or where an array that states nothing plainly is no native picture (8- or
// 32-bit elements, a string, an xxd length companion). `native` forces the native reading.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foreign.h"
#include "ForeignTexts.h"
#include "NativeScan.h"
#include "PixelFormats.h"
#include "ReadOptions.h"

namespace bq::foreign {

struct ChosenPicture;  // the chosen picture on its way to pixels (in the decoding)

// One picture the file holds, as its layout describes it (before any option applies).
struct PictureInfo {
  Description description;
  std::uint64_t bytes = 0;     // bytes of the array that holds the pixels
};

struct ForeignResult {
  bool foreign = false;               // false: the file is for the native reader
  std::string error;                  // German, when the chosen picture cannot be decoded
  std::vector<PictureInfo> pictures;  // every picture the file holds, in the file's order
  std::size_t chosen = 0;             // which of them is decoded
  // --array named no picture of the file: none is chosen, and the description holds only
  // the name asked for.
  bool noneNamed = false;
  Description description;            // the chosen one as decoded: pixels and size filled in
  DecodedPicture picture;             // its pixels
  std::vector<Finding> findings;      // the layout's and the decoding's findings
  std::string summary;                // one German line: "LVGL 9, RGB565, 64 x 48 angegeben"
};

// Reads and decodes; keeps its buffers between reads, so one long-lived reader serves a
// window or a command. Not for use from two threads at once.
class ForeignReader {
 public:
  ForeignReader();
  ~ForeignReader();
  ForeignReader(const ForeignReader&) = delete;
  ForeignReader& operator=(const ForeignReader&) = delete;

  // Reads the C text and decodes the chosen picture. Result().foreign says whether the file
  // is foreign at all; when it is not, nothing else of the result is filled.
  const ForeignResult& Read(std::span<const std::byte> text, const ReadOptions& options);

  // The same reading without the quick answer for plainly native texts: every statement
  // is read. Gives what Read gives; for the checks that the quick answer changes nothing.
  const ForeignResult& ReadWhole(std::span<const std::byte> text, const ReadOptions& options);

  // Decodes the picture of the last Read again with other options (pixels, size, array,
  // swaps), without reading the text again.
  const ForeignResult& Decode(const ReadOptions& options);

  const ForeignResult& Result() const;

  // Hands the result over to another thread's copy without copying the pixels: `to` takes
  // the result, its old pixel buffers become the reader's room for the next decoding. The
  // reader's own result holds no pixels until its next Read or Decode; that decoding reads
  // only the text kept from the last Read, never the pixels handed over.
  void HandOver(ForeignResult& to);

 private:
  // Decode's work on a result whose fields of the last decode are cleared, and its steps.
  void DecodeChosen(const ReadOptions& options);
  bool Choose(const ReadOptions& options, ChosenPicture& c);
  std::span<const std::uint8_t> Inflate(ChosenPicture& c, const PixelFormat& format, std::uint64_t needed);
  void DecodeThroughTable(ChosenPicture& c, std::span<const std::uint8_t> data, PixelFormat format,
                          std::uint64_t needed, bool pixelsGiven);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace bq::foreign
