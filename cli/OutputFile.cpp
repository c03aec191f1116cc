#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>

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

// How many bytes a file being replaced gets written before the disk is asked to start
// writing them.
constexpr std::size_t kWritebackStep = std::size_t{1} << 20;

// The bytes of a producer written to a file that is to reach the disk: as WriteProduced,
// and every kWritebackStep bytes the disk starts writing what came so far, so that it
// works while the rest is being made and the fsync afterwards waits only for the last
// of it. Only a hint: whether all of it reached the disk is what the fsync says.
int WriteProducedTowardsDisk(int fd, const ByteProducer& produce) {
  int error = 0;
  off_t written = 0;
  off_t started = 0;
  produce([&](std::string_view piece) {
    if (error != 0) return;
    error = WriteAll(fd, piece);
    written += static_cast<off_t>(piece.size());
    if (error == 0 && written - started >= static_cast<off_t>(kWritebackStep)) {
      ::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
      started = written;
    }
  });
  return error;
}

bool HasSourceSuffix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;  // ".c" alone is a hidden file's name
  std::string suffix(name.substr(dot));
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return std::find(kPictureSourceSuffixes.begin(), kPictureSourceSuffixes.end(), suffix) !=
         kPictureSourceSuffixes.end();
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

// A device or a pipe is no file to replace: its bytes go straight in. A file that a
// descriptor's name leads to ("/dev/stdout" redirected into a file) gets them appended,
// as the process that opened it would write them.
std::string WriteDirectly(const std::string& output, const ByteProducer& produce, bool append) {
  FileHandle file(::open(output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0)));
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

std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// As many links as the kernel follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

// The path a link leads to, relative to the link's own folder; "" when it is no link.
std::string LinkTarget(const std::string& path) {
  std::array<char, PATH_MAX> buffer{};
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  std::string target(buffer.data(), static_cast<std::size_t>(n));
  return target[0] == '/' ? target : Directory(path) + "/" + target;
}

// The file that the write would replace. Every link of a chain is followed, and the folder
// is taken as the kernel walks it, so that a ".." after a link to a folder leads where the
// write would go, not where the name seems to point.
struct Target {
  std::string path;  // where the bytes go
  bool exists = false;
  struct stat info {};
  bool descriptor = false;  // reached through a process's descriptor ("/dev/stdout")
};

// Whether the folder is a process's list of open descriptors, /proc/PID/fd, whose links
// stand for what the process has open (a redirect's file, a pipe, a terminal).
bool IsDescriptorFolder(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return false;
  const std::string_view path(real);
  const bool descriptors = path.starts_with("/proc/") && path.ends_with("/fd") &&
                           path.find('/', 6) == path.size() - 3;
  std::free(real);
  return descriptors;
}

Target Resolve(const std::string& output) {
  std::string path = output;
  bool descriptor = false;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    std::string next = LinkTarget(path);
    if (next.empty()) break;
    descriptor = descriptor || IsDescriptorFolder(Directory(path));
    path = std::move(next);
  }
  const std::string name = BaseName(path);
  if (!name.empty() && name != "." && name != "..") {
    if (char* folder = ::realpath(Directory(path).c_str(), nullptr); folder != nullptr) {
      path = std::string(folder) + (folder[1] == '\0' ? "" : "/") + name;
      std::free(folder);
    }
  }
  Target target;
  target.descriptor = descriptor;
  target.path = path;
  target.exists = ::stat(path.c_str(), &target.info) == 0;
  if (!target.exists) {
    // A link that leads nowhere is replaced like a file; so is the name of a descriptor
    // ("/dev/stdout" of a pipe), whose link text is no path but which the kernel opens.
    target.path = output;
    target.exists = ::stat(output.c_str(), &target.info) == 0;
  }
  return target;
}

// The temporary file being written, for the signal handler: its path in a fixed buffer,
// since the handler may not allocate, and valid only while the flag is set.
std::array<char, PATH_MAX> g_temporary{};
volatile std::sig_atomic_t g_temporaryInUse = 0;

constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (g_temporaryInUse != 0) ::unlink(g_temporary.data());
  // Then the signal's own end, so that the caller sees the status it expects.
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  ::sigemptyset(&original.sa_mask);
  ::sigaction(signal, &original, nullptr);
  ::raise(signal);  // delivered once the handler returns
}

// Set once, before the first temporary file; a signal the caller ignores stays ignored.
void RemoveTemporaryOnEndingSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    ::sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) ::sigaddset(&action.sa_mask, other);
    ::sigaction(signal, &action, nullptr);
  }
}

