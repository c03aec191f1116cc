#pragma once
// The pictures that bq_make_examples writes, also at hand for benchmarks and tests.
#include <cstdint>

#include "SourceFiles.h"
#include "SourceWriter.h"

namespace bq {

// Plain colour words: a gradient with blocks of exact colours (pure red, green, blue,
// white, black) and a key-coloured block.
PlainPicture GradientPicture(std::uint16_t width, std::uint16_t height);

// 5-bit codes, 16 colours: bands and a disc, so that long runs cross row ends.
CodedPicture RunsPicture(std::uint16_t width, std::uint16_t height);

// 1-bit codes, two colours, no runs: a checker board with a frame.
CodedPicture OneBitPicture(std::uint16_t width, std::uint16_t height);

// The largest plain picture the reader stores whole: 1024 x 1024 colour words.
PlainPicture LargestPlainPicture();

// A coded picture of 2,097,152 pixels (2048 x 1024), 8-bit codes, 16 colours, short runs.
CodedPicture LargestCodedPicture();

inline constexpr std::uint16_t kExampleKeyColor = 0xF81F;  // magenta

// The layout of the example files: the writer's, with a first line that says who wrote them.
inline SourceLayout ExampleLayout() { return SourceLayout{"bild", kDefaultWordsPerLine, "geschrieben von bq_make_examples"}; }

}  // namespace bq
