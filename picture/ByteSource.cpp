#include "ByteSource.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bq {

std::span<const unsigned char> ByteSource::NextWindow() {
  for (;;) {
    if (ended_) return {};
    int error = 0;
    const std::span<const unsigned char> stretch = NextStretch(error);
    if (stretch.empty()) {
      ended_ = true;
      error_ = error;
      return {};
    }
    if (const void* stop = std::memchr(stretch.data(), kCtrlZ, stretch.size())) {
      ended_ = true;
      return stretch.first(static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - stretch.data()));
    }
    return stretch;
  }
}

// Memory is handed out in stretches of a block as well, so that the search for a byte 26
// stays in the cache with the bytes that are read next.
std::span<const unsigned char> MemoryBytes::NextStretch(int&) {
  const std::size_t n = std::min(bytes_.size(), kReadBlockSize);
  const auto* first = reinterpret_cast<const unsigned char*>(bytes_.data());
  bytes_ = bytes_.subspan(n);
  return {first, n};
}

DescriptorBytes::DescriptorBytes(int fd, std::size_t blockSize)
    : fd_(fd), blockSize_(std::clamp<std::size_t>(blockSize, 1, kReadBlockSize)) {}

std::span<const unsigned char> DescriptorBytes::NextStretch(int& error) {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), blockSize_);
    if (n > 0) return {buffer_.data(), static_cast<std::size_t>(n)};
    if (n == 0) return {};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor opened non-blocking by someone else (a pipe on standard input):
      // wait until it has bytes or ends.
      pollfd waitFor{fd_, POLLIN, 0};
      if (::poll(&waitFor, 1, -1) >= 0 || errno == EINTR) continue;
    }
    error = errno;
    return {};
  }
}

}  // namespace bq
