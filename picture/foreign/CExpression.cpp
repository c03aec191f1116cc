// The evaluator: precedence climbing over the tokens, one function per level of C's
// grammar. The nesting of parentheses and unary operators is capped, so no expression can
// take the stack deep.
#include "CExpression.h"

#include "CTypes.h"

namespace bq::foreign {

namespace {

// Checked in Unary, which every parenthesis and unary operator passes through. Binary's own
// recursion is bounded by the few precedence levels, so this cap bounds the stack.
constexpr int kMaxNesting = 64;

enum class Op : std::uint8_t { Or, And, BitOr, BitXor, BitAnd, Eq, Ne, Lt, Gt, Le, Ge, Shl, Shr, Add, Sub, Mul, Div, Mod };

struct Operator {
  Op op;
  int precedence;      // C's, higher binds closer
  std::size_t tokens;  // the lexer hands == && || <= >= != over as two tokens
};

class Evaluator {
 public:
  Evaluator(std::span<const Token> tokens, CNames& names, bool inCondition)
      : tokens_(tokens), names_(names), inCondition_(inCondition) {}

  // Succeeds only without error and with every token used: for "1 2" parsing stops after the 1
  // with one token left over, and the result is false.
  bool Run(std::uint64_t& value) {
    value = inCondition_ ? Conditional() : Binary(0);
    return ok_ && at_ == tokens_.size();
  }

 private:
  const Token* Peek() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }
  bool Accept(char punct) {
    const Token* t = Peek();
    if (t == nullptr || !t->Is(punct)) return false;
    ++at_;
    return true;
  }

  // a ? b : c, in a condition.
  std::uint64_t Conditional() {
    const std::uint64_t test = Binary(0);
    if (!Accept('?')) return test;
    // Right-associative: a ? b : c ? d : e reads as a ? b : (c ? d : e). Both branches are worked
    // out, and the test picks which one is returned.
    const std::uint64_t yes = Conditional();
    if (!Accept(':')) {
      ok_ = false;
      return 0;
    }
    const std::uint64_t no = Conditional();
    return test != 0 ? yes : no;
  }

  // The binary operator at the evaluator's place, if there is one.
  std::optional<Operator> OperatorHere() const {
    const Token* t = Peek();
    if (t == nullptr || t->kind != TokenKind::Punct) return std::nullopt;
    const std::string_view p = t->text;
    // Two-token operators are recognised only in a condition. Elsewhere "==" is not read as one
    // operator, and the expression is then unreadable.
    const bool pairs = inCondition_ && at_ + 1 < tokens_.size();
    const auto then = [&](char second) { return pairs && tokens_[at_ + 1].Is(second); };
    if (p == "|") return then('|') ? Operator{Op::Or, 1, 2} : Operator{Op::BitOr, 3, 1};
    if (p == "&") return then('&') ? Operator{Op::And, 2, 2} : Operator{Op::BitAnd, 5, 1};
    if (p == "^") return Operator{Op::BitXor, 4, 1};
    if (p == "=" && then('=')) return Operator{Op::Eq, 6, 2};
    if (p == "!" && then('=')) return Operator{Op::Ne, 6, 2};
    // In a condition, '<' followed by '=' becomes Le and consumes both tokens. Shifts arrive as
    // single tokens, "<<" and ">>".
    if (inCondition_ && p == "<") return then('=') ? Operator{Op::Le, 7, 2} : Operator{Op::Lt, 7, 1};
    if (inCondition_ && p == ">") return then('=') ? Operator{Op::Ge, 7, 2} : Operator{Op::Gt, 7, 1};
    if (p == "<<") return Operator{Op::Shl, 8, 1};
    if (p == ">>") return Operator{Op::Shr, 8, 1};
    if (p == "+") return Operator{Op::Add, 9, 1};
    if (p == "-") return Operator{Op::Sub, 9, 1};
    if (p == "*") return Operator{Op::Mul, 10, 1};
    if (p == "/") return Operator{Op::Div, 10, 1};
    if (p == "%") return Operator{Op::Mod, 10, 1};
    return std::nullopt;
  }

  std::uint64_t Binary(int minPrecedence) {
    std::uint64_t left = Unary();
    for (;;) {
      if (!ok_) return left;
      const std::optional<Operator> op = OperatorHere();
      // The right side is read by Binary(precedence + 1), which makes operators left-associative.
      // Example 8 - 3 - 2: the inner call reads 3, then stops at the second '-' because 9 < 10;
      // the outer call computes 5, then 5 - 2 = 3.
      if (!op || op->precedence < minPrecedence) return left;
      at_ += op->tokens;
      const std::uint64_t right = Binary(op->precedence + 1);
      left = Apply(op->op, left, right);
    }
  }

