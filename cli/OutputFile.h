#pragma once
// Where a command's output goes: the guard that keeps it off the inputs and off source
// files, and the write that never leaves a half-written file under the output name.
// Paths are used byte for byte as given; "-" stands for standard output (as an output)
// or standard input (as an input).
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace bq::cli {

// The suffixes of the files that pictures are read from: C and C++ sources and headers
// (Arduino sketches among them), and the X bitmaps and pixmaps that other tools write (C
// text as well). A render over one
// of them would lose the picture it holds. In lower case; a name's suffix matches in any
// case. The help and the manual page name every one.
inline constexpr std::array<std::string_view, 12> kPictureSourceSuffixes = {
    ".c", ".h", ".cpp", ".hpp", ".cc", ".hh", ".cxx", ".hxx", ".inc", ".ino", ".xbm", ".xpm"};

enum class Overwrite {
  ExceptSources,  // an existing file may be replaced unless it is a picture source (see above)
  Never,          // no existing file is replaced
  Always,         // any existing file may be replaced
};

// The German reason why `output` must not be written, or "" when it may. What is judged
// is the file the write would replace: the end of a chain of links, its folder as the
// kernel walks it (".." included). Always refused: an empty name, an output that is one
// of the inputs (the same device and inode, under any name; "-" among the inputs is
// standard input, compared when it is a file), a directory, and a file the user may not
// write (as cp and a shell redirect refuse it, whatever the rule). A picture source (a
// suffix of kPictureSourceSuffixes) is refused under ExceptSources by the name given and
// by the name of the linked file.
std::string OutputRefusal(std::span<const std::string> inputs, const std::string& output, Overwrite rule);

// Whether the output is a stream rather than a file to replace: "-", a character device, a
// pipe, or a descriptor's name such as "/dev/stdout" (also through links). Its bytes go
// straight in, and its name tells no format.
bool IsStream(const std::string& output);

// Writes the bytes under `output` ("-" = standard output). A file is written beside its
// name under a temporary one and renamed only after every byte reached the disk, so that
// no half-written file ever carries the output name; SIGTERM, SIGINT and SIGHUP remove the
// temporary file before the program ends by them. Through a link the linked file is
// replaced and the link stays. A stream (see IsStream) is written directly. "" on success,
// else the German error naming the path.
std::string WriteOutput(const std::string& output, std::string_view bytes);

// The same for bytes made as they are written: `produce` hands them, in order, to the
// function it is given, so that a large output is never whole in memory. After a failed
// write the rest is taken and dropped; the failure is reported once.
using ByteProducer = std::function<void(const std::function<void(std::string_view)>& put)>;
std::string WriteOutput(const std::string& output, const ByteProducer& produce);

// The German reason of an errno value for a failed write: the core's reasons, said as a
// writer meets them where they differ (a missing folder, a closed pipe).
std::string ErrorReason(int error);

}  // namespace bq::cli
