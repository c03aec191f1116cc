#include "FuzzEncode.h"

#include <bitset>
#include <memory>
#include <span>
#include <vector>

#include "Encoder.h"
#include "PictureState.h"
#include "PixelStream.h"
#include "SourceReader.h"

namespace bq::fuzz {

namespace {

PictureState& State() {
  static const auto state = std::make_unique<PictureState>();
  return *state;
}

// One encoder for the process: its tables of one entry per colour word are made once,
// not for every input.
PictureEncoder& Encoder() {
  static const auto encoder = std::make_unique<PictureEncoder>(EncodeOptions{});
  return *encoder;
}

// Pixels from the bytes: three bytes a pixel, the high bits of a fourth choosing transparency
// now and then; few distinct values so that runs and small palettes come up. Into one
// picture for the process.
const ArgbPicture& PictureFrom(const std::uint8_t* data, std::size_t size, int width, int height) {
  static ArgbPicture p;
  p.Width = width;
  p.Height = height;
  p.Pixels.clear();
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  for (std::size_t i = 0; i < pixels; ++i) {
    if (size < 4) {
      p.Pixels.push_back(size == 0 ? 0xFF000000u : 0xFF000000u | data[i % size]);
      continue;
    }
    const std::size_t at = (i * 4) % (size - size % 4);
    const std::uint32_t alpha = data[at + 3] >= 0xF0 ? 0x20u : 0xFFu;
    p.Pixels.push_back(alpha << 24 | std::uint32_t{data[at]} << 16 | std::uint32_t{data[at + 1]} << 8 | data[at + 2]);
  }
  return p;
}

// The decoded colour words, into one buffer for the process.
const std::vector<Color16>& Decoded(PictureState& s) {
  static std::vector<Color16> words;
  words.clear();
  ResetStream(s);
  for (std::uint64_t i = 0; i < PixelCount(s); ++i) words.push_back(s.Format != 0 ? ColorTo16(NextColor(s)) : NextWord(s));
  return words;
}

// How many distinct words there are, with one table of all words for the process (a node
// per word in a std::set costs more under the sanitizers than the encoding it checks).
std::size_t DistinctWords(std::span<const Color16> words) {
  static std::bitset<65536> seen;
  std::size_t distinct = 0;
  for (const Color16 w : words) {
    distinct += seen[w] ? 0u : 1u;
    seen[w] = true;
  }
  for (const Color16 w : words) seen[w] = false;
  return distinct;
}

}  // namespace

std::string RunEncodeInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return "";
  const int width = 1 + data[0] % 80;
  const int height = 1 + data[1] % 40;
  const std::uint8_t mode = data[2];
  const std::uint8_t colors = data[3];
  EncodeOptions options;
  options.Use = mode % 3 == 0 ? Coding::Smallest : mode % 3 == 1 ? Coding::Plain : Coding::Coded;
  if (options.Use != Coding::Plain && (mode & 4) != 0) options.Colors = 2 + colors % 255;
  options.Dither = options.Colors != 0 && (mode & 8) != 0;
  if ((mode & 16) != 0) options.Key = static_cast<Color16>(colors * 0x0101);
  options.Layout.WordsPerLine = 1 + (mode >> 5) * 4;
  const ArgbPicture& picture = PictureFrom(data + 4, size - 4, width, height);

  const Encoded e = EncodePicture(Encoder(), picture, options);
  if (e.Refusal != EncodeRefusal::None) {
    // The only refusals a picture this small may get.
    const bool transparent = !options.Key && e.Refusal == EncodeRefusal::TransparentWithoutKey;
    const bool tooManyForCoded = options.Use == Coding::Coded && e.Refusal == EncodeRefusal::TooManyColorsForCoded;
    const bool keyZero = options.Key == 0 && e.Refusal == EncodeRefusal::KeyZero;
    const bool keyInPicture = options.Key.value_or(0) != 0 && e.Refusal == EncodeRefusal::KeyInPicture;
    if (keyInPicture && options.Colors == 0) {
      std::size_t opaqueOfKey = 0;
      for (const std::uint32_t argb : picture.Pixels) {
        opaqueOfKey += !IsTransparent(argb) && RoundTo16(Argb{argb}) == options.Key ? 1u : 0u;
      }
      if (opaqueOfKey != e.KeyPixels) return "key pixels miscounted";
    }
    return transparent || tooManyForCoded || keyZero || keyInPicture ? "" : "refused: " + std::to_string(static_cast<int>(e.Refusal));
  }
  // Read back from memory: the same reader as from a file (fuzz_reader holds the two
  // alike), without a file written and removed on every run.
  const ReadOutcome outcome = ReadSourceBytes(State(), std::as_bytes(std::span(e.Text)));
  if (outcome.Status != ReadStatus::Complete || outcome.Text.rfind("gelesene Zeilen: ", 0) != 0) {
    return "read back with damage: " + outcome.Text;
  }
  PictureState& s = State();
  if (s.PicWidth != width || s.PicHeight != height || s.KeyColor != options.Key.value_or(0)) return "header differs";
  if ((s.Format == 0) != e.Plain) return "coding differs";
  const std::vector<Color16>& got = Decoded(s);
  if (options.Colors == 0) {
    for (std::size_t i = 0; i < got.size(); ++i) {
      const std::uint32_t argb = picture.Pixels[i];
      const Color16 want = IsTransparent(argb) ? options.Key.value_or(0) : RoundTo16(Argb{argb});
      if (got[i] != want) return "pixel " + std::to_string(i) + " differs";
    }
  } else {
    if (DistinctWords(got) > static_cast<std::size_t>(options.Colors)) return "more colours than asked for";
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (IsTransparent(picture.Pixels[i]) && got[i] != options.Key.value_or(0)) return "key pixel differs";
    }
  }
  return "";
}

}  // namespace bq::fuzz
