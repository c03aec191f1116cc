#pragma once
// A picture's bytes read from a descriptor a block at a time: a reader takes them from
// one block of fixed size, so that memory stays the same whatever the input's length,
// and no more is read than the reader asks for (standard input stops where the picture
// ends). At most `limit` bytes are ever taken; an input longer than that is refused.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bq::cli {

class InputBytes {
 public:
  InputBytes(int fd, std::uint64_t limit);

  // The next `count` bytes (at most kBlockSize) without taking them; fewer at the end.
  std::span<const unsigned char> Peek(std::size_t count);
  // Exactly `size` bytes into out; false at the end of the input, on a read error or
  // where they would pass the limit.
  bool Read(unsigned char* out, std::size_t size);
  // Everything up to the end of the input onto out, whose room for the limit is reserved
  // first; false on a read error or past the limit.
  bool ReadRest(std::string& out);

  std::uint64_t Limit() const { return limit_; }
  // The input had more bytes than the limit allows.
  bool PastLimit() const { return pastLimit_; }
  // The errno of a failed read, 0 when none failed.
  int Error() const { return error_; }

  static constexpr std::size_t kBlockSize = 1 << 16;

 private:
  // Reads more into the block; false at the end of the input or on an error.
  bool Fill();

  int fd_;
  std::uint64_t limit_;
  std::uint64_t taken_ = 0;  // bytes read from the descriptor
  std::vector<unsigned char> block_;
  std::size_t start_ = 0;  // the block's bytes not yet handed out: [start_, end_)
  std::size_t end_ = 0;
  bool pastLimit_ = false;
  int error_ = 0;
};

}  // namespace bq::cli