// The ending signals held back while the temporary file's name and its flag change
// together, so that the handler never sees the one without the other.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    ::sigemptyset(&held);
    for (const int signal : kEndingSignals) ::sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

// A name of fixed length, so that an output name as long as a folder allows still has
// its temporary file beside it.
constexpr std::string_view kTemporaryName = "/.bildquelle-XXXXXX";

// Creates the temporary file in the folder and records its name for the signal handler:
// the descriptor, or -1 with errno set.
int CreateTemporary(const std::string& folder) {
  const EndingSignalsHeld held;
  const std::string pattern = folder + std::string(kTemporaryName);
  std::copy(pattern.begin(), pattern.end(), g_temporary.begin());
  g_temporary[pattern.size()] = '\0';
  const int fd = ::mkostemp(g_temporary.data(), O_CLOEXEC);
  const int error = errno;
  if (fd >= 0) g_temporaryInUse = 1;
  errno = error;
  return fd;
}

// The temporary file beside the target, written in full and on the disk before it takes
// the target's name; removed on every failure and on an ending signal.
std::string WriteAndRename(const std::string& output, const Target& target, const ByteProducer& produce) {
  const mode_t mode = target.exists ? (target.info.st_mode & 07777) : NewFileMode();
  const std::string folder = Directory(target.path);
  if (folder.size() + kTemporaryName.size() >= g_temporary.size()) return Failure(kCannotCreate, output, ENAMETOOLONG);
  RemoveTemporaryOnEndingSignals();

  FileHandle file(CreateTemporary(folder));
  if (file.get() < 0) return Failure(kCannotCreate, output, errno);
  const std::string temporary(g_temporary.data());

  int error = WriteProducedTowardsDisk(file.get(), produce);
  if (error == 0 && ::fchmod(file.get(), mode) != 0) error = errno;
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  const int closeError = file.Close();
  if (error == 0) error = closeError;
  {
    const EndingSignalsHeld held;
    if (error == 0 && ::rename(temporary.c_str(), target.path.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    g_temporaryInUse = 0;
  }
  if (error != 0) return Failure(kCannotWrite, output, error);
  // The new name itself reaches the disk with the directory; a failure here loses nothing.
  const FileHandle directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return {};
}

// Whether an input is the target: the same device and inode, under any name. Standard
// input counts when it is a file, since only a file would be replaced.
bool IsInput(const std::string& input, const struct stat& target) {
  struct stat source {};
  if (input == "-") return ::fstat(STDIN_FILENO, &source) == 0 && S_ISREG(source.st_mode) && SameFile(source, target);
  return ::stat(input.c_str(), &source) == 0 && SameFile(source, target);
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
  if (output.empty()) return "Ausgabe ohne Namen: \"\" ist kein Dateiname";
  const Target target = Resolve(output);
  if (!target.exists) return {};  // nothing there yet to protect
  if (S_ISDIR(target.info.st_mode)) return "Ausgabe ist ein Verzeichnis: " + output;
  for (const std::string& input : inputs) {
    if (IsInput(input, target.info)) return "Ausgabe ist zugleich Eingabe und wird nicht überschrieben: " + output;
  }
  // Devices and pipes are written into, never replaced.
  if (!S_ISREG(target.info.st_mode)) return {};
  if (rule == Overwrite::ExceptSources && (HasSourceSuffix(output) || HasSourceSuffix(target.path))) {
    return "Ausgabe ist eine Quelltextdatei und wird nicht überschrieben: " + output;
  }
  // The rename would replace a file its owner may not write; cp and a shell refuse that.
  if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return "Ausgabe ist schreibgeschützt: " + output;
  }
  if (rule == Overwrite::Never) return "Ausgabe gibt es schon und wird nicht überschrieben: " + output;
  return {};
}

bool IsStream(const std::string& output) {
  if (output == "-") return true;
  const Target target = Resolve(output);
  return target.exists && (target.descriptor || S_ISCHR(target.info.st_mode) || S_ISFIFO(target.info.st_mode));
}

std::string WriteOutput(const std::string& output, const ByteProducer& produce) {
  if (output == "-") return WriteStandardOutput(produce);
  const Target target = Resolve(output);
  if (target.exists && !S_ISDIR(target.info.st_mode) && (target.descriptor || !S_ISREG(target.info.st_mode))) {
    return WriteDirectly(output, produce, S_ISREG(target.info.st_mode));
  }
  return WriteAndRename(output, target, produce);
}

std::string WriteOutput(const std::string& output, std::string_view bytes) {
  return WriteOutput(output, [bytes](const std::function<void(std::string_view)>& put) { put(bytes); });
}

}  // namespace bq::cli
