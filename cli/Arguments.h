#pragma once
// The arguments after the command's name: options, their values and the operands.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bq::cli {

struct OptionSpec {
  const char* name;  // with its dashes: "--csv"
  bool takesValue;   // "--colors 16": the next argument is the value
  // An option without a value that may take one of these words as its value when the next
  // argument is one of them ("--dither" alone, or "--dither bayer").
  std::span<const std::string_view> optionalValues = {};
};

struct Arguments {
  std::vector<std::string> operands;          // in order, byte for byte
  std::map<std::string, std::string> options;  // given options; "" for those without value

  bool Has(const std::string& name) const { return options.count(name) != 0; }
};

// Splits the arguments: an argument that begins with "-" and is longer than "-" is an
// option wherever it stands, until "--", after which every argument is an operand (so a
// file named "-x.c" can be given); "-" alone is an operand (standard input or output).
// On a wrong option the German reason of the refusal is handed back instead.
struct Parsed {
  Arguments arguments;
  std::string error;  // "" when the arguments are fine
};
Parsed ParseArguments(std::span<const std::string> args, std::span<const OptionSpec> known);

}  // namespace bq::cli
