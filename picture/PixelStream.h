#pragma once
// The pixel colour stream: one colour per pixel, decoded from the pixel data as
// PictureFormat.h draws it, one pixel at a time or in bulk.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "Convert.h"
#include "PictureState.h"

namespace bq {

inline void ResetStream(PictureState& s) {
  s.BitBuffer = 0;
  s.BitCount = 0;
  s.ReadPos = 0;
  s.LastIndex = 0;
  s.RunLeft = 0;
}

// The byte at ReadPos, 0 past the end of the buffer; ReadPos stops at the end.
inline std::uint32_t TakeByte(PictureState& s) {
  if (s.ReadPos >= kPixelBytesCapacity) return 0;
  return s.PixelBytes[s.ReadPos++];
}

// The bit-stream part of the decoder as plain values, so that a bulk decode can keep it
// in registers; FetchCode works through it on the state.
struct CodeReader {
  const std::uint8_t* bytes;
  std::uint32_t readPos;
  std::uint32_t bitBuffer;
  std::int32_t bitCount;
  std::int32_t width;  // bits per code, at most 8
  std::uint32_t mask;  // the low byte of CodeMask

  explicit CodeReader(const PictureState& s)
      : bytes(s.PixelBytes.data()), readPos(s.ReadPos), bitBuffer(s.BitBuffer), bitCount(s.BitCount),
        width(std::min(s.CodeBits, 8)), mask(s.CodeMask & 0xFFu) {}

  std::uint8_t Fetch() {
    if (bitCount < width) {  // bitCount stays within 0..15, one byte is always enough
      const std::uint32_t byte = readPos < kPixelBytesCapacity ? bytes[readPos++] : 0u;
      bitBuffer |= byte << bitCount;
      bitCount += 8;
    }
    const auto code = static_cast<std::uint8_t>(bitBuffer & mask);
    bitBuffer >>= width;
    bitCount -= width;
    return code;
  }
  void StoreInto(PictureState& s) const {
    s.ReadPos = readPos;
    s.BitBuffer = bitBuffer;
    s.BitCount = bitCount;
  }
};

inline std::uint8_t FetchCode(PictureState& s) {
  CodeReader reader(s);
  const std::uint8_t code = reader.Fetch();
  reader.StoreInto(s);
  return code;
}

inline Color16 NextWord(PictureState& s) {
  const std::uint32_t low = TakeByte(s);
  const std::uint32_t high = TakeByte(s);
  return static_cast<Color16>(low | high << 8);
}

// The rule of the codes, shared by the pixel-by-pixel and the bulk decoding: while a run
// has pixels left it goes on; else the next code is read, an index code becoming the last
// index and a run code starting a run whose first pixel is this one.
constexpr bool RunGoesOn(std::int32_t runLeft, std::int32_t colorCount) { return runLeft >= colorCount; }

constexpr void TakeCode(std::int32_t k, std::int32_t colorCount, std::int32_t& runLeft, std::int32_t& lastIndex) {
  if (k > colorCount) {
    runLeft = k - 1;
  } else {
    lastIndex = k;
  }
}

// The decoder of coded data with its state in plain values, so that a bulk decode can
// keep it in registers: out may alias the state's 32-bit fields as far as the compiler
// knows, which would make it reload them after every store.
struct CodedDecoder {
  CodeReader codes;
  std::int32_t colorCount;
  std::int32_t runLeft;
  std::int32_t lastIndex;

  explicit CodedDecoder(const PictureState& s)
      : codes(s), colorCount(s.ColorCount), runLeft(s.RunLeft), lastIndex(s.LastIndex) {}

  // A decoder at the start of a pass, as after ResetStream, leaving the state as it is.
  static CodedDecoder AtStart(const PictureState& s) {
    CodedDecoder d(s);
    d.codes.readPos = 0;
    d.codes.bitBuffer = 0;
    d.codes.bitCount = 0;
    d.runLeft = 0;
    d.lastIndex = 0;
    return d;
  }

  // The next `count` pixels, the same as `count` calls of NextColor, handed to the sink
  // as palette indexes: sink.One(index) for a pixel, sink.Run(index, n) for n pixels of a
  // run at once.
  template <class Sink>
  void Decode(std::size_t count, Sink&& sink) {
    std::size_t i = 0;
    while (i < count) {
      if (RunGoesOn(runLeft, colorCount)) {  // what is left of the run at once
        const auto left = static_cast<std::uint64_t>(runLeft - colorCount) + 1;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, count - i));
        sink.Run(static_cast<std::uint8_t>(lastIndex), n);
        runLeft -= static_cast<std::int32_t>(n);
        i += n;
        continue;
      }
      TakeCode(codes.Fetch(), colorCount, runLeft, lastIndex);
      sink.One(static_cast<std::uint8_t>(lastIndex));
      ++i;
    }
  }

  void StoreInto(PictureState& s) const {
    codes.StoreInto(s);
    s.RunLeft = runLeft;
    s.LastIndex = lastIndex;
  }
};

// The palette entry of the next pixel of coded data.
inline ColorEntry NextColor(PictureState& s) {
  if (RunGoesOn(s.RunLeft, s.ColorCount)) {
    s.RunLeft -= 1;
  } else {
    TakeCode(FetchCode(s), s.ColorCount, s.RunLeft, s.LastIndex);
  }
  return s.Palette[static_cast<std::uint8_t>(s.LastIndex)];
}

// The colour value the drawing puts at the next pixel, for either coding.
inline Rgb NextPixelColor(PictureState& s) {
  return s.Format != 0 ? EntryToColor(NextColor(s)) : EntryToColor(Color16ToEntry(NextWord(s)));
}

// The next `count` pixels into out, each as toPixel(colour value): the same pixels as
// `count` calls of NextPixelColor, taken in bulk. A run fills its pixels at once, and
// plain words are read without a bounds check where the whole stretch lies in the buffer.
template <class ToPixel>
void DecodePixels(PictureState& s, std::uint32_t* out, std::size_t count, ToPixel toPixel) {
  if (s.Format == 0) {
    std::size_t i = 0;
    if (s.ReadPos <= kPixelBytesCapacity && count <= (kPixelBytesCapacity - s.ReadPos) / 2) {
      const std::uint8_t* bytes = s.PixelBytes.data() + s.ReadPos;
      for (; i < count; ++i) {
        const auto w = static_cast<Color16>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        out[i] = toPixel(EntryToColor(Color16ToEntry(w)));
      }
      s.ReadPos += static_cast<std::uint32_t>(2 * count);
    }
    for (; i < count; ++i) out[i] = toPixel(EntryToColor(Color16ToEntry(NextWord(s))));
    return;
  }
  std::array<std::uint32_t, kPaletteSize> pixelOf;
  for (std::size_t k = 0; k < kPaletteSize; ++k) pixelOf[k] = toPixel(EntryToColor(s.Palette[k]));
  struct IntoPixels {
    const std::uint32_t* pixelOf;
    std::uint32_t* out;
    void One(std::uint8_t index) { *out++ = pixelOf[index]; }
    void Run(std::uint8_t index, std::size_t n) {
      std::fill_n(out, n, pixelOf[index]);
      out += n;
    }
  };
  CodedDecoder decoder(s);
  decoder.Decode(count, IntoPixels{pixelOf.data(), out});
  decoder.StoreInto(s);
}

}  // namespace bq
