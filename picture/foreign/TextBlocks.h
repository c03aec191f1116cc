#pragma once
// The text of a written array in blocks: gathered until a block is full, then handed on, so
// that a picture of millions of values is neither written a number at a time nor held whole.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace bq::foreign {

using TextOut = std::function<void(std::string_view)>;

class Text {
 public:
  explicit Text(const TextOut& out) : out_(out) { buffer_.reserve(kBlock + 64); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;

  Text& operator<<(std::string_view part) {
    buffer_.append(part);
    if (buffer_.size() >= kBlock) Flush();
    return *this;
  }
  Text& operator<<(std::uint64_t number) { return *this << std::string_view(std::to_string(number)); }
  // "0x" and `digits` hexadecimal digits, lower case as the tools write them.
  void Hex(std::uint32_t value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[10] = {'0', 'x'};
    for (int i = 0; i < digits; ++i) text[2 + i] = kDigits[value >> (4 * (digits - 1 - i)) & 0xFu];
    *this << std::string_view(text, static_cast<std::size_t>(2 + digits));
  }
  void Flush() {
    if (!buffer_.empty()) out_(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  const TextOut& out_;
  std::string buffer_;
};

}  // namespace bq::foreign
