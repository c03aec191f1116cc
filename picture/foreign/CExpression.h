#pragma once
// The value of a constant expression of C: numbers and characters, names #defined before,
// sizeof an array read before, casts (skipped), unary - + ~ !, and * / % + - << >> & ^ |
// with C's precedence. Arithmetic wraps modulo 2^64; a division by 0 makes the value
// unknown. The condition of an #if also has == != < > <= >= && || ?: and defined, and
// there a name no #define gives is 0.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "CLexer.h"

namespace bq::foreign {

// What the names of an expression stand for.
class CNames {
 public:
  // The bytes of the array of that name (sizeof); none where no array of it can be sized.
  virtual std::optional<std::uint64_t> SizeOf(std::string_view array) = 0;
  // A #define of the name is in force.
  virtual bool Defined(std::string_view name) = 0;
  // The number a name stands for; none where it stands for no number.
  virtual std::optional<std::uint64_t> Value(std::string_view name, bool inCondition) = 0;

 protected:
  ~CNames() = default;
};

// True with the value where the tokens are one expression the evaluator can work out.
// `value` holds what was worked out so far even where it cannot.
bool EvaluateExpression(std::span<const Token> tokens, CNames& names, bool inCondition, std::uint64_t& value);

// The same, the common case of one number first.
inline bool Evaluate(std::span<const Token> tokens, CNames& names, bool inCondition, std::uint64_t& value) {
  if (tokens.size() == 1 && tokens[0].kind == TokenKind::Number) {
    value = tokens[0].value;
    return tokens[0].integer;
  }
  return EvaluateExpression(tokens, names, inCondition, value);
}

}  // namespace bq::foreign
