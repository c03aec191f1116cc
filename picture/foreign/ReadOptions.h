#pragma once
// How another tool's array is read: the options both programs take from their command
// lines (--pixels, --size, --array, --native) and the viewer's controls set. Their values
// are parsed, and their messages worded, here for both programs.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bq::foreign {

struct ReadOptions {
  std::string pixels;          // a name of the pixel format table; "": as stated, else guessed
  std::uint32_t width = 0;     // 0 with height 0: as stated, else guessed
  std::uint32_t height = 0;    // 0: from the width and the bytes there are
  std::string array;           // the array to read; "": the first picture
  bool native = false;         // read as the native format, whatever the file holds
  bool swapBytes = false;      // swap the bytes of each pixel (e.g. rgb565le <-> rgb565be)
  bool swapRedBlue = false;    // swap red and blue (e.g. rgba <-> bgra)
};

// The names `--pixels` takes, in the table's order.
std::vector<std::string_view> PixelNames();
// The same, separated by spaces, as the messages list them.
std::string PixelNamesText();

// Parses "WxH" (also "W" alone: height from the data); false on anything else.
bool ParseSize(std::string_view text, std::uint32_t& width, std::uint32_t& height);

// The options that take a value into the reading options, in the order they are checked.
inline constexpr std::string_view kValueOptions[] = {"--pixels", "--size", "--array"};

// Takes the value of --pixels, --size or --array into `options`; the German reason when the
// value is wrong ("unbekanntes Pixelformat: ..."), else "".
std::string TakeReadOption(std::string_view option, std::string_view value, ReadOptions& options);

// The messages of a command line that both programs word alike: an option neither knows,
// one given twice, one whose value is missing.
std::string UnknownOptionText(std::string_view option);
std::string RepeatedOptionText(std::string_view option);
std::string MissingValueText(std::string_view option);

// Why --native refuses the company of the options that ask for another reading.
inline constexpr std::string_view kNativeAlone = "--native schließt --pixels, --size und --array aus";

}  // namespace bq::foreign
