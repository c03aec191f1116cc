#pragma once
// The bytes of a source file, handed to the reader in windows: from memory a block at a
// time without a copy, from a file descriptor a block read at a time. A byte 26 ends the
// bytes like the end of the file; a read error ends them too and is kept for the caller.
// Nothing is ever read twice and nothing seeks, so pipes and standard input read like
// files.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bq {

inline constexpr int kEndOfFile = -1;
inline constexpr unsigned char kCtrlZ = 26;  // ends the file: neither it nor anything after it is read

// Bytes asked of a file descriptor per read, and the most a descriptor source holds.
inline constexpr std::size_t kReadBlockSize = 64 * 1024;

class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // The next bytes, up to a byte 26; empty at the end, also after a failed read.
  std::span<const unsigned char> NextWindow();
  // The errno of a failed read, else 0.
  int Error() const { return error_; }

 protected:
  ~ByteSource() = default;
  // The next stretch of bytes, empty at the end; `error` gets the errno of a failed read.
  virtual std::span<const unsigned char> NextStretch(int& error) = 0;

 private:
  bool ended_ = false;
  int error_ = 0;
};

// Bytes in memory, which the caller keeps alive while they are read.
class MemoryBytes final : public ByteSource {
 public:
  explicit MemoryBytes(std::span<const std::byte> bytes) : bytes_(bytes) {}

 private:
  std::span<const unsigned char> NextStretch(int& error) override;
  std::span<const std::byte> bytes_;
};

// An open file descriptor read in blocks of blockSize bytes (1 to kReadBlockSize; other
// sizes are taken as the nearest of these). The descriptor stays open.
class DescriptorBytes final : public ByteSource {
 public:
  explicit DescriptorBytes(int fd, std::size_t blockSize = kReadBlockSize);

 private:
  std::span<const unsigned char> NextStretch(int& error) override;
  int fd_;
  std::size_t blockSize_;
  std::array<unsigned char, kReadBlockSize> buffer_;  // only read where a read filled it
};

}  // namespace bq
