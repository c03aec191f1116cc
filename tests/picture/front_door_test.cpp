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

// Lines of 16-bit colour words as other tools write them: `line` repeated `times` times
// after the first line, which opens the array.
std::string ToolWords(std::string_view first, std::string_view line, int times) {
  std::string text = std::string(first) + "\n";
  for (int i = 0; i < times; ++i) text += std::string(line) + "\n";
  return text + "};\n";
}

// The one rule for arrays of 16-bit words, in both directions: what a person wrote in the
// native format stays native, damaged or not; words whose first values cannot be a native
// header, however the file's lines are read, are another tool's RGB565 colours.
TEST_F(Door, SixteenBitWordsAreNativeUnlessTheirHeaderCannotBeNative) {
  struct Case {
    const char* what;
    std::string text;
    Entry entry;
    int nativeWidth = -1;  // of a native case: the width the native reader reads, -1 unchecked
  };
  const std::string white = "0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF800, 0xF800, 0xF800, 0xF800,";
  const std::string greys = "0x8410, 0x8410, 0x4208, 0x4208, 0x8410, 0x8410, 0x4208, 0x4208,";
  const Case cases[] = {
      {"native, plain", std::string(kNative), Entry::Native, 2},
      {"native, with a palette and its end line",
       "const unsigned short bild[] = { 0x0402,\n0x0000,\n3,\n2,\n// Palette\n3,\n0x001F,\n0x07E0,\n0xF800,\n"
       "// Palettenende\n0x1021, 0x0003,\n};\n",
       Entry::Native, 3},
      {"native, the header on one line: width 0 as the reader reads it",
       "const unsigned short bild[] = {0x0000, 0x0000, 4, 2,\n0xF800, 0x07E0, 0x001F, 0xFFFF,\n"
       "0, 0x001F, 0xF800, 0x07E0,\n};\n",
       Entry::Native, 0},
      {"native, an empty key line: the words shift, the lines fit",
       "const unsigned short bild[] = { 0,\n\n2,\n1,\n0xF800, 0x07E0\n};\n", Entry::Native, 2},
      {"native, a format word it lacks but its end-of-palette line",
       "const unsigned short bild[] = { 0xFFFF,\n0,\n2,\n1,\n// Palette\n1,\n0x001F,\n// Palettenende\n0\n};\n",
       Entry::Native, 2},
      {"native, data cut short", "const unsigned short bild[] = { 0,\n0,\n8,\n8,\n1, 2, 3, 4, 5, 6, 7, 8\n};\n",
       Entry::Native, 8},
      {"native, a size far beyond its data, on lines of its own",
       "const unsigned short pic[] = { 0,\n0,\n4096,\n4096,\n};\n", Entry::Native, 4096},
      {"native, no pixels stated", ToolWords("const uint16_t bild[] = {", "0x0000, 0x0000, 0x0000, 0x0000,", 8),
       Entry::Native, 0},
      {"words written as int", "const int pic[] = { 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF800, 0xF800 };\n",
       Entry::Native},
      {"no type written", "pic[] = { 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF800, 0xF800 };\n", Entry::Native},
      {"a format word of 255-bit codes",
       "const uint16_t logo[16] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xF800, 0xF800, 0xF800, 0xF800,\n" + white + "\n};\n",
       Entry::Foreign},
      {"a format word of codes of no bits", "const unsigned short logo[] = {0x0010, 0x0010, 0x0010, 0x0010,\n" + white + "\n};\n",
       Entry::Foreign},
      {"65535 x 65535 for 128 words, the brace ending its line",
       ToolWords("static const uint16_t logo[128] PROGMEM = {", white + " " + white, 8), Entry::Foreign},
      {"a size of colours far beyond the words, under words of no format",
       ToolWords("const short logo[68] = {0x0000, 0x0000, 0x4208, 0x4208,", greys, 8),
       Entry::Foreign},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFile file(c.text);
    ASSERT_EQ(door.OpenFile(file.path(), {}), c.entry);
    if (c.entry == Entry::Foreign) {
      const foreign::ForeignResult& r = door.Reader().Result();
      ASSERT_EQ(r.pictures.size(), 1u);
      EXPECT_EQ(r.pictures[0].description.layout, foreign::Layout::Raw);
      EXPECT_EQ(r.description.pixels, "rgb565le");
      EXPECT_EQ(r.error, "");
    } else if (c.nativeWidth >= 0) {
      door.ReadNative(*state);
      EXPECT_EQ(state->PicWidth, c.nativeWidth);
    }
  }
}

}  // namespace
}  // namespace bq
