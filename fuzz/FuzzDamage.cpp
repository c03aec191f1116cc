/*
 * Checks a damage report against what the read and a separate decode of the same bytes show.
 * CheckDamageRead compares the read's findings (brace, code bits, palette count, missing palette
 * end, stored words) with the state and the input bytes. CheckDamagePixels runs after the pixel
 * data check and compares the pixel counts with DecodeFactsOf, which replays every pixel through
 * the stream. Both first run CheckRecords and return an empty string or the first broken promise,
 * named by its problem code.
 */
#include "FuzzDamage.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "FuzzChecks.h"
#include "PixelStream.h"

namespace bq::fuzz {
namespace {

std::uint64_t CountOf(const DamageReport& d, Problem p) { return d[p].Count; }
bool Found(const DamageReport& d, Problem p) { return d[p].Count != 0; }

// The reader looks for the brace up to the end of the bytes, which a byte 26 marks.
bool HasBrace(std::span<const std::uint8_t> input) {
  // With no byte 26, end is input.end() and the whole input is searched; in "ab", 26, "{" the
  // brace lies past the marker, so HasBrace is false.
  const auto end = std::find(input.begin(), input.end(), std::uint8_t{26});
  return std::find(input.begin(), end, std::uint8_t{'{'}) != end;
}

std::string Named(Problem p, const std::string& what) { return std::string(ProblemCode(p)) + ": " + what; }

std::string CheckRecords(const DamageReport& d) {
  std::set<std::string_view> codes;
  for (std::size_t i = 0; i < kProblemCount; ++i) {
    const auto p = static_cast<Problem>(i);
    // The set keeps the codes of earlier iterations, so a code repeated by any later problem is
    // caught as well as an empty one.
    if (ProblemCode(p).empty() || !codes.insert(ProblemCode(p)).second) return "problem codes not distinct";
    if (d[p].FirstLine < 0) return Named(p, "negative line");
    if (!Found(d, p)) {
      // A problem not found must keep FirstLine at zero; only found problems carry a line.
      if (d[p].FirstLine != 0) return Named(p, "a line without the problem");
      continue;
    }
    const std::string message = ProblemMessage(p, d);
    if (message.empty() || !IsUtf8(message)) return Named(p, "no valid message");
  }
  return {};
}

// The words the reader stores: up to one past the picture's bytes or the buffer's limit.
std::uint64_t WordsStored(const PictureState& s, const DamageReport& d) {
  // Two bytes per pixel, capped by the buffer. For a 10x10 picture whose 200 bytes fit under
  // kPixelByteLimit, at most 101 words are stored: 150 data words give 101, 50 give 50.
  const std::uint64_t byteLimit = std::min<std::uint64_t>(2 * PixelCount(s), kPixelByteLimit);
  return std::min(d.DataWords, byteLimit / 2 + 1);
}

}  // namespace

DecodeFacts DecodeFactsOf(PictureState& s) {
  DecodeFacts facts;
  if (s.Format == 0) {
    // Plain pixels are words of two bytes each, so the bytes taken follow from the count without a
    // replay.
    facts.BytesTaken = std::min<std::uint64_t>(2 * PixelCount(s), kPixelBytesCapacity);
    return facts;
  }
  // The stream must start from the first pixel byte, or ReadPos and the run state would carry over
  // from an earlier pass.
  ResetStream(s);
  for (std::uint64_t k = 0; k < PixelCount(s); ++k) {
    NextColor(s);
    if (s.LastIndex >= s.PalCount) ++facts.BeyondPalette;
  }
  facts.RunCut = s.RunLeft >= s.ColorCount;
  facts.BytesTaken = s.ReadPos;
  return facts;
}

std::string CheckDamageRead(const PictureState& s, const ReadOutcome& r, const DamageReport& d,
                            std::span<const std::uint8_t> input) {
  if (std::string fault = CheckRecords(d); !fault.empty()) return fault;
  const bool coded = s.Format != 0;
  // NoBrace must be found exactly when no brace exists, so equal values mean disagreement.
  if (Found(d, Problem::NoBrace) == HasBrace(input)) return Named(Problem::NoBrace, "disagrees with the bytes");
  // Code bits are judged only for coded pictures; 1 to 8 is accepted.
  if (Found(d, Problem::CodeBits) != (coded && (s.CodeBits == 0 || s.CodeBits > 8))) {
    return Named(Problem::CodeBits, "disagrees with the format word");
  }
  if (Found(d, Problem::PaletteCount) != (coded && s.PalCount > kPaletteSize)) {
    return Named(Problem::PaletteCount, "disagrees with the palette count");
  }
  const bool endMissing = r.Status == ReadStatus::PaletteEndMissing;
  if (Found(d, Problem::PaletteEndMissing) != endMissing) return Named(Problem::PaletteEndMissing, "disagrees with the read");
  // A missing palette end stops the read, so none of the later data-word checks apply.
  if (endMissing) {
    // The check quotes the line as the viewer does.
    const std::string viewed = r.Text.substr(r.Text.find(" lautet :") + 9);
    if (d.PaletteEndQuote != viewed) return "the check quotes '" + d.PaletteEndQuote + "', the view '" + viewed + "'";
    if (d.PixelDataRead) return "pixel data read after a missing Palettenende";
    return {};
  }
  if (!d.PixelDataRead) return "pixel data not read after a complete read";
  // The store must hold exactly two bytes for each stored word.
  if (s.PixelBytesUsed != 2 * WordsStored(s, d)) {
    return "the report counts " + std::to_string(d.DataWords) + " data words, the store holds " +
           std::to_string(s.PixelBytesUsed / 2);
  }
  return {};
}

std::string CheckDamagePixels(const PictureState& s, const ReadOutcome& r, const DamageReport& d,
                              const DecodeFacts* decoded) {
  if (std::string fault = CheckRecords(d); !fault.empty()) return fault;
  if (Found(d, Problem::NoPixels) != (PixelCount(s) == 0)) return Named(Problem::NoPixels, "disagrees with the header");
  if (!FitsDrawing(s) && !Found(d, Problem::TooLarge)) return Named(Problem::TooLarge, "missing");
  // Without a decode, no problem that needs one may be reported.
  if (decoded == nullptr || !d.PixelDataRead) {
    for (Problem p : {Problem::DataShort, Problem::DataLong, Problem::IndexBeyondPalette, Problem::RunPastEnd}) {
      if (Found(d, p)) return Named(p, "found without decoding the data");
    }
    return {};
  }
  // The counts are those of the drawing's decode.
  if (CountOf(d, Problem::IndexBeyondPalette) != decoded->BeyondPalette) {
    return Named(Problem::IndexBeyondPalette, std::to_string(CountOf(d, Problem::IndexBeyondPalette)) +
                                                  " pixels, the decoding shows " + std::to_string(decoded->BeyondPalette));
  }
  if (Found(d, Problem::RunPastEnd) != decoded->RunCut) return Named(Problem::RunPastEnd, "disagrees with the decoding");
  // When the needed bytes exceed the store, the decode cannot have taken them all, so the byte
  // counts are not compared and TooLarge must be found instead.
  const bool storeEnough = d.NeededBytes <= kPixelBytesCapacity;
  if (storeEnough && d.NeededBytes != decoded->BytesTaken) {
    return "the check needs " + std::to_string(d.NeededBytes) + " bytes, the decoding took " +
           std::to_string(decoded->BytesTaken);
  }
  if (Found(d, Problem::TooLarge) == storeEnough) return Named(Problem::TooLarge, "disagrees with the bytes needed");
  // Words round up: 5 bytes need 3 words; with 2 data words shortBy is 1, with 4 longBy is 1.
  const std::uint64_t needed = (d.NeededBytes + 1) / 2;
  const std::uint64_t shortBy = needed > d.DataWords ? needed - d.DataWords : 0;
  const std::uint64_t longBy = d.DataWords > needed ? d.DataWords - needed : 0;
  if (d.NeededWords != needed || CountOf(d, Problem::DataShort) != shortBy || CountOf(d, Problem::DataLong) != longBy) {
    return "data words: needed " + std::to_string(d.NeededWords) + ", in the file " + std::to_string(d.DataWords) +
           ", short " + std::to_string(CountOf(d, Problem::DataShort)) + ", long " +
           std::to_string(CountOf(d, Problem::DataLong));
  }
  // A file whose report is empty shows exactly what it holds: every pixel comes from the
  // stored words and a stated palette entry, and no stored word is left over.
  if (!d.Any()) {
    if (r.Status != ReadStatus::Complete) return "an empty report for an incomplete read";
    // A read past the stored bytes would draw pixels the file does not hold.
    if (decoded->BytesTaken > s.PixelBytesUsed) return "an empty report, yet pixels read past the stored data";
    if (s.PixelBytesUsed != 2 * needed) return "an empty report, yet stored words are left over";
  }
  return {};
}

}  // namespace bq::fuzz
