#pragma once
// Reading a picture from C source into the state: from a file by its path, from an open
// file descriptor (standard input, a pipe) or from memory. Never rejects a file: damage
// shows as the values read and as the text handed back. Every entry reads the bytes in
// one forward pass; only the memory entry holds the whole file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ByteSource.h"
#include "PictureState.h"

namespace bq {

struct DamageReport;

enum class ReadStatus : std::uint8_t {
  Complete,           // the whole file was read
  PaletteEndMissing,  // the palette was not closed by a "Palettenende" line: the read stopped there
  FileError,          // the file could not be opened or read: the steps after the read must not run
};

struct ReadOutcome {
  ReadStatus Status = ReadStatus::Complete;
  // The text for status panel 2, or the file error message, which names the file and the
  // reason.
  std::string Text;
  // Number of lines fetched, the count that the report names.
  std::int32_t Lines = 0;
};

// The name the messages give standard input, for ReadSourceFd.
inline constexpr std::string_view kStandardInputName = "Standardeingabe";

// Reads the regular file at path. Opening does not block, so a named pipe or a device is
// refused ("keine gewöhnliche Datei") rather than waited for. With a report, the reader
// records the damage it meets into it (see Damage.h); without one it costs nothing.
ReadOutcome ReadSource(PictureState& s, const std::string& path, DamageReport* damage = nullptr);

// Reads an open descriptor to its end, blockSize bytes per read (1 to kReadBlockSize): a
// file, a pipe, standard input. The descriptor stays open; `name` stands for it in
// messages (kStandardInputName for standard input).
ReadOutcome ReadSourceFd(PictureState& s, int fd, std::string_view name, DamageReport* damage = nullptr,
                         std::size_t blockSize = kReadBlockSize);

// Reads a file's bytes from memory; never a file error.
ReadOutcome ReadSourceBytes(PictureState& s, std::span<const std::byte> bytes, DamageReport* damage = nullptr);

// The four header words as the reader takes them, from the brace line and the three lines
// after it; nothing past them is read and no state is touched.
struct NativeHeader {
  std::uint16_t Format = 0;
  std::uint16_t KeyColor = 0;
  std::uint16_t PicWidth = 0;
  std::uint16_t PicHeight = 0;
  // The key colour, the width and the height each stand on a line of their own, with at
  // most a comment after them, as the format writes them (and rows of pixels never are).
  bool OwnLines = false;
};
NativeHeader ReadNativeHeader(std::span<const std::byte> bytes);

// The German reason for an errno value, as the file error messages give it.
std::string ErrorReason(int error);

}  // namespace bq
