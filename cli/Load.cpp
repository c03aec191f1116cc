#include <unistd.h>

#include "Commands.h"
#include "ForeignLoad.h"
#include "Output.h"

namespace bq::cli {

namespace {
PictureState g_state;
}  // namespace

PictureState& State() { return g_state; }

bool Load(const std::string& path, ReadOutcome& outcome, DamageReport* damage) {
  // Standard input already read for a foreign picture is read from its bytes.
  const std::string* taken = path == "-" ? StandardInputBytes() : nullptr;
  if (taken != nullptr && !StandardInputRefusal().empty()) {
    Fail(StandardInputRefusal());
    return false;
  }
  // A regular file already read whole for the foreign reading is not read a second time.
  if (taken == nullptr) taken = TakeFileBytes(path);
  if (taken != nullptr) {
    const auto* bytes = reinterpret_cast<const std::byte*>(taken->data());
    outcome = ReadSourceBytes(g_state, std::span(bytes, taken->size()), damage);
  } else {
    outcome = path == "-" ? ReadSourceFd(g_state, STDIN_FILENO, kStandardInputName, damage)
                          : ReadSource(g_state, path, damage);
  }
  if (outcome.Status == ReadStatus::FileError) {
    Fail(outcome.Text);
    return false;
  }
  return true;
}

}  // namespace bq::cli
