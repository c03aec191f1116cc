#pragma once
// Files and folders of a test's own in the temporary folder, gone after the test, and
// reading a file back whole.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace bq::test {

// A name in the temporary folder that no other test and no other process uses: the
// running test's name, the process id and a counter.
inline std::filesystem::path UniqueTempPath(std::string_view suffix) {
  static std::atomic<int> counter{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "bq_";
  if (info != nullptr) name += std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  // The process id too: the same test may run at the same time in another process (ctest
  // -j, a second build tree), and the two must not write into each other's files.
  std::ostringstream unique;
  unique << name << '_' << ::getpid() << '_' << counter++ << suffix;
  return std::filesystem::temp_directory_path() / unique.str();
}

// Test input written into a file of its own.
class TempFile {
 public:
  explicit TempFile(std::string_view content, std::string_view suffix = ".c") : path_(UniqueTempPath(suffix)) {
    std::ofstream out(path_, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// An empty folder of its own, removed with all it holds.
class TempFolder {
 public:
  TempFolder() : path_(UniqueTempPath("")) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside the folder.
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The whole content of a file, empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace bq::test
