// image2cpp: `// 'name', 32x24px` before each array, which holds 1-bit rows (horizontal: MSB
// first, 1 brighter than the threshold, rows padded to bytes), 1-bit pages (vertical: one
// byte per column of 8 rows, bit 0 on top), 565 values (`uint16_t`, red in the high bits)
// or 888 values (`unsigned long` 0x00RRGGBB). The comment gives no mode: the element type
// and the data's length tell it, unless a comment between it and the array names the 1-bit
// draw mode as encode writes it ("Vertical - 1 bit per pixel", "Horizontal - 1 bit per
// pixel", with ", LSB first" for the bits swapped as drawXBitmap reads them).
//
// The alpha mode writes the same 1-bit rows, 1 where a pixel is more opaque than the
// threshold: a mask for a colour picture (Adafruit GFX draws a 565 bitmap through one).
// Nothing in the text says a 1-bit array is a mask, but where a file holds a colour
// picture and 1-bit rows whose comments name the same picture at the same size, the rows
// are that picture's mask: the colour picture is read with their alpha. The 1-bit rows are
// still a picture of their own.
//
// An array whose length disagrees with its comment is no sign of this layout by itself.
// Beside pictures that agree, though, it is one of the tool's pictures whose data was cut
// or grown by hand: it is read in the format its element type tells (bytes as the tool's
// default, horizontal rows), and the decoding finds its data short or long.
#include <algorithm>
#include <charconv>

#include "LayoutSupport.h"
#include "Layouts.h"

