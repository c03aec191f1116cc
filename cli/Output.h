#pragma once
// Buffered output to stdout and the JSON string of a text.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bq::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Prints the message on stderr and returns kExitFailure.
int Fail(const std::string& message);

// Buffered output to stdout: rows are formatted straight into the buffer and written
// in blocks, so that no listing is ever held as one string.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { Flush(); }

  void Append(std::string_view text);

  template <typename Int>
  void AppendNumber(Int value) {
    if (kMaxNumber > kSize - used_) Flush();
    const auto result = std::to_chars(buffer_ + used_, buffer_ + kSize, value);
    used_ = static_cast<std::size_t>(result.ptr - buffer_);
  }

  void AppendHex4(std::uint16_t value);
  void Flush();

  // True when every byte reached stdout.
  bool Finish();
  // The errno of the first failed write, 0 when none failed.
  int Error() const { return error_; }

 private:
  void Write(const char* bytes, std::size_t size);

  static constexpr std::size_t kSize = 1 << 16;
  static constexpr std::size_t kMaxNumber = 24;
  char buffer_[kSize]{};
  std::size_t used_ = 0;
  int error_ = 0;
};

// kExitOk when every byte reached stdout, else the failure reported.
int FinishOutput(Output& out);

// A JSON string literal of UTF-8 text; bytes that are no valid UTF-8 become U+FFFD.
void AppendJsonString(Output& out, std::string_view text);

// Whether the bytes are valid UTF-8 throughout.
bool IsValidUtf8(std::string_view text);

// The bytes as lower-case hexadecimal digits, two per byte.
void AppendHexBytes(Output& out, std::string_view bytes);

}  // namespace bq::cli
