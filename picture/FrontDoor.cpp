/*
 * Reads a picture's file or stream once into a buffer kept from call to call, then says which
 * reader gets it. OpenFile and OpenStream each reset the door through Begin, fill the buffer
 * through ReadAll (which grows it through Reserve) and keep the outcome in entry_. ReadNative then
 * acts on that outcome: it reads the buffer, or the path or descriptor itself when nothing was
 * read whole. So ReadNative reads whatever the last Open left behind.
 */
#include "FrontDoor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileHandle.h"

namespace bq {

namespace {

// The least room a read starts with, for streams and files of unknown size.
constexpr std::size_t kFirstRoom = std::size_t{1} << 16;

}  // namespace

FrontDoor::FrontDoor() = default;
FrontDoor::~FrontDoor() = default;

void FrontDoor::Begin(const std::string& path, int fd, std::string_view name) {
  size_ = 0;
  path_ = path;
  stream_ = fd;
  streamName_ = name;
}

Entry FrontDoor::OpenFile(const std::string& path, const foreign::ReadOptions& options) {
  Begin(path, -1, {});
  entry_ = Entry::Unread;
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return entry_;
  struct stat info {};
  // A stat failure or a file that is not regular stays Unread, with nothing read.
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return entry_;
  // A negative stated size counts as 0, so the first room is just kFirstRoom.
  const auto expected = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
  // size_ is set back to 0 so that Text() holds nothing of an Unread file.
  if (expected > kMaxTextBytes || ReadAll(file.get(), expected) != Taken::Whole) {
    size_ = 0;
    return entry_;
  }
  return entry_ = Decide(options);
}

Entry FrontDoor::OpenStream(int fd, std::string_view name, const foreign::ReadOptions& options) {
  Begin({}, fd, name);
  switch (ReadAll(fd, 0)) {
    case Taken::Whole: entry_ = Decide(options); break;
    // What was taken of it is gone from the stream: it cannot be read again.
    case Taken::TooLong: entry_ = Entry::TooLong; break;
    // Some bytes taken before the error are gone from the stream, so the case is treated as too
    // long rather than handed back unread.
    case Taken::Failed: entry_ = size_ == 0 ? Entry::Unread : Entry::TooLong; break;
  }
  return entry_;
}

Entry FrontDoor::Decide(const foreign::ReadOptions& options) {
  if (options.native) return Entry::Native;
  return reader_.Read(Text(), options).foreign ? Entry::Foreign : Entry::Native;
}

ReadOutcome FrontDoor::ReadNative(PictureState& s, DamageReport* damage) const {
  switch (entry_) {
    case Entry::Native:
    case Entry::Foreign: return ReadSourceBytes(s, Text(), damage);
    case Entry::Unread: return stream_ >= 0 ? ReadSourceFd(s, stream_, streamName_, damage) : ReadSource(s, path_, damage);
    case Entry::TooLong: break;
  }
  // The limit is given in MiB: 256 << 20 shifted right by 20 gives 256.
  return {.Status = ReadStatus::FileError,
          .Text = streamName_ + " zu lang: mehr als " + std::to_string(kMaxTextBytes >> 20) + " MiB",
          .Lines = 0};
}

void FrontDoor::Reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  auto grown = std::make_unique_for_overwrite<std::byte[]>(bytes);
  if (size_ > 0) std::memcpy(grown.get(), buffer_.get(), size_);
  buffer_ = std::move(grown);
  capacity_ = bytes;
}

// The bytes go straight into the buffer; one byte of room beyond the limit tells a text of
// exactly the limit's length from a longer one.
FrontDoor::Taken FrontDoor::ReadAll(int fd, std::size_t expected) {
  // Expected 1000 gives max(1001, 65536) = 65536; a stream, expected 0, starts at 65536 too.
  Reserve(std::max(std::min(expected, kMaxTextBytes) + 1, kFirstRoom));
  for (;;) {
    if (size_ == capacity_) {
      // A buffer full at the limit plus one byte holds more than the limit.
      if (size_ > kMaxTextBytes) return Taken::TooLong;
      // The room doubles but is capped at the limit plus one, for example 65536 then 131072.
      Reserve(std::min(size_ * 2, kMaxTextBytes + 1));
    }
    const ssize_t got = ::read(fd, buffer_.get() + size_, capacity_ - size_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Taken::Failed;
    if (got == 0) return Taken::Whole;
    size_ += static_cast<std::size_t>(got);
  }
}

}  // namespace bq
