// Writes the example pictures as C source files.
//
//   bq_make_examples DIR           the small examples (plain, coded with runs, 1-bit)
//   bq_make_examples --large DIR   the largest files, for benchmarks
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "ExamplePictures.h"
#include "SourceWriter.h"

namespace {

// Prints each written path on standard output and each failure on standard error; returns ok
// unchanged.
bool Report(bool ok, const std::string& path) {
  if (ok) {
    std::printf("%s\n", path.c_str());
  } else {
    std::fprintf(stderr, "Datei kann nicht geschrieben werden: %s\n", path.c_str());
  }
  return ok;
}

bool WriteSmall(const std::string& dir) {
  bool ok = Report(bq::WritePlainFile(dir + "/plain_gradient.c", bq::GradientPicture(64, 48), bq::ExampleLayout()),
                   dir + "/plain_gradient.c");
  // Report comes before && ok, so every file is tried even after one has failed.
  ok = Report(bq::WriteCodedFile(dir + "/coded_runs.c", bq::RunsPicture(96, 64), bq::ExampleLayout()),
              dir + "/coded_runs.c") && ok;
  ok = Report(bq::WriteCodedFile(dir + "/coded_1bit.c", bq::OneBitPicture(32, 24), bq::ExampleLayout()),
              dir + "/coded_1bit.c") && ok;
  return ok;
}

bool WriteLarge(const std::string& dir) {
  bool ok = Report(bq::WritePlainFile(dir + "/large_plain.c", bq::LargestPlainPicture(), bq::ExampleLayout()),
                   dir + "/large_plain.c");
  ok = Report(bq::WriteCodedFile(dir + "/large_coded.c", bq::LargestCodedPicture(), bq::ExampleLayout()),
              dir + "/large_coded.c") && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // --large counts only with exactly one folder after it.
  const bool large = argc == 3 && std::strcmp(argv[1], "--large") == 0;
  // Anything else but one folder that does not start with '-' gets the usage line and exit code 2.
  if (!(argc == 2 && argv[1][0] != '-') && !large) {
    std::fprintf(stderr, "Aufruf: %s [--large] VERZEICHNIS\n", argv[0]);
    return 2;
  }
  try {
    // Exit code 0 when every file was written, 1 when any was not.
    return (large ? WriteLarge(argv[2]) : WriteSmall(argv[1])) ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
