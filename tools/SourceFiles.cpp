/*
 * Writes a picture's C source into a new file, streaming the writer's pieces to a C stream opened
 * in binary mode.
 */
#include "SourceFiles.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace bq {

namespace {

// The text streamed into a new file; false when it cannot be created or fully written.
bool WriteText(const std::string& path, const std::function<void(const TextOut&)>& write) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (file == nullptr) return false;
  bool written = true;
  write([&](std::string_view piece) {
    // After the first short write, no further piece is written.
    written = written && std::fwrite(piece.data(), 1, piece.size(), file.get()) == piece.size();
  });
  // Closed by hand so a failing final flush counts as failure; the deleter closes the file only if
  // write throws.
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed;
}

}  // namespace

bool WritePlainFile(const std::string& path, const PlainPicture& picture, const SourceLayout& layout) {
  return WriteText(path, [&](const TextOut& out) { WritePlainSource(picture, layout, out); });
}

bool WriteCodedFile(const std::string& path, const CodedPicture& picture, const SourceLayout& layout) {
  return WriteText(path, [&](const TextOut& out) { WriteCodedSource(picture, layout, out); });
}

}  // namespace bq
