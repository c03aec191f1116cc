/*
 * Walks the arguments once, sorting each into an operand or a known option with its value, and
 * stops at the first unknown, repeated or value-less option with its refusal text.
 */
#include "Arguments.h"

#include <algorithm>

#include "foreign/ReadOptions.h"

namespace bq::cli {

Parsed ParseArguments(std::span<const std::string> args, std::span<const OptionSpec> known) {
  Parsed result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // "-" and "" are shorter than two characters, so they stay operands.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      result.arguments.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const auto option = std::find_if(known.begin(), known.end(), [&arg](const OptionSpec& o) { return arg == o.name; });
    if (option == known.end()) {
      result.error = foreign::UnknownOptionText(arg);
      return result;
    }
    // A second use of the same option is refused, not taken as overriding the first.
    if (result.arguments.Has(arg)) {
      result.error = foreign::RepeatedOptionText(arg);
      return result;
    }
    std::string value;
    if (option->takesValue) {
      if (i + 1 == args.size()) {
        result.error = foreign::MissingValueText(arg);
        return result;
      }
      value = args[++i];
    } else if (i + 1 < args.size() && std::find(option->optionalValues.begin(), option->optionalValues.end(),
                                                args[i + 1]) != option->optionalValues.end()) {
      // Only a listed word is consumed: in "--dither x.c", x.c stays for the next round as an
      // operand.
      value = args[++i];
    }
    result.arguments.options.emplace(arg, std::move(value));
  }
  return result;
}

}  // namespace bq::cli
