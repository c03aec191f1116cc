#pragma once
// LVGL's colour-depth blocks: a map that holds the same picture once per LV_COLOR_DEPTH
// (and LV_COLOR_16_SWAP), each in its own #if block. A picture is read from one block only,
// so that a palette or pixels of one depth never mix with those of another.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "Foreign.h"

namespace bq::foreign {

// What a block's condition says it holds.
struct DepthBlock {
  const CArray::Block* block = nullptr;
  std::uint32_t depth = 0;  // the LV_COLOR_DEPTH it names: 8 (also for 1), 16, 24, 32; 0 for none
  bool swapped = false;     // LV_COLOR_16_SWAP set: the two bytes of a 16-bit colour swapped
  bool swapNamed = false;   // the condition settles LV_COLOR_16_SWAP either way
};

// The depth and byte order a condition names ("LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0").
// A condition on LV_COLOR_16_SWAP alone is for the 16-bit depth.
DepthBlock DepthOfCondition(std::string_view condition);

// The block for the first of `depths` that the array has one for; of two 16-bit blocks the
// one without swapped bytes. Nothing when no block names one of them, or the array has more
// blocks than LVGL writes.
std::optional<DepthBlock> ChooseDepthBlock(const CArray& array, std::span<const std::uint32_t> depths);

// True when a block of the array names a colour depth: the array is one of depth blocks.
// An array of more blocks than LVGL writes (16) is none.
bool HasDepthBlocks(const CArray& array);

}  // namespace bq::foreign
