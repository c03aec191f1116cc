#include "LvglBlocks.h"

#include <algorithm>
#include <array>

namespace bq::foreign {

namespace {

constexpr std::string_view kDepth = "LV_COLOR_DEPTH==";
constexpr std::string_view kSwap = "LV_COLOR_16_SWAP";

// LVGL's maps hold a block per depth and byte order, a handful; an array of more blocks is
// no map of depth blocks, and its conditions are not read one by one for each descriptor.
constexpr std::size_t kMostDepthBlocks = 16;

// A condition without its blanks, its first 255 characters: LVGL's conditions are short.
struct Squeezed {
  std::array<char, 256> chars{};
  std::size_t size = 0;
  std::string_view View() const { return {chars.data(), size}; }
};

Squeezed Squeeze(std::string_view condition) {
  Squeezed s;
  for (const char c : condition) {
    if (s.size == s.chars.size() - 1) break;
    if (c != ' ' && c != '\t') s.chars[s.size++] = c;
  }
  return s;
}

// The number after `at` in `text`, 0 when none (or beyond any depth).
std::uint32_t NumberAt(std::string_view text, std::size_t at) {
  std::uint32_t n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && n < 1000; ++at) {
    n = n * 10 + static_cast<std::uint32_t>(text[at] - '0');
  }
  return n;
}

// The highest depth `==` names: "LV_COLOR_DEPTH == 1 || LV_COLOR_DEPTH == 8" is the block of
// one byte a pixel.
std::uint32_t NamedDepth(std::string_view c) {
  std::uint32_t depth = 0;
  for (std::size_t at = c.find(kDepth); at != std::string_view::npos; at = c.find(kDepth, at + 1)) {
    const std::uint32_t n = NumberAt(c, at + kDepth.size());
    if (n == 1 || n == 8 || n == 16 || n == 24 || n == 32) depth = std::max(depth, n == 1 ? 8u : n);
  }
  return depth;
}

// LV_COLOR_16_SWAP set: `!= 0`, `== 1` or the bare name; `== 0` and `!LV_COLOR_16_SWAP` not.
bool SwapSet(std::string_view c, std::size_t at) {
  if (at > 0 && c[at - 1] == '!') return false;
  const std::string_view rest = c.substr(at + kSwap.size());
  if (rest.starts_with("==")) return NumberAt(rest, 2) != 0;
  if (rest.starts_with("!=")) return NumberAt(rest, 2) == 0;
  return true;
}

}  // namespace

DepthBlock DepthOfCondition(std::string_view condition) {
  const Squeezed squeezed = Squeeze(condition);
  const std::string_view c = squeezed.View();
  DepthBlock b;
  b.depth = NamedDepth(c);
  const std::size_t swap = c.find(kSwap);
  if (swap != std::string_view::npos) {
    if (b.depth == 0) b.depth = 16;
    b.swapNamed = true;
    b.swapped = b.depth == 16 && SwapSet(c, swap);
  }
  return b;
}

std::optional<DepthBlock> ChooseDepthBlock(const CArray& array, std::span<const std::uint32_t> depths) {
  if (array.blocks.size() > kMostDepthBlocks) return std::nullopt;
  std::optional<DepthBlock> best;
  std::size_t bestRank = depths.size();
  for (const CArray::Block& block : array.blocks) {
    DepthBlock b = DepthOfCondition(block.condition);
    const std::size_t rank = static_cast<std::size_t>(std::find(depths.begin(), depths.end(), b.depth) - depths.begin());
    if (b.depth == 0 || rank == depths.size()) continue;
    // An earlier depth of the list, or the same depth without swapped bytes.
    if (!best || rank < bestRank || (rank == bestRank && best->swapped && !b.swapped)) {
      b.block = &block;
      best = b;
      bestRank = rank;
    }
  }
  return best;
}

bool HasDepthBlocks(const CArray& array) {
  if (array.blocks.size() > kMostDepthBlocks) return false;
  return std::any_of(array.blocks.begin(), array.blocks.end(),
                     [](const CArray::Block& block) { return DepthOfCondition(block.condition).depth != 0; });
}

}  // namespace bq::foreign
