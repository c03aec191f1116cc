#include "Commands.h"
#include "Output.h"

namespace bq::cli {

namespace {
PictureState g_state;
}  // namespace

PictureState& State() { return g_state; }

bool Load(const std::string& path, ReadOutcome& outcome) {
  outcome = ReadSource(g_state, path);
  if (outcome.FileError) {
    Fail(outcome.Text);
    return false;
  }
  return true;
}

}  // namespace bq::cli
