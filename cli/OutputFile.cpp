#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FileHandle.h"
#include "SourceReader.h"

namespace bq::cli {

namespace {

// 0 when every byte was written, else the errno of the failed write.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The bytes of a producer written to fd: 0 when all were written, else the errno of the
// first failed write (nothing more is written after it).
int WriteProduced(int fd, const ByteProducer& produce) {
  int error = 0;
  produce([&](std::string_view piece) {
    if (error == 0) error = WriteAll(fd, piece);
  });
  return error;
}

bool HasSourceSuffix(const std::string& path) {
  static constexpr std::array<std::string_view, 5> kSuffixes = {".c", ".h", ".cpp", ".hpp", ".inc"};
  const std::size_t slash = path.rfind('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;  // ".c" alone is a hidden file's name
  std::string suffix(name.substr(dot));
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return std::find(kSuffixes.begin(), kSuffixes.end(), suffix) != kSuffixes.end();
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string Failure(const char* what, const std::string& path, int error) {
  return std::string(what) + path + " (" + ErrorReason(error) + ")";
}

constexpr const char* kCannotCreate = "Ausgabe kann nicht angelegt werden: ";
constexpr const char* kCannotWrite = "Ausgabe kann nicht geschrieben werden: ";

std::string WriteStandardOutput(const ByteProducer& produce) {
  // Whatever went through stdio before must come first.
  if (std::fflush(stdout) != 0) return Failure(kCannotWrite, "Standardausgabe", errno);
  const int error = WriteProduced(STDOUT_FILENO, produce);
  return error == 0 ? std::string() : Failure(kCannotWrite, "Standardausgabe", error);
}

// A device or a pipe is no file to replace: its bytes go straight in.
std::string WriteDirectly(const std::string& output, const ByteProducer& produce) {
  FileHandle file(::open(output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) return Failure(kCannotCreate, output, errno);
  int error = WriteProduced(file.get(), produce);
  const int closeError = file.Close();
  if (error == 0) error = closeError;
  return error == 0 ? std::string() : Failure(kCannotWrite, output, error);
}

// The permissions a new file gets from open(..., 0666) under the process's umask.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The path the bytes finally go to: a link's target, so that the link stays a link.
std::string FinalPath(const std::string& output) {
  struct stat link {};
  if (::lstat(output.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return output;
  char* resolved = ::realpath(output.c_str(), nullptr);
  if (resolved == nullptr) return output;  // a dangling link is replaced like a file
  std::string target(resolved);
  std::free(resolved);
  return target;
}

std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The temporary file beside the output, written in full and on the disk before it takes
// the output's name; removed on every failure.
std::string WriteAndRename(const std::string& output, const ByteProducer& produce) {
  const std::string target = FinalPath(output);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode();

  std::string pattern = target + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileHandle file(::mkostemp(name.data(), O_CLOEXEC));
  if (file.get() < 0) return Failure(kCannotCreate, output, errno);
  const std::string temporary(name.data());

  int error = WriteProduced(file.get(), produce);
  if (error == 0 && ::fchmod(file.get(), mode) != 0) error = errno;
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  const int closeError = file.Close();
  if (error == 0) error = closeError;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return Failure(kCannotWrite, output, error);
  }
  // The new name itself reaches the disk with the directory; a failure here loses nothing.
  const FileHandle directory(::open(Directory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return {};
}

}  // namespace

std::string ErrorReason(int error) {
  // A missing output file is created, so a missing file is always the folder.
  if (error == ENOENT) return "Verzeichnis nicht gefunden";
  if (error == EPIPE) return "der Empfänger hat die Verbindung geschlossen";
  return bq::ErrorReason(error);
}

std::string OutputRefusal(std::span<const std::string> inputs, const std::string& output, Overwrite rule) {
  if (output == "-") return {};
  struct stat target {};
  if (::stat(output.c_str(), &target) != 0) return {};  // nothing there yet to protect
  if (S_ISDIR(target.st_mode)) return "Ausgabe ist ein Verzeichnis: " + output;
  for (const std::string& input : inputs) {
    struct stat source {};
    if (input != "-" && ::stat(input.c_str(), &source) == 0 && SameFile(source, target)) {
      return "Ausgabe ist zugleich Eingabe und wird nicht überschrieben: " + output;
    }
  }
  // Devices and pipes are written into, never replaced.
  if (!S_ISREG(target.st_mode)) return {};
  if (rule == Overwrite::ExceptSources && HasSourceSuffix(output)) {
    return "Ausgabe ist eine Quelltextdatei und wird nicht überschrieben: " + output;
  }
  if (rule == Overwrite::Never) return "Ausgabe gibt es schon und wird nicht überschrieben: " + output;
  return {};
}

std::string WriteOutput(const std::string& output, const ByteProducer& produce) {
  if (output == "-") return WriteStandardOutput(produce);
  struct stat existing {};
  if (::stat(output.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) {
    return WriteDirectly(output, produce);
  }
  return WriteAndRename(output, produce);
}

std::string WriteOutput(const std::string& output, std::string_view bytes) {
  return WriteOutput(output, [bytes](const std::function<void(std::string_view)>& put) { put(bytes); });
}

}  // namespace bq::cli
