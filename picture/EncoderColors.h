#pragma once
// The two ways the encoder takes a picture's pixels as colour words: counting the colours
// as the rows come (ColorCounter), or keeping the words until all are counted and then
// reducing them to fewer colours (ColorReducer). Either hands over the same TakenPixels;
// neither ever holds the picture itself.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "Convert.h"
#include "Quantize.h"
#include "WordTable.h"

namespace bq {

// A pixel whose alpha is below half is transparent: it takes the key colour.
constexpr bool IsTransparent(std::uint32_t argb) { return (argb >> 24) < 128; }

inline constexpr std::size_t kMaxPaletteColors = 256;

// The colour words met so far, in order of first appearance, each with its index. Kept
// from picture to picture: Clear forgets only the words met, so that a small picture does
// not pay for the 65,536 slots a fresh table would fill.
class FirstSeenPalette {
 public:
  // Forgets the words met; before the first use, makes the table.
  void Clear();
  // The word's index; a word not met before is added. After a Clear.
  std::size_t IndexOf(Color16 word) {
    const std::uint16_t slot = slots_[word];
    return slot != 0 ? slot - 1u : Add(word);
  }
  // The word's index, or -1 for a word not met.
  std::int32_t Find(Color16 word) const { return std::int32_t{slots_[word]} - 1; }
  std::size_t Size() const { return Words().size(); }
  std::span<const Color16> Words() const { return slots_.Written(); }
  // The words met, which are then forgotten as by Clear.
  std::vector<Color16> TakeWords();

 private:
  // Kept out of the loops over the pixels: a word met for the first time is the rare case,
  // and inlined there its store made every pixel keep the address of its slot.
  [[gnu::noinline]] std::size_t Add(Color16 word);

  // Per colour word: its index + 1, or 0 for a word not met yet; the words met are the
  // ones written, in order. Beyond 65534 colours the slot stays at 65535; only indexes
  // below 256 are ever used as such.
  WordTable<std::uint16_t, 0> slots_;
};

// A picture's pixels as a coding takes them: palette indexes while the colours fit a
// palette, else the colour words.
struct TakenPixels {
  std::vector<Color16> Palette;       // every colour word, in order of first appearance
  bool WordsKept = false;             // more colours than a palette holds
  std::vector<std::uint8_t> Indexes;  // without WordsKept: one palette index a pixel
  std::vector<Color16> Words;         // with WordsKept: one colour word a pixel
};

// The colour words of rows as they come: while there are at most 256 colours the
// pixels' palette indexes, from the first colour beyond the words themselves. One counter
// takes picture after picture.
class ColorCounter {
 public:
  // Begins a picture of `pixels` pixels whose transparent pixels take the key; forgets
  // the one before.
  void Start(Color16 key, std::size_t pixels);
  void AddRow(std::span<const std::uint32_t> argb);
  std::size_t Transparent() const { return transparent_; }
  // Opaque pixels whose colour word is the key.
  std::size_t OpaqueKeyPixels() const { return keyed_ - transparent_; }
  TakenPixels Take();

 private:
  void TakeRow(std::span<const Color16> row);
  void KeepWordsFromNowOn();

  Color16 key_ = 0;
  std::size_t pixels_ = 0;
  std::size_t transparent_ = 0;
  std::size_t keyed_ = 0;  // words that are the key, transparent pixels' too
  FirstSeenPalette palette_;
  bool wordsKept_ = false;
  std::vector<std::uint8_t> indexes_;
  std::vector<Color16> words_;
  std::vector<Color16> row_;  // the words of the row being taken
};

// The colour words of all rows kept, then reduced to at most `colors` colours (2 to 256),
// with Floyd-Steinberg dithering where asked. Transparent pixels keep the key, which is
// then one of the colours. One reducer takes picture after picture: its tables of one
// entry per colour word are made once and cleared only where a picture wrote.
class ColorReducer {
 public:
  // Begins a picture of `pixels` pixels, `width` of them a row; forgets the one before.
  void Start(Color16 key, int colors, bool dither, int width, std::size_t pixels);
  void AddRow(std::span<const std::uint32_t> argb);
  std::size_t Transparent() const { return transparent_; }
  // After the last row: maps every pixel to the reduced colours.
  void Reduce();
  // After Reduce: opaque pixels whose colour word is the key.
  std::size_t OpaqueKeyPixels() const;
  TakenPixels Take();

 private:
  Color16 key_ = 0;
  int colors_ = 0;
  bool dither_ = false;
  int width_ = 0;
  std::size_t transparent_ = 0;
  FirstSeenPalette palette_;
  // The words split into bytes: the low ones in indexes_, which take the pixels' indexes
  // in their place once the colours are known, the high ones in highBytes_.
  std::vector<std::uint8_t> indexes_;
  std::vector<std::uint8_t> highBytes_;
  std::vector<std::uint8_t> keep_;     // once a pixel is transparent: which are
  // Per colour word: its opaque pixels, and without dithering its palette index once
  // found (-1 before).
  WordTable<std::uint32_t, 0> counts_;
  WordTable<std::int16_t, -1> indexOfWord_;
  NearestColor nearest_;
};

}  // namespace bq
