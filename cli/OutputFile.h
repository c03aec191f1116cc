#pragma once
// Where a command's output goes: the guard that keeps it off the inputs and off source
// files, and the write that never leaves a half-written file under the output name.
// Paths are used byte for byte as given; "-" stands for standard output (as an output)
// or standard input (as an input).
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace bq::cli {

enum class Overwrite {
  ExceptSources,  // an existing file may be replaced unless it is C source or a header
  Never,          // no existing file is replaced
  Always,         // any existing file may be replaced
};

// The German reason why `output` must not be written, or "" when it may. Always refused:
// an output that is one of the inputs (also under another path or through a link: the
// same device and inode) and an output that is a directory. "-" among the inputs is
// standard input and never equal to a file.
std::string OutputRefusal(std::span<const std::string> inputs, const std::string& output, Overwrite rule);

// Writes the bytes under `output` ("-" = standard output). A file is written beside its
// name under a temporary one and renamed only after every byte reached the disk, so that
// no half-written file ever carries the output name; a device or a pipe under the name is
// written directly. "" on success, else the German error naming the path.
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
