#include "Encoder.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "PictureState.h"

namespace bq {

namespace {

constexpr std::size_t kMaxPaletteColors = 256;
constexpr int kMaxSide = 65535;

const std::string kReaderLimit = "der Leser speichert höchstens 2097152 Bytes Pixeldaten (1048576 Wörter)";

// Codes for `length` more pixels of the index in force: runs of up to `longest` pixels,
// and a lone pixel left over is an index code. Without runs every pixel is an index code.
void Cover(std::size_t length, std::size_t longest, CodeChoice& choice) {
  if (longest < 2) {
    choice.Codes += length;
    return;
  }
  const std::size_t whole = length / longest;
  const std::size_t rest = length % longest;
  choice.Codes += whole + (rest > 0 ? 1 : 0);
  choice.RunCodes += whole + (rest >= 2 ? 1 : 0);
}

// The cost of one stretch of `length` pixels of `index`, following one of `lastIndex`
// (index 0 is in force when a pass starts): an index code where the index changes,
// runs for the rest. With ColorCount 0 the first pixel of a pass comes without a code.
void AddStretch(std::uint8_t index, std::size_t length, bool first, int lastIndex, CodeChoice& choice) {
  const auto longest = static_cast<std::size_t>((1 << choice.CodeBits) - choice.ColorCount);
  if (first && choice.ColorCount == 0) --length;
  if (index != lastIndex) {
    ++choice.Codes;
    --length;
  }
  Cover(length, longest, choice);
}

std::string Size(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

// The most colours with which coded data of `pixels` pixels fits even without any run.
int ColorsThatFit(std::size_t pixels) {
  for (int bits = 8; bits >= 1; --bits) {
    if ((pixels * static_cast<std::size_t>(bits) + 15) / 16 <= kMaxDataWords) return 1 << bits;
  }
  return 0;
}

std::string ColorsHint(std::size_t pixels, std::size_t colors) {
  const int fit = ColorsThatFit(pixels);
  if (fit < 2 || static_cast<std::size_t>(fit) >= colors) return "";
  return "; mit --colors " + std::to_string(fit) + " passen die Daten kodiert hinein";
}

std::string CheckPicture(const ArgbView& p) {
  if (p.Width < 1 || p.Height < 1) return "Bild ohne Pixel: " + Size(p.Width, p.Height);
  if (p.Pixels.size() != static_cast<std::size_t>(p.Width) * static_cast<std::size_t>(p.Height)) {
    throw std::invalid_argument("pixel count does not match width x height");
  }
  if (p.Width > kMaxSide || p.Height > kMaxSide) {
    return "Bild zu groß: " + Size(p.Width, p.Height) + " Pixel, Breite und Höhe sind höchstens 65535";
  }
  if (p.Pixels.size() > kMaxDrawPixels) {
    return "Bild zu groß: " + Size(p.Width, p.Height) + " Pixel, der Betrachter zeigt höchstens " +
           std::to_string(kMaxDrawPixels) + " Pixel";
  }
  return "";
}

// The colour word of a pixel: the key where transparent, else its colour rounded.
Color16 WordOf(std::uint32_t argb, Color16 key) { return IsTransparent(argb) ? key : RoundTo16(argb); }

// The colours of a reduction to options.Colors colours, by a median cut over the opaque
// pixels; the key colour, where there are transparent pixels, is one of those asked for.
std::vector<Color16> ReducedPalette(const ArgbView& p, const EncodeOptions& options, bool anyTransparent) {
  std::vector<std::uint32_t> counts(65536, 0);
  for (const std::uint32_t argb : p.Pixels) {
    if (!IsTransparent(argb)) ++counts[RoundTo16(argb)];
  }
  return MedianCut(counts, options.Colors - (anyTransparent ? 1 : 0));
}

// The words of all pixels, dithered to the reduced colours; transparent ones keep the key.
std::vector<Color16> DitheredWords(const ArgbView& p, Color16 key, NearestColor& nearest) {
  std::vector<Color16> words(p.Pixels.size());
  std::vector<std::uint8_t> keep(p.Pixels.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = WordOf(p.Pixels[i], key);
    keep[i] = IsTransparent(p.Pixels[i]) ? 1 : 0;
  }
  DitherToPalette(words, keep, p.Width, nearest);
  return words;
}

}  // namespace

std::vector<CodeChoice> CodingCosts(std::span<const std::uint8_t> indexes, int colors) {
  std::vector<CodeChoice> costs;
  if (colors < 1 || colors > static_cast<int>(kMaxPaletteColors)) return costs;
  for (int bits = 1; bits <= 8; ++bits) {
    if ((1 << bits) >= colors) costs.push_back(CodeChoice{bits, colors - 1, 0, 0, 0});
  }
  // One pass over the stretches of equal indexes, every width at once.
  int lastIndex = 0;
  for (std::size_t i = 0; i < indexes.size();) {
    std::size_t end = i + 1;
    while (end < indexes.size() && indexes[end] == indexes[i]) ++end;
    for (CodeChoice& c : costs) AddStretch(indexes[i], end - i, i == 0, lastIndex, c);
    lastIndex = indexes[i];
    i = end;
  }
  for (CodeChoice& c : costs) c.Words = (c.Codes * static_cast<std::size_t>(c.CodeBits) + 15) / 16;
  return costs;
}

CodeChoice SmallestCoding(std::span<const std::uint8_t> indexes, int colors) {
  return SmallestCoding(CodingCosts(indexes, colors));
}

CodeChoice SmallestCoding(std::span<const CodeChoice> costs) {
  if (costs.empty()) throw std::invalid_argument("colours must be 1 to 256");
  CodeChoice best = costs.front();
  for (const CodeChoice& c : costs) {
    if (c.Words < best.Words) best = c;
  }
  return best;
}

Encoded EncodePicture(const ArgbView& picture, const EncodeOptions& options) {
  if (options.Colors != 0 && (options.Colors < 2 || options.Colors > 256)) {
    throw std::invalid_argument("colours must be 2 to 256");
  }
  Encoded result;
  result.Refusal = CheckPicture(picture);
  if (!result.Refusal.empty()) return result;

  std::size_t transparentCount = 0;
  for (const std::uint32_t argb : picture.Pixels) transparentCount += IsTransparent(argb) ? 1u : 0u;
  if (transparentCount > 0 && !options.Key) {
    result.Refusal = "Das Bild hat " + std::to_string(transparentCount) +
                     " durchsichtige Pixel; mit --key FARBWORT bekommen sie dieses Farbwort";
    return result;
  }
  const Color16 key = options.Key.value_or(0);
  // The words come straight from the pixels when needed (mapped to the nearest reduced
  // colour), so that a picture written coded never has a word per pixel in memory;
  // only dithering, which hands errors on, needs them all first.
  std::optional<NearestColor> reduced;
  std::vector<Color16> words;
  if (options.Colors != 0) {
    std::vector<Color16> colours = ReducedPalette(picture, options, transparentCount > 0);
    if (!colours.empty()) reduced.emplace(std::move(colours));
    if (reduced && options.Dither) words = DitheredWords(picture, key, *reduced);
  }
  const auto wordAt = [&](std::size_t i) -> Color16 {
    if (!words.empty()) return words[i];
    const std::uint32_t argb = picture.Pixels[i];
    if (IsTransparent(argb)) return key;
    return reduced ? (*reduced)(RoundTo16(argb)) : RoundTo16(argb);
  };

  // The palette in the order of first appearance: the first pixel's colour is index 0,
  // which is in force when a pass starts. The indexes are kept while the palette fits.
  const std::size_t pixels = picture.Pixels.size();
  std::vector<std::int32_t> slot(65536, -1);
  std::vector<Color16> palette;
  std::vector<std::uint8_t> indexes(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    const Color16 w = wordAt(i);
    if (slot[w] < 0) {
      slot[w] = static_cast<std::int32_t>(palette.size());
      palette.push_back(w);
    }
    indexes[i] = static_cast<std::uint8_t>(slot[w]);  // meaningless once there are more than 256
  }
  result.Colors = palette.size();
  result.PlainWords = pixels;
  const bool fitsPalette = palette.size() <= kMaxPaletteColors;
  if (options.Use == Coding::Coded && !fitsPalette) {
    result.Refusal = "Zu viele Farben für --coded: " + std::to_string(palette.size()) +
                     " Farbwörter, eine Palette hat höchstens 256; --colors 256 verringert sie";
    return result;
  }
  CodeChoice coded;
  if (fitsPalette) {
    result.Tried = CodingCosts(indexes, static_cast<int>(palette.size()));
    coded = SmallestCoding(result.Tried);
  }
  const auto width = static_cast<std::uint16_t>(picture.Width);
  const auto height = static_cast<std::uint16_t>(picture.Height);

  result.Plain = options.Use == Coding::Plain || !fitsPalette;
  if (result.Plain) {
    if (pixels > kMaxDataWords) {
      std::string hint = ColorsHint(pixels, palette.size());
      if (fitsPalette && coded.Words <= kMaxDataWords) hint = "; kodiert (ohne --plain) passen sie hinein";
      result.Refusal = "Unkodierte Pixeldaten zu lang: " + std::to_string(pixels) + " Wörter, " + kReaderLimit + hint;
      return result;
    }
    if (words.empty()) {
      std::vector<Color16> taken(pixels);
      for (std::size_t i = 0; i < pixels; ++i) taken[i] = wordAt(i);
      words = std::move(taken);
    }
    result.Text = PlainSource(PlainPicture{key, width, height, std::move(words)}, options.Layout);
    return result;
  }
  if (coded.Words > kMaxDataWords) {
    result.Refusal = "Kodierte Pixeldaten zu lang: " + std::to_string(coded.Words) + " Wörter, " + kReaderLimit +
                     ColorsHint(pixels, palette.size());
    return result;
  }
  result.Choice = coded;
  result.Text = CodedSource(
      CodedPicture{key, width, height, coded.CodeBits, coded.ColorCount, std::move(palette), std::move(indexes)},
                            options.Layout);
  return result;
}

}  // namespace bq
