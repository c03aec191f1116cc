/*
 * Builds every German text shown when another tool's picture is read. LayoutTitle gives the name
 * that Summary starts with. Summary then adds the pixel format, any guessed bit or byte order, and
 * where the size came from. FindingCode and FindingMessage turn one Finding into its fixed code
 * and its message, using the finding's problem, count, counted unit and detail. The remaining
 * functions build finding details or the reason a chosen picture is not decoded.
 */
#include "ForeignTexts.h"

#include "CText.h"
#include "PixelFormats.h"
#include "SizeClues.h"

namespace bq::foreign {

std::string_view LayoutTitle(Layout layout) {
  switch (layout) {
    case Layout::Raw: return "Rohdaten";
    case Layout::LvglV8: return "LVGL 8";
    case Layout::LvglV9: return "LVGL 9";
    case Layout::GimpC: return "GIMP-C-Quelltext";
    case Layout::GimpHeader: return "GIMP-C-Header";
    case Layout::Xbm: return "XBM";
    case Layout::Xpm: return "XPM";
    case Layout::Image2cpp: return "image2cpp";
    case Layout::Tft: return "16-Bit-Farbfeld";
    case Layout::LcdImageConverter: return "lcd-image-converter";
    case Layout::ImageMagickH: return "ImageMagick-Header";
    case Layout::ImageFile: return "Bilddatei";
  }
  // A layout value that matches no case falls back to the raw-data title.
  return "Rohdaten";
}

std::string Summary(const Description& d, bool pixelsGiven) {
  std::string text(LayoutTitle(d.layout));
  if (d.pixelsGuessed) {
    text += ", Format geraten: " + d.pixels;
  } else {
    // Reads as (statedFormat empty || pixelsGiven) ? pixels : statedFormat, so the file's own
    // format name is shown unless it states none or the caller gave the pixel format.
    const std::string& format = d.statedFormat.empty() || pixelsGiven ? d.pixels : d.statedFormat;
    // The format is left out when it equals the text built so far. Raw joins with a space and all
    // other layouts with a comma, e.g. Raw with "rgb24" gives "Rohdaten rgb24".
    if (format != text) text += (d.layout == Layout::Raw ? " " : ", ") + format;
  }
  // Any order other than Bits is reported as a guessed byte order.
  if (d.orderGuessed) text += d.openOrder == OpenOrder::Bits ? ", Bitfolge geraten" : ", Bytefolge geraten";
  switch (d.size) {
    // SizeClueWords is appended with no separator added here.
    case SizeSource::Stated: return text + ", " + SizeText(d.width, d.height) + " angegeben" + std::string(SizeClueWords(d.sizeFrom));
    case SizeSource::Given: return text + ", " + SizeText(d.width, d.height) + " vorgegeben";
    // A guessed size shows only the width.
    case SizeSource::Guessed: return text + ", Breite geraten: " + std::to_string(d.width);
  }
  // Reached only for a size source that matches no case; the summary then has no size part.
  return text;
}

std::string_view FindingCode(ForeignProblem problem) {
  switch (problem) {
    case ForeignProblem::SizeMismatch: return "size-mismatch";
    case ForeignProblem::BadString: return "bad-string";
    case ForeignProblem::UnknownFormat: return "unknown-format";
    case ForeignProblem::DataShort: return "data-short";
    case ForeignProblem::DataLong: return "data-long";
    case ForeignProblem::CompressedDamage: return "compressed-damage";
    case ForeignProblem::NotANumber: return "not-a-number";
    case ForeignProblem::TooMany: return "too-many";
  }
  return "unknown-format";
}

std::string FindingMessage(const Finding& f) {
  const std::string count = std::to_string(f.count);
  // A non-empty detail is added in parentheses after each message except UnknownFormat and
  // TooMany.
  const std::string detail = f.detail.empty() ? "" : " (" + f.detail + ")";
  // Any value other than Pixels gives " Bytes". Counted::Unknown never reaches this unit, because
  // the two messages that use it return earlier for Unknown.
  const std::string unit = f.counted == Counted::Pixels ? " Pixel" : " Bytes";
  switch (f.problem) {
    case ForeignProblem::SizeMismatch:
      return "Die angegebene Datengröße passt nicht zu Breite, Höhe und Format" + detail;
    case ForeignProblem::BadString:
      return "Zeichenkette mit Zeichen oder Escape, die ein C-Compiler ablehnt" + detail;
    case ForeignProblem::UnknownFormat:
      // This message puts the detail after a colon rather than in parentheses.
      return "Unbekanntes Pixelformat" + (f.detail.empty() ? std::string() : ": " + f.detail);
    case ForeignProblem::DataShort:
      if (f.counted == Counted::Unknown) return "Pixeldaten zu kurz" + detail;
      return "Pixeldaten zu kurz: es fehlen " + count + unit + detail;
    case ForeignProblem::DataLong:
      if (f.counted == Counted::Unknown) return "Pixeldaten zu lang" + detail;
      return "Pixeldaten zu lang: " + count + unit + " mehr, als das Bild braucht" + detail;
    case ForeignProblem::CompressedDamage:
      return "Komprimierte Daten ergeben nicht die angegebene Größe" + detail;
    case ForeignProblem::NotANumber:
      // A count of 1 takes the singular, e.g. 1 gives "1 Wert ist …" and 3 gives "3 Werte sind …".
      return count + (f.count == 1 ? " Wert ist" : " Werte sind") + " keine Zahl (gelesen als 0)" + detail;
    case ForeignProblem::TooMany:
      // The detail names what there were too many of and is not put in parentheses, e.g. detail
      // "Arrays" and count 4 give "Zu viele Arrays: 4 übergangen".
      return "Zu viele " + f.detail + ": " + count + " übergangen";
  }
  return "";
}

std::string UnnamedCharactersText(std::string_view characters) {
  return "Zeichen \"" + std::string(characters) + "\" ohne Farbzeile";
}

std::string CharactersWithoutColourText(std::string_view characters) {
  return "Zeichen \"" + std::string(characters) + "\" ohne Farbe";
}

std::string IndexBeyondPaletteText(std::uint32_t index, std::size_t entries) {
  return "Index " + std::to_string(index) + " jenseits der Farbtabelle mit " + std::to_string(entries) + " Einträgen";
}

std::string NoPictureInArrayText(std::string_view array, std::uint64_t arraysNotRead) {
  std::string text = "Die Datei hat kein Bild im Array " + std::string(array);
  // It may be one of the arrays beyond the cap, which are not read.
  if (arraysNotRead > 0) {
    // With arraysNotRead 5, the text goes on "unter ihren ersten <kMaxFacts> Arrays; die 5
    // weiteren werden nicht gelesen".
    text += " unter ihren ersten " + std::to_string(kMaxFacts) + " Arrays; die " + std::to_string(arraysNotRead) +
            " weiteren werden nicht gelesen";
  }
  return text;
}

std::string NoArrayText(std::string_view array) { return "Die Datei hat kein Array " + std::string(array); }

std::string UnknownFormatText(std::string_view format) { return "Unbekanntes Pixelformat: " + std::string(format); }

std::string TooLargeText(const Description& d) {
  // The limit quoted is kMaxDrawPixels, the same cap used by TooManyPixelsText.
  return "Das Bild ist zu groß: " + SizeText(d.width, d.height) + " Pixel (höchstens " + std::to_string(kMaxDrawPixels) + ")";
}

std::string TooManyPixelsText(std::string_view array, std::uint64_t fewest) {
  return "Das Array " + std::string(array) + " hat zu viele Pixel für ein Bild: " + std::to_string(fewest) +
         " (höchstens " + std::to_string(kMaxDrawPixels) + ")";
}

std::string TooFewBytesText(std::string_view array) {
  return "Das Array " + std::string(array) + " hat zu wenige Bytes für ein Bild";
}

}  // namespace bq::foreign
