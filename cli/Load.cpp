#include <unistd.h>

#include <cstdio>
#include <utility>

#include "Commands.h"
#include "Output.h"

namespace bq::cli {

namespace {
PictureState g_state;
FrontDoor g_door;
}  // namespace

PictureState& State() { return g_state; }
FrontDoor& Door() { return g_door; }

const foreign::ForeignResult* OpenPicture(const std::string& path, const foreign::ReadOptions& options) {
  const Entry entry = path == "-" ? g_door.OpenStream(STDIN_FILENO, kStandardInputName, options)
                                  : g_door.OpenFile(path, options);
  if (entry == Entry::Foreign) return &g_door.Reader().Result();
  // The native reader reads the file's one picture whatever --array names: said, not hidden.
  if (entry == Entry::Native && !options.array.empty()) {
    const std::string name = path == "-" ? std::string(kStandardInputName) : path;
    std::fprintf(stderr, "--array gilt nur für Felder anderer Werkzeuge: %s ist im eigenen Format und wird ohne "
                 "--array gelesen\n", name.c_str());
  }
  return nullptr;
}

bool Load(ReadOutcome& outcome, DamageReport* damage, std::string* failure) {
  ReadOutcome read = g_door.ReadNative(g_state, damage);
  if (read.Status == ReadStatus::FileError) {
    Fail(read.Text);
    if (failure != nullptr) *failure = read.Text;
    // A stream too long is refused before any reading: no outcome to report.
    if (g_door.Last() != Entry::TooLong) outcome = std::move(read);
    return false;
  }
  outcome = std::move(read);
  return true;
}

}  // namespace bq::cli
