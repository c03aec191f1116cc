#include "Output.h"

#include <cstdio>
#include <cstring>

#include "SourceText.h"

namespace bq::cli {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kExitFailure;
}

void Output::Append(std::string_view text) {
  if (text.size() > kSize - used_) Flush();
  if (text.size() > kSize) {  // longer than the whole buffer: straight through
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) failed_ = true;
    return;
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

void Output::AppendHex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[6] = {'0', 'x', kDigits[value >> 12 & 15], kDigits[value >> 8 & 15],
                  kDigits[value >> 4 & 15], kDigits[value & 15]};
  Append(std::string_view(text, sizeof text));
}

void Output::Flush() {
  if (used_ > 0 && std::fwrite(buffer_, 1, used_, stdout) != used_) failed_ = true;
  used_ = 0;
}

bool Output::Finish() {
  Flush();
  if (std::fflush(stdout) != 0) failed_ = true;
  return !failed_;
}

int FinishOutput(Output& out) {
  return out.Finish() ? kExitOk : Fail("Ausgabe kann nicht geschrieben werden");
}

void AppendJsonString(Output& out, std::string_view text) {
  out.Append("\"");
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      const char escaped[2] = {'\\', static_cast<char>(c)};
      out.Append(std::string_view(escaped, 2));
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned{c});
      out.Append(escaped);
      ++i;
    } else if (c < 0x80) {
      out.Append(text.substr(i, 1));
      ++i;
    } else {
      // A sequence that the text's end cuts off is no valid UTF-8 either.
      const int length = bq::Utf8SequenceLength(text.substr(i));
      if (length > 0) {
        out.Append(text.substr(i, static_cast<std::size_t>(length)));
        i += static_cast<std::size_t>(length);
      } else {
        out.Append("\\uFFFD");
        ++i;
      }
    }
  }
  out.Append("\"");
}

}  // namespace bq::cli
