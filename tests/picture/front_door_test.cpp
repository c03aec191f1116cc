// The front door: a file is read once, goes to the native or the foreign reader by one
// rule, and the native reader reads the very bytes the door took.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "FrontDoor.h"
#include "TempFile.h"

namespace bq {
namespace {

using test::TempFile;

constexpr std::string_view kNative = "const unsigned short bild[] = { 0,\n0,\n2,\n1,\n0x001F, 0x07E0\n};\n";
// The same words as another tool writes bytes: xxd's dump with its length companion.
constexpr std::string_view kXxd =
    "unsigned char bild_raw[] = {\n  0x1f, 0x00, 0xe0, 0x07\n};\nunsigned int bild_raw_len = 4;\n";

std::string AsText(std::span<const std::byte> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class Door : public ::testing::Test {
 protected:
  FrontDoor door;
  std::unique_ptr<PictureState> state = std::make_unique<PictureState>();
};

TEST_F(Door, NativeFileIsReadOnceAndItsBytesGoToTheNativeReader) {
  const TempFile file(kNative);
  ASSERT_EQ(door.OpenFile(file.path(), {}), Entry::Native);
  EXPECT_EQ(AsText(door.Text()), kNative);
  // Gone from the disk, the file is still read: from the bytes the door took.
  std::filesystem::remove(file.path());
  const ReadOutcome r = door.ReadNative(*state);
  EXPECT_EQ(r.Status, ReadStatus::Complete);
  EXPECT_EQ(r.Text, "gelesene Zeilen: 6 Palette: 2 Einträge");
  EXPECT_EQ(state->PicWidth, 2);
}

TEST_F(Door, ForeignFileGoesToTheForeignReader) {
  const TempFile file(kXxd);
  ASSERT_EQ(door.OpenFile(file.path(), {}), Entry::Foreign);
  EXPECT_TRUE(door.Reader().Result().foreign);
  EXPECT_EQ(door.Reader().Result().pictures.at(0).description.arrayName, "bild_raw");
}

TEST_F(Door, NativeAskedForReadsEveryFileAsNative) {
  const TempFile file(kXxd);
  foreign::ReadOptions native;
  native.native = true;
  EXPECT_EQ(door.OpenFile(file.path(), native), Entry::Native);
  EXPECT_EQ(AsText(door.Text()), kXxd);
}

TEST_F(Door, WhatCannotBeReadWholeIsLeftToTheNativeReaderWhichSaysWhy) {
  struct Case {
    std::string path;
    std::string_view reason;
  };
  const std::string missing = ::testing::TempDir() + "bq_front_door_no_such_file.c";
  const std::string pipe = test::UniqueTempPath(".fifo").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A named pipe without a writer: the door must not wait for one.
  for (const Case& c : {Case{missing, "(Datei nicht gefunden)"}, Case{::testing::TempDir(), "(ist ein Verzeichnis)"},
                        Case{pipe, "(keine gewöhnliche Datei)"}}) {
    EXPECT_EQ(door.OpenFile(c.path, {}), Entry::Unread) << c.path;
    const ReadOutcome r = door.ReadNative(*state);
    EXPECT_EQ(r.Status, ReadStatus::FileError) << c.path;
    EXPECT_NE(r.Text.find(c.reason), std::string::npos) << r.Text;
  }
  std::filesystem::remove(pipe);
}

TEST_F(Door, StreamIsReadToItsEndOnce) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], kNative.data(), kNative.size()), static_cast<ssize_t>(kNative.size()));
  ::close(ends[1]);
  EXPECT_EQ(door.OpenStream(ends[0], kStandardInputName, {}), Entry::Native);
  ::close(ends[0]);
  const ReadOutcome r = door.ReadNative(*state);
  EXPECT_EQ(r.Status, ReadStatus::Complete);
  EXPECT_EQ(state->PicWidth, 2);
}

TEST_F(Door, StreamThatGivesOnlyAnErrorIsReadByTheNativeReaderWhichNamesIt) {
  const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // read() on it fails
  ASSERT_GE(fd, 0);
  EXPECT_EQ(door.OpenStream(fd, kStandardInputName, {}), Entry::Unread);
  const ReadOutcome r = door.ReadNative(*state);
  ::close(fd);
  EXPECT_EQ(r.Text, "Datei kann nicht gelesen werden: Standardeingabe (ist ein Verzeichnis)");
}

TEST_F(Door, KeepsNoBytesOfAnEarlierFile) {
  const TempFile longer(std::string(kNative) + "// " + std::string(70000, 'x') + "\n");
  const TempFile shorter(kNative);
  ASSERT_EQ(door.OpenFile(longer.path(), {}), Entry::Native);
  ASSERT_EQ(door.OpenFile(shorter.path(), {}), Entry::Native);
  EXPECT_EQ(AsText(door.Text()), kNative);
}

}  // namespace
}  // namespace bq
