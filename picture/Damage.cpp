/*
 * Fills the pixel-data part of a DamageReport and turns each problem into a fixed code or a German
 * message. CheckPixelData first settles whether the picture is drawn at all. Once the reader
 * reached the pixel data, it works out the bytes drawing needs: two per pixel for plain data, or
 * for coded data what a counting decode pass fetches. It then compares those bytes, rounded up to
 * words, with the words the file holds. The message functions read only what the reader and this
 * check left in the report, so they belong after both.
 */
#include "Damage.h"

#include <algorithm>

#include "PixelStream.h"

namespace bq {
namespace {

// What the decoding of coded data meets, counted as the drawing's pass decodes it.
struct CodedCounts {
  // The palette count the indexes are checked against; an index equal to it is already beyond.
  std::uint16_t palCount = 0;
  std::uint64_t codes = 0;           // codes fetched
  std::uint64_t beyondPalette = 0;   // pixels of an index at or above palCount
  // A single code fetched for one pixel: it adds to codes, while Run adds only to beyondPalette.
  void One(std::uint8_t index) {
    ++codes;
    beyondPalette += index >= palCount;
  }
  // A run of n pixels of one index counts all n when the index is beyond the palette.
  void Run(std::uint8_t index, std::size_t n) { beyondPalette += index >= palCount ? n : 0; }
};

// The bytes the pass over every pixel takes, and the problems only coded data has.
std::uint64_t CheckCodedPixels(const PictureState& s, DamageReport& report) {
  CodedDecoder decoder = CodedDecoder::AtStart(s);
  CodedCounts counts{.palCount = s.PalCount};
  decoder.Decode(static_cast<std::size_t>(PixelCount(s)), counts);
  if (counts.beyondPalette != 0) report.Record(Problem::IndexBeyondPalette, 0, counts.beyondPalette);
  // After the pass, a runLeft at or above colorCount means a run code still had pixels to give.
  // For example, runLeft = colorCount + 2 gives 3 pixels cut.
  if (decoder.runLeft >= decoder.colorCount) {  // the last run had pixels left
    report.RunPixelsCut = static_cast<std::uint64_t>(decoder.runLeft - decoder.colorCount) + 1;
    report.Record(Problem::RunPastEnd, 0);
  }
  // Each code loads a byte when fewer bits are at hand than it takes: the bytes loaded
  // are the code bits taken, rounded up to whole bytes.
  const auto width = static_cast<std::uint64_t>(decoder.codes.width);
  // For example, 10 codes of 3 bits are 30 bits, which is 4 bytes.
  return (counts.codes * width + 7) / 8;
}

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Size(const DamageReport& r) { return SizeText(r.PicWidth, r.PicHeight); }

}  // namespace

void CheckPixelData(const PictureState& s, DamageReport& report) {
  report.PicWidth = s.PicWidth;
  report.PicHeight = s.PicHeight;
  // A picture that is not drawn gets no data checks. Its size problem goes on the width line, or
  // on the height line when only the height is 0.
  switch (DrawSizeOf(s.PicWidth, s.PicHeight)) {
    case DrawSize::NoPixels:
      report.Record(Problem::NoPixels, s.PicWidth == 0 ? report.WidthLine : report.HeightLine);
      return;
    case DrawSize::TooLarge:
      report.Record(Problem::TooLarge, report.WidthLine);
      return;
    case DrawSize::Fits:
      break;
  }
  if (!report.PixelDataRead) return;  // the read stopped before the pixel data
  // Format 0 is plain, at two bytes per pixel; any other format is priced by a decode pass.
  report.NeededBytes = s.Format == 0 ? 2 * PixelCount(s) : CheckCodedPixels(s, report);
  // Rounds up to whole words: 5 bytes take 3 words.
  report.NeededWords = (report.NeededBytes + 1) / 2;
  // Data beyond the store reads as 0, whatever the file holds there.
  if (report.NeededBytes > kPixelBytesCapacity) report.Record(Problem::TooLarge, report.WidthLine);
  if (report.DataWords < report.NeededWords) {
    report.Record(Problem::DataShort, report.DataEndLine, report.NeededWords - report.DataWords);
  } else if (report.DataWords > report.NeededWords) {
    report.Record(Problem::DataLong, report.DataEndLine, report.DataWords - report.NeededWords);
  }
}

std::string_view ProblemCode(Problem p) {
  switch (p) {
    case Problem::NoBrace: return "no-brace";
    case Problem::PaletteEndMissing: return "palette-end-missing";
    case Problem::NoPixels: return "no-pixels";
    case Problem::TooLarge: return "too-large";
    case Problem::DataShort: return "data-short";
    case Problem::DataLong: return "data-long";
    case Problem::IndexBeyondPalette: return "index-beyond-palette";
    case Problem::RunPastEnd: return "run-past-end";
    case Problem::CodeBits: return "code-bits";
    case Problem::PaletteCount: return "palette-count";
    case Problem::NotANumber: return "not-a-number";
    case Problem::NumberTruncated: return "number-truncated";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::string ProblemMessage(Problem p, const DamageReport& r) {
  // Only the messages that name a count use it; the others take their numbers from the report's
  // fields.
  const std::uint64_t count = r[p].Count;
  switch (p) {
    case Problem::NoBrace:
      return "keine Zeile mit \"{\": das Formatwort stammt aus der letzten Zeile";
    case Problem::PaletteEndMissing:
      return "Palettenende fehlt: Zeile " + std::to_string(r[p].FirstLine) + " lautet :" + r.PaletteEndQuote;
    case Problem::NoPixels:
      return NoPixelsMessage(r.PicWidth, r.PicHeight);
    case Problem::TooLarge:
      // TooLarge has two causes. If the needed bytes exceed the store, the message is about the
      // data; otherwise it is about the picture's size.
      if (r.NeededBytes > kPixelBytesCapacity) {
        return "Pixeldaten zu groß: " + Size(r) + " Pixel brauchen " + std::to_string(r.NeededBytes) +
               " Bytes, gespeichert werden höchstens " + std::to_string(kPixelBytesCapacity) +
               "; der Rest wird als 0 gelesen";
      }
      return TooLargeToDrawMessage(r.PicWidth, r.PicHeight);
    case Problem::DataShort:
      return Plural(count, "Pixelwort fehlt", "Pixelwörter fehlen") + ": das Bild braucht " +
             std::to_string(r.NeededWords) + ", die Datei hat " + std::to_string(r.DataWords);
    case Problem::DataLong:
      return Plural(count, "Pixelwort zu viel", "Pixelwörter zu viel") + ": das Bild braucht " +
             std::to_string(r.NeededWords) + ", die Datei hat " + std::to_string(r.DataWords);
    case Problem::IndexBeyondPalette:
      return Plural(count, "Pixel zeigt", "Pixel zeigen") + " einen Paletteneintrag jenseits der " +
             std::to_string(r.PalCount) + " angegebenen (schwarz)";
    case Problem::RunPastEnd:
      return "ein Lauf reicht über das letzte Pixel hinaus: " +
             Plural(r.RunPixelsCut, "Pixel fällt", "Pixel fallen") + " weg";
    case Problem::CodeBits:
      // A width of 0 gets its own wording, since no code is read at all.
      if (r.CodeBits == 0) return "Codebreite 0 Bit: es wird kein Code gelesen, jedes Pixel zeigt Eintrag 0";
      return "Codebreite " + std::to_string(r.CodeBits) + " Bit: höchstens 8 sind möglich, gelesen wird mit 8";
    case Problem::PaletteCount:
      return "Palette mit " + std::to_string(r.PalCount) + " Einträgen: nur die ersten 256 werden genutzt";
    case Problem::NotANumber:
      return Plural(count, "Wert ist keine Zahl", "Werte sind keine Zahl") +
             " (gelesen wird der Zahlanfang, sonst 0)";
    case Problem::NumberTruncated:
      return Plural(count, "Zahl passt nicht in 16 Bit und wird", "Zahlen passen nicht in 16 Bit und werden") +
             " gekürzt";
  }
  return {};
}

}  // namespace bq