namespace bq::foreign {

namespace {

struct Stated {
  std::string_view name;
  std::uint32_t width = 0, height = 0;
};

// "'name', 32x24px"
std::optional<Stated> ReadComment(std::string_view text) {
  if (text.size() < 2 || text[0] != '\'') return std::nullopt;
  const std::size_t close = text.find("', ", 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view size = text.substr(close + 3);
  Stated s;
  s.name = text.substr(1, close - 1);
  auto [x, ec] = std::from_chars(size.data(), size.data() + size.size(), s.width);
  if (ec != std::errc() || x == size.data() + size.size() || *x != 'x') return std::nullopt;
  const char* end = size.data() + size.size();
  auto [px, ec2] = std::from_chars(x + 1, end, s.height);
  if (ec2 != std::errc() || std::string_view(px, static_cast<std::size_t>(end - px)) != "px") return std::nullopt;
  return s;
}

enum class DrawMode { Unstated, Horizontal, HorizontalLsbFirst, Vertical };

// The 1-bit draw mode a comment after the size comment's line and before the array states.
DrawMode StatedMode(const CFacts& facts, std::int32_t after, std::int32_t before) {
  for (const CComment& c : facts.comments) {
    if (c.array >= 0 || c.line <= after || c.line >= before) continue;
    if (c.text == "Vertical - 1 bit per pixel") return DrawMode::Vertical;
    if (c.text == "Horizontal - 1 bit per pixel") return DrawMode::Horizontal;
    if (c.text == "Horizontal - 1 bit per pixel, LSB first") return DrawMode::HorizontalLsbFirst;
  }
  return DrawMode::Unstated;
}

// What a picture of this layout's shows as its comment's name, to find a mask by.
struct Named {
  std::size_t picture;
  std::string_view name;
};

// Each colour picture takes as its mask the one horizontal 1-bit picture of its name and
// size; none where there is none or more than one.
void PairMasks(const std::vector<Named>& named, std::vector<Description>& pictures) {
  for (const Named& colour : named) {
    Description& d = pictures[colour.picture];
    if (d.pixels != "rgb565le" && d.pixels != "bgr0") continue;
    const Description* mask = nullptr;
    std::size_t found = 0;
    for (const Named& other : named) {
      const Description& m = pictures[other.picture];
      if (other.name == colour.name && m.pixels == "monob" && m.width == d.width && m.height == d.height) {
        mask = &m;
        ++found;
      }
    }
    if (found != 1) continue;
    d.maskArray = mask->arrayName;
    d.statedFormat += ", Maske " + mask->arrayName;
  }
}

}  // namespace

// The format of an array whose length disagrees with its comment, from its element type
// alone; false for an element type the tool never writes.
bool DescribeByElementType(const CArray& array, Description& d) {
  switch (array.elementBytes) {
    case 1:
      d.pixels = "monob";
      d.statedFormat = "1 Bit waagrecht";
      d.pixelsGuessed = true;  // the vertical order has bytes too
      d.openOrder = OpenOrder::Bits;
      return true;
    case 2:
      d.pixels = "rgb565le";
      d.statedFormat = "565";
      return true;
    case 4:
      d.pixels = "bgr0";
      d.statedFormat = "888";
      return true;
    default: return false;
  }
}

void RecogniseImage2cpp(const CFacts& facts, std::vector<Description>& pictures) {
  std::vector<Named> named;
  std::vector<Description> disagreeing;
  for (const CComment& comment : facts.comments) {
    if (comment.array >= 0) continue;
    const auto stated = ReadComment(comment.text);
    if (!stated) continue;
    // The comment stands before its array; the arrays come in the order of their lines.
    const auto next = std::lower_bound(facts.arrays.begin(), facts.arrays.end(), comment.line,
                                       [](const CArray& a, std::int32_t line) { return a.line < line; });
    if (next == facts.arrays.end()) continue;
    const auto index = static_cast<std::int32_t>(next - facts.arrays.begin());
    const CArray& array = facts.arrays[static_cast<std::size_t>(index)];
    if (array.ofStrings || array.fromString) continue;
    const std::uint64_t pixels = std::uint64_t{stated->width} * stated->height;
    const std::uint64_t horizontal = PackedRowBytes(stated->width, 1) * stated->height;
    const std::uint64_t vertical = PackedRowBytes(stated->height, 1) * stated->width;
    Description d = Describe(Layout::Image2cpp, facts, index, stated->width, stated->height);
    const DrawMode mode = array.elementBytes == 1 ? StatedMode(facts, comment.line, array.line) : DrawMode::Unstated;
    if (mode == DrawMode::Vertical && array.elementCount == vertical) {
      d.pixels = "mono-pages";
      d.statedFormat = "1 Bit senkrecht";
    } else if (mode == DrawMode::HorizontalLsbFirst && array.elementCount == horizontal) {
      d.pixels = "monob-lsb";
      d.statedFormat = "1 Bit waagrecht, LSB zuerst";
    } else if (mode == DrawMode::Horizontal && array.elementCount == horizontal) {
      d.pixels = "monob";
      d.statedFormat = "1 Bit waagrecht";
    } else if (array.elementBytes == 1 && array.elementCount == horizontal) {
      d.pixels = "monob";
      d.statedFormat = "1 Bit waagrecht";
      d.openOrder = OpenOrder::Bits;  // drawXBitmap takes the lowest bit first
      // Both orders fill the same bytes when width and height are multiples of 8: the
      // horizontal one is the tool's default, but the text does not say it.
      d.pixelsGuessed = horizontal == vertical;
    } else if (array.elementBytes == 1 && array.elementCount == vertical) {
      d.pixels = "mono-pages";
      d.statedFormat = "1 Bit senkrecht";
    } else if (array.elementBytes == 2 && array.elementCount == pixels) {
      d.pixels = "rgb565le";
      d.statedFormat = "565";
    } else if (array.elementBytes == 4 && array.elementCount == pixels) {
      d.pixels = "bgr0";
      d.statedFormat = "888";
    } else {
      if (DescribeByElementType(array, d)) disagreeing.push_back(std::move(d));
      continue;
    }
    named.push_back(Named{pictures.size(), stated->name});
    pictures.push_back(std::move(d));
  }
  PairMasks(named, pictures);
  if (named.empty()) return;  // no picture agrees: the file may be no image2cpp output at all
  for (Description& d : disagreeing) pictures.push_back(std::move(d));
}

}  // namespace bq::foreign
