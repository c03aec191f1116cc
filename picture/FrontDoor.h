#pragma once
// The one way in for a picture's file, in the window and on the command line alike: its
// bytes are read once, at most kMaxTextBytes of them, and one rule says whether they are
// another tool's arrays or the native format. Whichever reader takes them takes the same
// bytes; no file is read a second time.
//
// The rule: a file is another tool's when the foreign reader finds a picture in it that is
// not the native format's (see ForeignReader::Read: what a layout states, a raw reading
// asked for, an array that plainly holds no native picture), and --native was not given.
// Everything else is the native reader's, also a file that cannot be read whole (the
// native reader opens it and says why, or reads it a block at a time).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foreign/ReadForeign.h"
#include "SourceReader.h"

namespace bq {

// Texts longer than this are no picture anyone writes as C source: they are not read
// whole, and the native reader handles (and refuses) them as any file.
inline constexpr std::size_t kMaxTextBytes = std::size_t{256} << 20;

// Where the bytes of a file go.
enum class Entry : std::uint8_t {
  Native,   // to the native reader: FrontDoor::Text() holds them
  Foreign,  // to the foreign reader, which has read them: FrontDoor::Reader().Result()
  Unread,   // not read whole (cannot be opened or read, no regular file, longer than the
            // limit): the native reader opens it itself and says why
  TooLong,  // a stream longer than the limit: what was taken of it cannot be read again,
            // so it is refused
};

// Reads files and streams; keeps its buffer and its foreign reader from one file to the
// next, so one long-lived door serves a window or a command. Not for two threads at once.
class FrontDoor {
 public:
  FrontDoor();
  ~FrontDoor();
  FrontDoor(const FrontDoor&) = delete;
  FrontDoor& operator=(const FrontDoor&) = delete;

  // Reads the regular file at `path` whole and says where it goes. Opening does not block:
  // a named pipe or a device is not read here (Unread), so nothing waits for a writer or
  // takes the limit's bytes of an endless device.
  Entry OpenFile(const std::string& path, const foreign::ReadOptions& options);
  // Reads an open descriptor (standard input, a pipe) to its end and says where it goes; a
  // descriptor that gives nothing but an error is Unread. `name` stands for it in messages.
  Entry OpenStream(int fd, std::string_view name, const foreign::ReadOptions& options);

  // The native reading of the last file or stream: of the bytes read, or, where none were
  // read whole, of the file or descriptor itself (the native reader then says why it
  // cannot be read). A stream too long is a file error that says so.
  ReadOutcome ReadNative(PictureState& s, DamageReport* damage = nullptr) const;

  // Where the last file or stream went.
  Entry Last() const { return entry_; }
  // The bytes of the last file or stream read (of a TooLong stream, what was taken).
  std::span<const std::byte> Text() const { return {buffer_.get(), size_}; }
  foreign::ForeignReader& Reader() { return reader_; }
  const foreign::ForeignReader& Reader() const { return reader_; }

 private:
  enum class Taken : std::uint8_t { Whole, Failed, TooLong };
  // Everything the descriptor gives into the buffer, room made at once for `expected`.
  Taken ReadAll(int fd, std::size_t expected);
  void Reserve(std::size_t bytes);
  // The one rule, on the bytes read.
  Entry Decide(const foreign::ReadOptions& options);
  // What the door opens next: the path, or the descriptor and its name.
  void Begin(const std::string& path, int fd, std::string_view name);

  foreign::ForeignReader reader_;
  std::unique_ptr<std::byte[]> buffer_;  // kept from file to file, never cleared
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  Entry entry_ = Entry::Unread;  // of the last file or stream
  std::string path_;             // the last file; "" for a stream
  int stream_ = -1;              // the last stream's descriptor; -1 for a file
  std::string streamName_;
};

}  // namespace bq
