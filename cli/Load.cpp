#include <unistd.h>

#include "Commands.h"
#include "Output.h"

namespace bq::cli {

namespace {
PictureState g_state;
}  // namespace

PictureState& State() { return g_state; }

bool Load(const std::string& path, ReadOutcome& outcome, DamageReport* damage) {
  outcome = path == "-" ? ReadSourceFd(g_state, STDIN_FILENO, kStandardInputName, damage)
                        : ReadSource(g_state, path, damage);
  if (outcome.Status == ReadStatus::FileError) {
    Fail(outcome.Text);
    return false;
  }
  return true;
}

}  // namespace bq::cli