  std::uint64_t Apply(Op op, std::uint64_t left, std::uint64_t right) {
    // Signed views serve comparisons and division. For example, 0 - 1 wraps to 2^64 - 1, which Lt
    // then treats as -1 < 0 and gives 1.
    const auto l = static_cast<std::int64_t>(left);
    const auto r = static_cast<std::int64_t>(right);
    switch (op) {
      case Op::Or: return left != 0 || right != 0 ? 1 : 0;
      case Op::And: return left != 0 && right != 0 ? 1 : 0;
      case Op::BitOr: return left | right;
      case Op::BitXor: return left ^ right;
      case Op::BitAnd: return left & right;
      case Op::Eq: return left == right ? 1 : 0;
      case Op::Ne: return left != right ? 1 : 0;
      case Op::Lt: return l < r ? 1 : 0;
      case Op::Gt: return l > r ? 1 : 0;
      case Op::Le: return l <= r ? 1 : 0;
      case Op::Ge: return l >= r ? 1 : 0;
      // A count of 64 or more, including a wrapped negative count, gives 0 instead of an undefined
      // shift.
      case Op::Shl: return right < 64 ? left << right : 0;
      case Op::Shr: return right < 64 ? left >> right : 0;
      case Op::Add: return left + right;
      case Op::Sub: return left - right;
      case Op::Mul: return left * right;
      case Op::Div:
      case Op::Mod:
        if (right == 0) {
          ok_ = false;
          return left;
        }
        // Truncates toward zero: -7 / 2 gives -3, stored as 2^64 - 3.
        return static_cast<std::uint64_t>(op == Op::Div ? l / SignedDivisor(right) : l % SignedDivisor(right));
    }
    return left;
  }

  // -1 would overflow INT64_MIN / -1: such a division is taken as unsigned.
  std::int64_t SignedDivisor(std::uint64_t right) {
    const auto d = static_cast<std::int64_t>(right);
    // A divisor of -1 marks the expression unreadable, and 1 is divided by instead, so l / d never
    // runs with -1.
    if (d == -1) ok_ = false;
    return d == -1 ? 1 : d;
  }

  std::uint64_t Unary() {
    if (++depth_ > kMaxNesting) {
      ok_ = false;
      return 0;
    }
    const std::uint64_t value = UnaryInner();
    --depth_;
    return value;
  }

  std::uint64_t UnaryInner() {
    // Negation wraps modulo 2^64.
    if (Accept('-')) return 0 - Unary();
    if (Accept('+')) return Unary();
    if (Accept('~')) return ~Unary();
    if (Accept('!')) return Unary() == 0 ? 1 : 0;
    const Token* t = Peek();
    if (t == nullptr) {
      ok_ = false;
      return 0;
    }
    if (t->Is('(')) {
      // Only the cast is skipped and the operand after it keeps its value, so (uint8_t)300 stays
      // 300.
      if (IsCast()) return Unary();
      ++at_;
      // Inside parentheses within a condition, ?: is allowed again.
      const std::uint64_t inner = inCondition_ ? Conditional() : Binary(0);
      if (!Accept(')')) ok_ = false;
      return inner;
    }
    ++at_;
    switch (t->kind) {
      case TokenKind::Number:
        // A number that is not an integer makes the expression unreadable, but its value is still
        // passed on.
        if (!t->integer) ok_ = false;
        return t->value;
      case TokenKind::Char: return t->value;
      case TokenKind::Identifier: return Name(*t);
      default: ok_ = false; return 0;
    }
  }

  // `(uint8_t)`, `(const unsigned char)`: a parenthesis of type words, which is skipped.
  bool IsCast() {
    std::size_t i = at_ + 1;
    bool any = false;
    while (i < tokens_.size() && (tokens_[i].kind == TokenKind::Identifier || tokens_[i].Is('*'))) {
      const std::string_view w = tokens_[i].text;
      if (tokens_[i].kind == TokenKind::Identifier &&
          !(IsTypeKeyword(w) || IsQualifier(w) || ElementBytesOf(w) != 0 || w.ends_with("_t"))) {
        return false;
      }
      any = true;
      ++i;
    }
    // A cast needs a token after ')', so a trailing "(int)" is not read as a cast.
    if (!any || i >= tokens_.size() || !tokens_[i].Is(')') || i + 1 >= tokens_.size()) return false;
    at_ = i + 1;
    return true;
  }

  std::uint64_t Name(const Token& t) {
    std::optional<std::uint64_t> value;
    if (t.text == "sizeof") {
      const Token* name = OperandName();
      if (name == nullptr) return 0;
      // sizeof takes a name only, and that name is looked up through SizeOf, so sizeof(int) asks
      // for an array called "int".
      value = names_.SizeOf(name->text);
    } else if (inCondition_ && t.text == "defined") {
      const Token* name = OperandName();
      return name != nullptr && names_.Defined(name->text) ? 1 : 0;
    } else {
      value = names_.Value(t.text, inCondition_);
    }
    if (!value) ok_ = false;
    return value.value_or(0);
  }

  // The name that `sizeof` and `defined` take, bare or in parentheses; null (and the
  // expression unreadable) where no name follows.
  const Token* OperandName() {
    // Both "defined FOO" and "defined(FOO)" are accepted.
    const bool paren = Accept('(');
    const Token* name = Peek();
    if (name == nullptr || name->kind != TokenKind::Identifier) {
      ok_ = false;
      return nullptr;
    }
    ++at_;
    if (paren && !Accept(')')) ok_ = false;
    return name;
  }

  std::span<const Token> tokens_;
  CNames& names_;
  bool inCondition_;
  std::size_t at_ = 0;
  int depth_ = 0;
  bool ok_ = true;
};

}  // namespace

bool EvaluateExpression(std::span<const Token> tokens, CNames& names, bool inCondition, std::uint64_t& value) {
  // For an empty token list the result is false and `value` is left untouched.
  if (tokens.empty()) return false;
  return Evaluator(tokens, names, inCondition).Run(value);
}

}  // namespace bq::foreign
