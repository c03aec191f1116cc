#include "LvglBlocks.h"

#include <algorithm>
#include <string>

#include "LayoutSupport.h"

namespace bq::foreign {

namespace {

constexpr std::string_view kDepth = "LV_COLOR_DEPTH==";
constexpr std::string_view kSwap = "LV_COLOR_16_SWAP";

// The number after `at` in `text`, 0 when none (or beyond any depth).
std::uint32_t NumberAt(std::string_view text, std::size_t at) {
  std::uint32_t n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && n < 1000; ++at) n = n * 10 + static_cast<std::uint32_t>(text[at] - '0');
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
  const std::string c = WithoutBlanks(condition);
  DepthBlock b;
  b.depth = NamedDepth(c);
  const std::size_t swap = c.find(kSwap);
  if (swap != std::string::npos) {
    if (b.depth == 0) b.depth = 16;
    b.swapNamed = true;
    b.swapped = b.depth == 16 && SwapSet(c, swap);
  }
  return b;
}

std::optional<DepthBlock> ChooseDepthBlock(const CArray& array, std::span<const std::uint32_t> depths) {
  for (const std::uint32_t depth : depths) {
    std::optional<DepthBlock> found;
    for (const CArray::Block& block : array.blocks) {
      DepthBlock b = DepthOfCondition(block.condition);
      if (b.depth != depth || (found && !found->swapped)) continue;
      if (!found || !b.swapped) {
        b.block = &block;
        found = b;
      }
    }
    if (found) return found;
  }
  return std::nullopt;
}

bool HasDepthBlocks(const CArray& array) {
  for (const CArray::Block& block : array.blocks) {
    if (DepthOfCondition(block.condition).depth != 0) return true;
  }
  return false;
}

}  // namespace bq::foreign
