/*
 * Collects text in a fixed buffer and writes it to stdout in blocks. Only the first write error is
 * kept, and Finish or FinishOutput turns it into a result or an exit code. The file also escapes
 * text into JSON string literals, checks text for valid UTF-8 and writes bytes as hex, all built
 * on Utf8SequenceLength and Append.
 */
#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "OutputFile.h"
#include "SourceText.h"

namespace bq::cli {

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kExitFailure;
}

void Output::Append(std::string_view text) {
  // Flushing before an oversized piece keeps the byte order. With 65530 bytes used, a 10-byte text
  // flushes first and then goes into the empty buffer.
  if (text.size() > kSize - used_) Flush();
  if (text.size() > kSize) {  // longer than the whole buffer: straight through
    Write(text.data(), text.size());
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

void Output::Write(const char* bytes, std::size_t size) {
  // Later writes are still tried, but the first errno is kept. EIO stands in when fwrite sets
  // none.
  if (std::fwrite(bytes, 1, size, stdout) != size && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void Output::Flush() {
  if (used_ > 0) Write(buffer_, used_);
  // The buffer is emptied even after a failed write; those bytes are dropped and the error
  // remains.
  used_ = 0;
}

bool Output::Finish() {
  Flush();
  // fwrite leaves bytes in stdio's own buffer, so they reach stdout only with this fflush.
  if (std::fflush(stdout) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  return error_ == 0;
}

int FinishOutput(Output& out) {
  if (out.Finish()) return kExitOk;
  return Fail("Ausgabe kann nicht geschrieben werden: Standardausgabe (" + ErrorReason(out.Error()) + ")");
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
        // A lead byte that starts no whole, valid sequence becomes one U+FFFD, and the scan
        // resumes at the next byte.
        out.Append("\\uFFFD");
        ++i;
      }
    }
  }
  out.Append("\"");
}


// Empty text counts as valid.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const int length = bq::Utf8SequenceLength(text.substr(i));
    if (length <= 0) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

void AppendHexBytes(Output& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Each byte becomes two lowercase digits: bytes 0x01 0xAB give "01ab".
    const char pair[2] = {kDigits[byte >> 4], kDigits[byte & 15]};
    out.Append(std::string_view(pair, 2));
  }
}

}  // namespace bq::cli
