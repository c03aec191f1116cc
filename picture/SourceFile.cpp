// The edge of the reader towards the system: opening a file, the descriptor and memory
// entries, and the German reasons of the system's errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "SourceFormat.h"
#include "SourceReader.h"

namespace bq {

std::string ErrorReason(int error) {
  switch (error) {
    case ENOENT: return "Datei nicht gefunden";
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case EISDIR: return "ist ein Verzeichnis";
    case ENAMETOOLONG: return "Pfad zu lang";
    case ENOTDIR: return "ungültiger Pfad";
    case ELOOP: return "zu viele symbolische Verknüpfungen";
    case EIO: return "Ein-/Ausgabefehler";
    case ENOMEM: return "nicht genug Speicher";
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    default: return "Systemfehler " + std::to_string(error);
  }
}

namespace {

constexpr std::string_view kCannotOpen = "Datei kann nicht geöffnet werden: ";
constexpr std::string_view kCannotRead = "Datei kann nicht gelesen werden: ";

ReadOutcome Failure(std::string_view what, std::string_view name, const std::string& reason, std::int32_t lines) {
  return {.Status = ReadStatus::FileError,
          .Text = std::string(what) + std::string(name) + " (" + reason + ")",
          .Lines = lines};
}

ReadOutcome ReadNamed(PictureState& s, ByteSource& bytes, std::string_view name, DamageReport* damage) {
  int readError = 0;
  ReadOutcome outcome = ReadFromBytes(s, bytes, damage, readError);
  if (readError != 0) return Failure(kCannotRead, name, ErrorReason(readError), outcome.Lines);
  return outcome;
}

// An open file descriptor that is closed on every way out.
class FileHandle {
 public:
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ReadOutcome ReadSource(PictureState& s, const std::string& path, DamageReport* damage) {
  // Non-blocking, so that a named pipe or a device cannot hold the window.
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.get() < 0) return Failure(kCannotOpen, path, ErrorReason(errno), 0);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Failure(kCannotOpen, path, ErrorReason(errno), 0);
  if (S_ISDIR(info.st_mode)) return Failure(kCannotOpen, path, ErrorReason(EISDIR), 0);
  if (!S_ISREG(info.st_mode)) return Failure(kCannotOpen, path, "keine gewöhnliche Datei", 0);
  DescriptorBytes bytes(file.get());
  return ReadNamed(s, bytes, path, damage);
}

ReadOutcome ReadSourceFd(PictureState& s, int fd, std::string_view name, DamageReport* damage,
                         std::size_t blockSize) {
  DescriptorBytes bytes(fd, blockSize);
  return ReadNamed(s, bytes, name, damage);
}

ReadOutcome ReadSourceBytes(PictureState& s, std::span<const std::byte> bytes, DamageReport* damage) {
  MemoryBytes memory(bytes);
  int readError = 0;
  return ReadFromBytes(s, memory, damage, readError);
}

}  // namespace bq
