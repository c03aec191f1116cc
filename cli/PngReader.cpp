/*
 * Runs bq::ReadPng over the command line's InputBytes: InputSource passes each read straight
 * through, and counts an input error or a read past the limit as a failure.
 */
#include "PngReader.h"

#include "SourceReader.h"

namespace bq::cli {

namespace {

class InputSource : public PngSource {
 public:
  explicit InputSource(InputBytes& input) : input_(input) {}
  bool Read(unsigned char* out, std::size_t size) override { return input_.Read(out, size); }
  bool Failed() const override { return input_.Error() != 0 || input_.PastLimit(); }

 private:
  InputBytes& input_;
};

}  // namespace

PngResult ReadPng(InputBytes& input, std::uint64_t length, RowSink& sink) {
  InputSource source(input);
  PngResult result = bq::ReadPng(source, length, sink);
  // Damage caused by a failed read is named by that read's own error instead.
  if (result.Status == PngStatus::Damaged && input.Error() != 0) result.Reason = ErrorReason(input.Error());
  return result;
}

}  // namespace bq::cli
