#include "InputBytes.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bq::cli {

InputBytes::InputBytes(int fd, std::uint64_t limit) : fd_(fd), limit_(limit), block_(kBlockSize) {}

bool InputBytes::Fill() {
  if (start_ == end_) start_ = end_ = 0;
  if (start_ > 0) {  // keep what is left at the block's start
    std::memmove(block_.data(), block_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (end_ == block_.size() || pastLimit_ || error_ != 0) return false;
  // One byte beyond the limit is asked for, to tell an input of exactly the limit's
  // length from a longer one.
  const std::uint64_t allowed = limit_ - taken_ + 1;
  const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size() - end_, allowed));
  for (;;) {
    const ssize_t got = ::read(fd_, block_.data() + end_, room);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = errno;
      return false;
    }
    if (got == 0) return false;
    taken_ += static_cast<std::uint64_t>(got);
    end_ += static_cast<std::size_t>(got);
    if (taken_ > limit_) {
      pastLimit_ = true;
      --end_;  // the byte beyond the limit is never handed out
      --taken_;
      return end_ > start_;
    }
    return true;
  }
}

std::span<const unsigned char> InputBytes::Peek(std::size_t count) {
  count = std::min(count, block_.size());
  while (end_ - start_ < count && Fill()) {
  }
  return {block_.data() + start_, std::min(count, end_ - start_)};
}

bool InputBytes::Read(unsigned char* out, std::size_t size) {
  while (size > 0) {
    if (start_ == end_ && !Fill()) return false;
    const std::size_t piece = std::min(size, end_ - start_);
    std::memcpy(out, block_.data() + start_, piece);
    start_ += piece;
    out += piece;
    size -= piece;
  }
  return true;
}

bool InputBytes::ReadRest(std::string& out) {
  // Room for all the limit allows, only reserved: its pages are touched as the bytes
  // come, and nothing is copied as they grow.
  out.reserve(static_cast<std::size_t>(limit_));
  for (;;) {
    out.append(reinterpret_cast<const char*>(block_.data() + start_), end_ - start_);
    start_ = end_;
    if (!Fill()) return !pastLimit_ && error_ == 0;
  }
}

}  // namespace bq::cli
