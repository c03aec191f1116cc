#pragma once
// The damage check: what in a file makes the shown picture differ from what its author
// meant. The reader and the decoding that the viewer uses report what they meet into a
// DamageReport when they are given one; a read with a report reads exactly as one without,
// so the check and the view can never disagree (the viewer reads with one for its sign).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "PictureState.h"

namespace bq {

enum class Problem : std::uint8_t {
  NoBrace,             // no line holds "{": the header comes from the last line and beyond
  PaletteEndMissing,   // the end-of-palette line lacks "Palettenende": the read stopped there
  NoPixels,            // width or height 0
  TooLarge,            // the picture or its pixel data is too large to draw whole
  DataShort,           // fewer pixel data words than the picture needs
  DataLong,            // more pixel data words than the picture needs
  IndexBeyondPalette,  // coded pixels that show a palette entry beyond the stated count
  RunPastEnd,          // a run code reaches past the last pixel
  CodeBits,            // a coded picture whose codes are not 1 to 8 bits wide
  PaletteCount,        // a palette count above 256
  NotANumber,          // items that are no C number ("abc", "-5", "12AB", an empty item)
  NumberTruncated,     // numbers that do not fit 16 bits ("70000")
};
inline constexpr std::size_t kProblemCount = 12;
static_assert(static_cast<std::size_t>(Problem::NumberTruncated) + 1 == kProblemCount);

struct ProblemRecord {
  std::uint64_t Count = 0;     // 0: not found; else how many (1 where nothing is counted)
  std::int32_t FirstLine = 0;  // the line where it was first found; 0 when no line applies
};

// Filled by a read that was given it (which first clears it) and then by CheckPixelData.
// After a read with ReadStatus::FileError it tells nothing: report the file error instead.
struct DamageReport {
  std::array<ProblemRecord, kProblemCount> Found{};  // indexed by Problem

  // What the messages name, gathered by the reader and the pixel check.
  std::string PaletteEndQuote;   // the end-of-palette line as the viewer quotes it
  std::uint16_t PicWidth = 0, PicHeight = 0, PalCount = 0;
  std::int32_t CodeBits = 0;
  std::int32_t WidthLine = 0, HeightLine = 0;  // the lines of the width and the height
  bool PixelDataRead = false;    // the reader reached the pixel data (the palette end was found)
  std::uint64_t DataWords = 0;   // pixel data words in the file, stored or (past the store) counted
  std::int32_t DataEndLine = 0;  // the line where the pixel data ends
  std::uint64_t NeededWords = 0; // pixel data words that drawing the picture takes
  std::uint64_t NeededBytes = 0; // bytes of pixel data that drawing the picture takes
  std::uint64_t RunPixelsCut = 0;  // pixels of the last run beyond the last pixel

  const ProblemRecord& operator[](Problem p) const { return Found[static_cast<std::size_t>(p)]; }
  // Counts `count` more of the problem; the first line found stays.
  void Record(Problem p, std::int32_t line, std::uint64_t count = 1) {
    ProblemRecord& r = Found[static_cast<std::size_t>(p)];
    if (r.Count == 0) r.FirstLine = line;
    r.Count += count;
  }
  bool Any() const {
    for (const ProblemRecord& r : Found) {
      if (r.Count != 0) return true;
    }
    return false;
  }
};

// The problems of the decoded picture, after a read with this report: runs the decoding
// of the drawing over every pixel with counters. Adds NoPixels, TooLarge and, for a
// picture that is drawn and whose pixel data was read, DataShort, DataLong,
// IndexBeyondPalette and RunPastEnd. The state is left as it was.
void CheckPixelData(const PictureState& s, DamageReport& report);

// The fixed code of a problem, for scripts: "no-brace", "palette-end-missing", ...
std::string_view ProblemCode(Problem p);

// The German line that describes a found problem, without file name or line number.
std::string ProblemMessage(Problem p, const DamageReport& report);

}  // namespace bq
