// The C-text reader: numbers of every C form, strings with their escapes, declarations,
// struct initialisers, #if blocks and comments, limits, and malformed text.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "FileHandle.h"
#include "TempFile.h"
#include "foreign/CText.h"

namespace bq::foreign {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Views the string's characters as bytes without a copy; the string must outlive the span.
std::span<const std::byte> AsBytes(const std::string& text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

// Fixture whose Read reuses one reader and one CFacts, so a test can read several texts in turn
// while ok and error hold the outcome of the last read.
class CText : public ::testing::Test {
 protected:
  // Returns the same facts member each time, so a reference kept from an earlier call sees the
  // later reads.
  const CFacts& Read(const std::string& text) {
    ok = ReadCTextBytes(reader, AsBytes(text), facts, error);
    return facts;
  }
  CTextReader reader;
  CFacts facts;
  std::string error;
  bool ok = false;
};

// ---- Numbers ----------------------------------------------------------------------------

struct NumberCase {
  const char* type;
  const char* element;
  Bytes bytes;
};

class Numbers : public CText, public ::testing::WithParamInterface<NumberCase> {};

// The define and the other array come first so that SEVEN * 2 and sizeof(other) in the cases have
// something to resolve; each case's element is the single initialiser of a.
TEST_P(Numbers, StoreTheElementAsALittleEndianDeviceHoldsIt) {
  const NumberCase& c = GetParam();
  Read(std::string("#define SEVEN 7\nconst unsigned char other[] = {1, 2, 3};\nstatic const ") + c.type +
       " a[] = { " + c.element + " };\n");
  ASSERT_TRUE(ok) << error;
  const CArray* a = facts.Array("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->bytes, c.bytes) << c.element;
  EXPECT_EQ(a->unreadElements, 0u);
  EXPECT_EQ(a->elementCount, 1u);
}

// Each row gives a type, one element and its bytes low byte first, the value cut to the type's
// width: 0x100 in uint8_t keeps 0x00, 70000 is 0x11170 and in unsigned short keeps 0x1170, stored
// 70 11, and -2 in short is 0xFFFE, stored FE FF.
INSTANTIATE_TEST_SUITE_P(
    AllForms, Numbers,
    ::testing::Values(NumberCase{"unsigned char", "0x1F", {0x1F}}, NumberCase{"unsigned char", "0XfF", {0xFF}},
                      NumberCase{"uint8_t", "31", {31}}, NumberCase{"uint8_t", "037", {31}},
                      NumberCase{"uint8_t", "0", {0}}, NumberCase{"uint8_t", "0b101", {5}},
                      NumberCase{"char", "'A'", {0x41}}, NumberCase{"char", "'\\n'", {0x0A}},
                      NumberCase{"char", "'\\xff'", {0xFF}}, NumberCase{"char", "'\\377'", {0xFF}},
                      NumberCase{"char", "'\\''", {0x27}}, NumberCase{"uint8_t", "0xffU", {0xFF}},
                      NumberCase{"uint16_t", "0xF800ul", {0x00, 0xF8}}, NumberCase{"uint8_t", "-1", {0xFF}},
                      NumberCase{"short", "-2", {0xFE, 0xFF}}, NumberCase{"int", "-1", {0xFF, 0xFF, 0xFF, 0xFF}},
                      NumberCase{"unsigned long", "0x00123456", {0x56, 0x34, 0x12, 0x00}},
                      NumberCase{"uint64_t", "0x0102030405060708ULL", {8, 7, 6, 5, 4, 3, 2, 1}},
                      NumberCase{"uint8_t", "(uint8_t)0x1ff", {0xFF}}, NumberCase{"uint8_t", "(const unsigned char) 5", {5}},
                      NumberCase{"uint8_t", "1 << 4 | 2", {0x12}}, NumberCase{"uint8_t", "(2 + 3) * 4 - 1", {19}},
                      NumberCase{"uint16_t", "~0", {0xFF, 0xFF}}, NumberCase{"uint8_t", "SEVEN * 2", {14}},
                      NumberCase{"uint8_t", "sizeof(other)", {3}}, NumberCase{"uint8_t", "0x100", {0x00}},
                      NumberCase{"unsigned short", "70000", {0x70, 0x11}}));

// RED names nothing, 2x and 1.5 are no integer forms and 3 / 0 divides by zero, so four elements
// are unread; each is kept as 0 so that 4 keeps its sixth place.
TEST_F(CText, ElementsThatAreNoNumberAreCountedAndStoredAsZero) {
  Read("const uint8_t a[] = { 1, RED, 2x, 1.5, 3 / 0, 4 };");
  const CArray* a = facts.Array("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->bytes, (Bytes{1, 0, 0, 0, 0, 4}));
  EXPECT_EQ(a->unreadElements, 4u);
}

// ---- Strings ----------------------------------------------------------------------------

struct StringCase {
  const char* literal;  // as written in the file, quotes included
  std::string bytes;
  // Whether a BadString finding must be reported for the literal.
  bool bad;
};

class Strings : public CText, public ::testing::WithParamInterface<StringCase> {};

TEST_P(Strings, DecodeEscapesJoinLiteralsAndReportWhatACompilerRefuses) {
  const StringCase& c = GetParam();
  Read(std::string("static const unsigned char s[] =\n") + c.literal + "\n;\nint after = 1;\n");
  ASSERT_TRUE(ok) << error;
  const CArray* s = facts.Array("s");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->fromString);
  EXPECT_EQ(std::string(s->bytes.begin(), s->bytes.end()), c.bytes) << c.literal;
  EXPECT_EQ(s->elementCount, c.bytes.size());
  const bool reported = !facts.findings.empty() && facts.findings[0].finding.problem == ForeignProblem::BadString &&
                        facts.findings[0].array == 0 && facts.findings[0].finding.line == 2;
  EXPECT_EQ(reported, c.bad) << c.literal;
  EXPECT_EQ(facts.findings.size(), c.bad ? 1u : 0u);
}

// An octal escape takes at most three digits, so \0000 is a zero byte and a plain '0'; a value too
// wide for a byte keeps its low byte, \x100 giving 0 and \777, 511, giving 0xFF, both reported; \x
// without digits gives 0 and \q gives q, also reported.
INSTANTIATE_TEST_SUITE_P(
    Escapes, Strings,
    ::testing::Values(StringCase{"\"abc\"", "abc", false}, StringCase{"\"\\101\\x42\\103\"", "ABC", false},
                      StringCase{"\"\\0000\"", std::string("\0" "0", 2), false},
                      StringCase{"\"\\022\\064V\"", "\x12" "4V", false},
                      StringCase{"\"\\n\\t\\\\\\\"\\'\\?\"", "\n\t\\\"'?", false},
                      StringCase{"(\"ab\"\n \"cd\")", "abcd", false},
                      StringCase{"\"a\\\nb\"", "ab", false},
                      StringCase{"\"\\x\"", std::string("\0", 1), true}, StringCase{"\"\\q\"", "q", true},
                      StringCase{"\"\\x100\"", std::string("\0", 1), true}, StringCase{"\"\\777\"", "\xFF", true},
                      StringCase{"\"open", "open", true}));

// A char* array of literals keeps each string on its own and no bytes; the NULL at the end is not
// an element and "a" "a" joins into one, so the count is three.
TEST_F(CText, ArraysOfStringsKeepEachString) {
  Read("/* XPM */\nstatic const char *pic[] = {\n\"2 1 1 1 \",\n\"a c #FF0000\",\n\"a\" \"a\",\nNULL\n};\n");
  const CArray* pic = facts.Array("pic");
  ASSERT_NE(pic, nullptr);
  EXPECT_TRUE(pic->ofStrings);
  EXPECT_TRUE(pic->bytes.empty());
  EXPECT_EQ(pic->strings, (std::vector<std::string>{"2 1 1 1 ", "a c #FF0000", "aa"}));
  EXPECT_EQ(pic->elementCount, 3u);
}

// A string given to a char pointer is read as a char array of the joined literals, while the
// unsigned int before it becomes a scalar with its value and type.
TEST_F(CText, AStringOnAPointerIsAnArrayOfItsBytes) {
  Read("static unsigned int width = 2;\nstatic char *header_data =\n\t\"`Q9!\"\n\t\"````\";\n");
  const CArray* data = facts.Array("header_data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data->bytes.begin(), data->bytes.end()), "`Q9!````");
  EXPECT_EQ(data->type, "char");
  ASSERT_NE(facts.Scalar("width"), nullptr);
  EXPECT_EQ(facts.Scalar("width")->value.number, 2);
  EXPECT_EQ(facts.Scalar("width")->type, "unsigned int");
}

// Arduino's binary.h names each byte in binary: B followed by 1 to 8 binary digits.
TEST_F(CText, ArduinoBinaryNamesReadAsTheirValuesUnlessTheFileDefinesThem) {
  struct Case {
    const char* text;
    Bytes bytes;
    std::uint64_t unread;
  };
  // Row two shows names of binary.h inside a define, an or and a cast: B1 | B10 and (byte)B11 are
  // both 3; row three shows a define of the same name winning over binary.h; in row four nine
  // digits, a digit 2, a bare B, lower-case b and a hex tail are no such names, five unread zeros.
  const Case cases[] = {
      {"const byte a[] = { B0, B1, B00011000, B11111111, B101, B01000010 };", {0, 1, 0x18, 0xFF, 5, 0x42}, 0},
      {"#define ROW B00111100\nconst byte a[] PROGMEM = { ROW, B1 | B10, (byte)B11 };", {0x3C, 3, 3}, 0},
      {"#define B101 7\nconst byte a[] = { B101, B100 };", {7, 4}, 0},
      {"const byte a[] = { B111111111, B2, B, b101, B0x1 };", {0, 0, 0, 0, 0}, 5},
  };
  for (const Case& c : cases) {
    Read(c.text);
    ASSERT_TRUE(ok) << error;
    const CArray* a = facts.Array("a");
    ASSERT_NE(a, nullptr) << c.text;
    EXPECT_EQ(a->bytes, c.bytes) << c.text;
    EXPECT_EQ(a->unreadElements, c.unread) << c.text;
  }
  Read("#if B1\nconst byte a[] = { 1 };\n#endif\n");  // a condition knows no names of binary.h
  // B1 counts as an unknown name here, 0, so the array inside the block is never declared.
  EXPECT_TRUE(facts.arrays.empty());
}

// ---- Declarations -----------------------------------------------------------------------

TEST_F(CText, DeclarationsGiveNameTypeWidthAndCount) {
  // Attribute macros before the type are passed over, so x_map's type is uint8_t; cmap[3][2]
  // counts 3 × 2 = 6 elements across both dimensions.
  Read("const LV_ATTRIBUTE_MEM_ALIGN LV_ATTRIBUTE_IMG_X uint8_t x_map[] = { 1, 2 };\n"
       "const unsigned short info[0x4] PROGMEM={ 0x0000,0x1080,0xF800,0x001F };\n"
       "static unsigned char cmap[3][2] = {\n\t{1,2},\n\t{3,4},\n\t{5,6}};\n"
       "const uint32_t image_data_t[2] = { 0xf80007e0, 0x001fffff };\n"
       "static unsigned short x10_bits[] = {\n   0x01ff, 0x0100};\n");
  struct Expected {
    const char* name;
    const char* type;
    std::uint32_t elementBytes;
    std::uint64_t count;
    std::int64_t declared;
    std::int32_t line;
  };
  const Expected table[] = {
      {"x_map", "uint8_t", 1, 2, -1, 1},          {"info", "unsigned short", 2, 4, 4, 2},
      {"cmap", "unsigned char", 1, 6, 6, 3},       {"image_data_t", "uint32_t", 4, 2, 2, 7},
      {"x10_bits", "unsigned short", 2, 2, -1, 8},
  };
  ASSERT_EQ(facts.arrays.size(), std::size(table));
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const CArray& a = facts.arrays[i];
    EXPECT_EQ(a.name, table[i].name);
    EXPECT_EQ(a.type, table[i].type) << a.name;
    EXPECT_EQ(a.elementBytes, table[i].elementBytes) << a.name;
    EXPECT_EQ(a.elementCount, table[i].count) << a.name;
    EXPECT_EQ(a.declaredCount, table[i].declared) << a.name;
    EXPECT_EQ(a.line, table[i].line) << a.name;
    // The stored bytes always equal count times element width, info giving 4 × 2 = 8.
    EXPECT_EQ(a.bytes.size(), table[i].count * table[i].elementBytes) << a.name;
  }
  EXPECT_EQ(facts.arrays[2].dimensions, (std::vector<std::int64_t>{3, 2}));
  // Each uint32_t element is stored low byte first, 0xf80007e0 becoming e0 07 00 f8.
  EXPECT_EQ(facts.arrays[3].bytes, (Bytes{0xe0, 0x07, 0x00, 0xf8, 0xff, 0xff, 0x1f, 0x00}));
}

TEST_F(CText, DimensionsBeyondAnyCountMakeNoCount) {
  // Each [] within the reader's bound, their product far beyond it and beyond 64 bits.
  Read("const uint8_t a[1099511627776][16777216] = { 1 };\nconst uint8_t b[65536][65536][65536][65536] = { 1 };\n");
  ASSERT_EQ(facts.arrays.size(), 2u);
  for (const CArray& a : facts.arrays) {
    // Both products overflow: 2^40 × 2^24 and four times 2^16 are each 2^64, past any 64-bit
    // count, so declaredCount is -1 while every dimension is still kept.
    EXPECT_EQ(a.declaredCount, -1) << a.name;
    EXPECT_EQ(a.dimensions.size(), a.name == "a" ? 2u : 4u) << a.name;
  }
}

TEST_F(CText, EachDimensionIsKeptAsWritten) {
  // Dimension texts are rebuilt from tokens joined by single spaces, so (W+1)/2 reads back spaced;
  // 'A' is written back as its value in quotes, '65'; an empty [] keeps an empty text, and e,
  // without brackets, yields no array.
  Read("#define W 4\nconst uint8_t a[W * 2][3] = { 1 };\nconst uint8_t b[] = { 1 };\nconst char c['A'] = \"x\";\n"
       "const uint8_t d[(W+1)/2][] = { 1 };\nconst uint8_t e = 5;\n"
       "static const struct { guint w; guint8 pixel_data[W*3 + 1]; } img = { 5, \"ab\" };\n");
  struct Expected {
    const char* name;
    std::vector<std::string> texts;
  };
  const Expected table[] = {{"a", {"W * 2", "3"}},
                            {"b", {""}},
                            {"c", {"'65'"}},
                            {"d", {"( W + 1 ) / 2", ""}},
                            {"img.pixel_data", {"W * 3 + 1"}}};
  ASSERT_EQ(facts.arrays.size(), std::size(table));
  for (std::size_t i = 0; i < std::size(table); ++i) {
    EXPECT_EQ(facts.arrays[i].name, table[i].name);
    EXPECT_EQ(facts.arrays[i].dimensionTexts, table[i].texts) << table[i].name;
  }
  // Only the first array's values are checked: W * 2 with W 4 gives 8, next to 3.
  EXPECT_EQ(facts.arrays[0].dimensions, (std::vector<std::int64_t>{8, 3}));
}

TEST_F(CText, DefinesAndScalarsWithTheirValues) {
  // Define values come through parentheses, hex, trailing comments, other defines and a line
  // splice; the function-like FN is not kept, an empty define is kept as unknown, and the local
  // inside f is no scalar.
  Read("#define GIMP_IMAGE_WIDTH (5)\n#define GIMP_IMAGE_BYTES_PER_PIXEL (3) /* 2:RGB16, 3:RGB */\n"
       "#define N_HEIGHT 0x14 // rows\n#define AREA (GIMP_IMAGE_WIDTH * N_HEIGHT)\n#define FN(x) ((x) + 1)\n"
       "#define LV_ATTRIBUTE_MEM_ALIGN\n#define LONG_ONE 1 + \\\n  2\n"
       "const uint16_t alertWidth = 32;\nstatic unsigned int height = (3);\nint f(void) { int inside = 4; return inside; }\n");
  struct Expected {
    const char* name;
    bool known;
    std::int64_t number;
  };
  // AREA resolves through two defines, 5 × 0x14 = 100, and LONG_ONE joins its spliced lines into 1
  // + 2 = 3.
  const Expected defines[] = {{"GIMP_IMAGE_WIDTH", true, 5}, {"GIMP_IMAGE_BYTES_PER_PIXEL", true, 3}, {"N_HEIGHT", true, 20},
                              {"AREA", true, 100}, {"LV_ATTRIBUTE_MEM_ALIGN", false, 0}, {"LONG_ONE", true, 3}};
  ASSERT_EQ(facts.defines.size(), std::size(defines));
  for (const Expected& e : defines) {
    const CDefine* d = facts.Define(e.name);
    ASSERT_NE(d, nullptr) << e.name;
    EXPECT_EQ(d->value.known, e.known) << e.name;
    EXPECT_EQ(d->value.number, e.number) << e.name;
  }
  EXPECT_EQ(facts.Define("FN"), nullptr);
  ASSERT_EQ(facts.scalars.size(), 2u);
  EXPECT_EQ(facts.scalars[0].name, "alertWidth");
  EXPECT_EQ(facts.scalars[0].type, "uint16_t");
  EXPECT_EQ(facts.scalars[0].value.number, 32);
  EXPECT_EQ(facts.scalars[1].value.number, 3);
}

// ---- Struct initialisers ----------------------------------------------------------------

struct FieldList {
  const char* path;
  const char* text;
  bool known;
  std::int64_t number;
};

// Compares the fields in order; numbers are only compared for known values, so unknown ones are
// checked by their text alone.
void ExpectFields(const CStruct& s, std::initializer_list<FieldList> fields) {
  ASSERT_EQ(s.fields.size(), fields.size()) << s.name;
  std::size_t i = 0;
  for (const FieldList& f : fields) {
    EXPECT_EQ(s.fields[i].path, f.path) << s.name;
    EXPECT_EQ(s.fields[i].value.text, f.text) << f.path;
    EXPECT_EQ(s.fields[i].value.known, f.known) << f.path;
    if (f.known) {
      EXPECT_EQ(s.fields[i].value.number, f.number) << f.path;
    }
    ++i;
  }
}

TEST_F(CText, StructInitialisersByFieldNestedAndByPosition) {
  // Designators with dots, nested braces and bare positions all flatten into paths: header.cf, #0
  // to #3, and mixed ones such as #1.x; a value is known only when every name in it resolves, so
  // sizeof(a_map) gives 3 while LV_COLOR_SIZE leaves data_size unknown.
  Read("uint8_t a_map[] = {1,2,3};\n"
       "const lv_img_dsc_t v8 = {\n  .header.cf = LV_IMG_CF_TRUE_COLOR,\n  .header.w = 5,\n  .data_size = 15 * LV_COLOR_SIZE / 8,\n"
       "  .data = a_map,\n};\n"
       "const lv_image_dsc_t v9 = {\n  .header = {\n    .cf = LV_COLOR_FORMAT_RGB565,\n    .flags = 0 | LV_IMAGE_FLAGS_COMPRESSED,\n"
       "    .w = 5,\n  },\n  .data_size = sizeof(a_map),\n  .reserved = NULL,\n};\n"
       "const tImage lcd = { a_map, 10, 3,\n    8 };\n"
       "const pair twice = { { 1, 2 }, { .x = 3 } };\n");
  ASSERT_EQ(facts.structs.size(), 4u);
  EXPECT_EQ(facts.structs[0].type, "lv_img_dsc_t");
  ExpectFields(facts.structs[0], {{"header.cf", "LV_IMG_CF_TRUE_COLOR", false, 0},
                                  {"header.w", "5", true, 5},
                                  {"data_size", "15 * LV_COLOR_SIZE / 8", false, 0},
                                  {"data", "a_map", false, 0}});
  ExpectFields(facts.structs[1], {{"header.cf", "LV_COLOR_FORMAT_RGB565", false, 0},
                                  {"header.flags", "0 | LV_IMAGE_FLAGS_COMPRESSED", false, 0},
                                  {"header.w", "5", true, 5},
                                  {"data_size", "sizeof ( a_map )", true, 3},
                                  {"reserved", "NULL", false, 0}});
  EXPECT_EQ(facts.structs[2].type, "tImage");
  ExpectFields(facts.structs[2], {{"#0", "a_map", false, 0}, {"#1", "10", true, 10}, {"#2", "3", true, 3}, {"#3", "8", true, 8}});
  ExpectFields(facts.structs[3], {{"#0.#0", "1", true, 1}, {"#0.#1", "2", true, 2}, {"#1.x", "3", true, 3}});
  ASSERT_NE(facts.Struct("v9"), nullptr);
  ASSERT_NE(facts.Struct("v9")->Field("header.w"), nullptr);
  // Field finds a value by its flattened path, here the nested .w of v9's header.
  EXPECT_EQ(facts.Struct("v9")->Field("header.w")->number, 5);
}

TEST_F(CText, AStringInAStructIsAnArrayNamedAfterTheMember) {
  // The quoted pixel data of the unnamed struct becomes an array named gimp_image.pixel_data, and
  // the field keeps that name as its text; the declared count 7 comes from 2 * 1 * 3 + 1 while
  // only the six escaped bytes are stored.
  Read("static const struct {\n  guint  \t width;\n  guint  \t height;\n  guint  \t bytes_per_pixel; /* 2:RGB16, 3:RGB */ \n"
       "  guint8 \t pixel_data[2 * 1 * 3 + 1];\n} gimp_image = {\n  2, 1, 3,\n  \"\\377\\000\\000\"\n  \"\\000\\377\\000\",\n};\n"
       "const tImage next = { data, 1, 2 };\n");
  ASSERT_EQ(facts.structs.size(), 2u);
  ExpectFields(facts.structs[0], {{"width", "2", true, 2},
                                  {"height", "1", true, 1},
                                  {"bytes_per_pixel", "3", true, 3},
                                  {"pixel_data", "gimp_image.pixel_data", false, 0}});
  const CArray* pixels = facts.Array("gimp_image.pixel_data");
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->bytes, (Bytes{0xFF, 0, 0, 0, 0xFF, 0}));
  EXPECT_EQ(pixels->declaredCount, 7);
  EXPECT_EQ(pixels->type, "guint8");
  // The member names belong to that struct only.
  ExpectFields(facts.structs[1], {{"#0", "data", false, 0}, {"#1", "1", true, 1}, {"#2", "2", true, 2}});
}

// ---- #if blocks and comments ------------------------------------------------------------

TEST_F(CText, EachIfBlockInsideAnArrayIsAStretchOfItsOwn) {
  // Each #if, #elif and #else branch within the initialiser is one block, a nested #if folding
  // into its parent; the chain opened on LV_COLOR_DEPTH reads every branch, even #elif OTHER and
  // #else, so all values 1 to 10 are stored.
  Read("#if defined(X)\n#include \"lvgl.h\"\n#endif\nconst uint8_t m[] = {\n#if LV_COLOR_DEPTH == 8\n  1, 2,\n"
       "#endif\n#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0\n  /*Pixel format: Red: 5 bit*/\n  3, 4, 5, 6,\n"
       "#if !defined(NESTED)\n 7,\n#endif\n#elif OTHER\n  8,\n#else\n  9, 10\n#endif\n};\n");
  const CArray* m = facts.Array("m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  struct Expected {
    const char* condition;
    std::uint64_t offset, size;
    std::int32_t line;
  };
  // Offsets and sizes count elements: the first block holds 1, 2 from 0, the second starts at 2
  // and holds 3 to 7, the nested 7 included, size 5; line is that of the directive.
  const Expected blocks[] = {{"LV_COLOR_DEPTH == 8", 0, 2, 5},
                             {"LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0", 2, 5, 8},
                             {"OTHER", 7, 1, 14},
                             {"else", 8, 2, 16}};
  ASSERT_EQ(m->blocks.size(), std::size(blocks));
  for (std::size_t i = 0; i < std::size(blocks); ++i) {
    EXPECT_EQ(m->blocks[i].condition, blocks[i].condition);
    EXPECT_EQ(m->blocks[i].offset, blocks[i].offset) << i;
    EXPECT_EQ(m->blocks[i].size, blocks[i].size) << i;
    EXPECT_EQ(m->blocks[i].line, blocks[i].line) << i;
  }
}

// The preprocessor as a compiler runs it with nothing defined before the file but LVGL's
// build switches; only the conditions on LVGL's colour settings, and those the reader
// cannot work out, read every branch.
TEST_F(CText, ConditionsDefinesAndUndefsAreTakenAsACompilerTakesThem) {
  struct Case {
    const char* what;
    const char* before;  // the text before the array
    const char* elements;
    Bytes bytes;
  };
  // The before text precedes the array and elements sit inside its braces; an undefined V makes
  // defined V == 0 true, an unknown name counts 0 so UNKNOWN == 0 holds, and LVGL's LV_USE_X
  // counts as on, so !LV_USE_X leaves 3 out.
  const Case cases[] = {
      {"#if 0 and its #else", "", "#if 0\n1,\n#else\n2,\n#endif\n", {2}},
      {"#ifdef and #ifndef", "#define W\n", "#ifdef W\n1,\n#endif\n#ifndef W\n2,\n#endif\n#ifndef V\n3,\n#endif\n", {1, 3}},
      {"comparisons, defined and &&", "#define W 8\n",
       "#if W > 4 && defined(W) && defined V == 0\n1,\n#elif 1\n2,\n#else\n3,\n#endif\n", {1}},
      {"an unknown name is 0", "", "#if UNKNOWN\n1,\n#elif UNKNOWN == 0 || 1 / 0\n2,\n#endif\n", {2}},
      {"?:, !=, <= and parentheses", "", "#if (1 ? 2 : 0) >= 2 && !(3 != 3) && -1 <= 0\n1,\n#endif\n", {1}},
      {"the first branch taken, no other", "", "#if 1\n1,\n#elif 1\n2,\n#else\n3,\n#endif\n", {1}},
      {"branches inside one left out", "",
       "#if 0\n#if 1\n1,\n#else\n2,\n#endif\n3,\n#elif 1\n#ifdef X\n4,\n#else\n5,\n#endif\n#endif\n", {5}},
      {"a redefinition changes the value", "#define W 16\n#define W 8\n", "W,\n", {8}},
      {"#undef ends a define", "#define W 16\n#undef W\n", "#ifdef W\n1,\n#else\n2,\n#endif\n", {2}},
      {"a define in a branch left out", "#if 0\n#define W 3\n#endif\n", "#ifdef W\n1,\n#endif\n2,\n", {2}},
      {"LVGL's colour settings read every branch", "",
       "#if LV_COLOR_DEPTH == 16\n1,\n#elif LV_COLOR_DEPTH == 32\n2,\n#else\n3,\n#endif\n", {1, 2, 3}},
      {"LVGL's build switches are on unless the file says otherwise", "",
       "#if LV_BUILD_EXAMPLES && LV_USE_LODEPNG\n1,\n#else\n2,\n#endif\n#if !LV_USE_X\n3,\n#endif\n", {1}},
      {"a condition the reader cannot work out reads every branch", "",
       "#if __has_include(\"lvgl.h\")\n1,\n#else\n2,\n#endif\n", {1, 2}},
  };
  for (const Case& c : cases) {
    Read(std::string(c.before) + "const uint8_t a[] = {\n" + c.elements + "};\n");
    ASSERT_TRUE(ok) << c.what;
    const CArray* a = facts.Array("a");
    ASSERT_NE(a, nullptr) << c.what;
    EXPECT_EQ(a->bytes, c.bytes) << c.what;
    EXPECT_EQ(a->unreadElements, 0u) << c.what;
  }
  // One define per name, the value in force; an #undef leaves nothing.
  Read("#define W 16\n#define H 4\n#define W 8\n#undef H\n#define X (W * 2)\n");
  ASSERT_EQ(facts.defines.size(), 2u);
  EXPECT_EQ(facts.defines[0].name, "W");
  EXPECT_EQ(facts.defines[0].value.number, 8);
  EXPECT_EQ(facts.defines[0].value.line, 3);
  // X is worked out with the W in force, 8 × 2.
  EXPECT_EQ(facts.Define("X")->value.number, 16);
  EXPECT_EQ(facts.Define("H"), nullptr);
  // Nothing of a branch left out is a fact: no declaration, comment or bad string.
  Read("#if 0\n// 'x', 5x3px\nconst char s[] = \"\\q\";\nconst uint8_t b[] = { 1 };\n#endif\n");
  EXPECT_TRUE(facts.arrays.empty());
  EXPECT_TRUE(facts.comments.empty());
  EXPECT_TRUE(facts.findings.empty());
}

// Deep nesting, long chains of defines and a define's own name in its value stay sound.
TEST_F(CText, DeepConditionsAndLongDefineChainsStaySound) {
  // 10000 nested #if 1, an #if 0, and 10000 more inside it: 20001 #endif close them all, so in is
  // read and out is not. D9999 is worth 10000 through a chain of 10000 defines, and / 100 gives
  // 100; SELF names itself, stays unknown and is one unread element.
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "#if 1\n";
  text += "const uint8_t in[] = { 1 };\n#if 0\n";
  for (int i = 0; i < 10000; ++i) text += "#if 1\n";
  text += "const uint8_t out[] = { 1 };\n";
  for (int i = 0; i < 20001; ++i) text += "#endif\n";
  text += "#define D0 1\n";
  for (int i = 1; i < 10000; ++i) text += "#define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + " + 1)\n";
  text += "#define SELF SELF + 1\nconst uint8_t after[] = { D9999 / 100, SELF };\n";
  Read(text);
  ASSERT_TRUE(ok);
  EXPECT_NE(facts.Array("in"), nullptr);
  EXPECT_EQ(facts.Array("out"), nullptr);
  const CArray* after = facts.Array("after");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->bytes, (Bytes{100, 0}));
  EXPECT_EQ(after->unreadElements, 1u);
  EXPECT_FALSE(facts.Define("SELF")->value.known);
}

TEST_F(CText, CommentsKeepTheirTextLineAndPlaceInTheArray) {
  // Comments outside any array carry array -1 and offset 0; inside one, offset counts the elements
  // stored before the comment, 4 after the fourth 0xff and 5 for both comments after the 1.
  Read("// 'logo', 5x3px\n/* Dimensions    : 17x20 pixels */\nconst uint8_t p[] = {\n  0xff, 0xff, 0xff, 0xff, \t/*Color of index 0*/\n"
       "  1, // row\n  /*alpha channel*/\n  2 };\n");
  struct Expected {
    const char* text;
    std::int32_t line, array;
    std::uint64_t offset;
  };
  const Expected comments[] = {{"'logo', 5x3px", 1, -1, 0},
                               {"Dimensions    : 17x20 pixels", 2, -1, 0},
                               {"Color of index 0", 4, 0, 4},
                               {"row", 5, 0, 5},
                               {"alpha channel", 6, 0, 5}};
  ASSERT_EQ(facts.comments.size(), std::size(comments));
  for (std::size_t i = 0; i < std::size(comments); ++i) {
    EXPECT_EQ(facts.comments[i].text, comments[i].text);
    EXPECT_EQ(facts.comments[i].line, comments[i].line) << i;
    EXPECT_EQ(facts.comments[i].array, comments[i].array) << i;
    EXPECT_EQ(facts.comments[i].offset, comments[i].offset) << i;
  }
}

// ---- Reading: entries, reuse, limits, malformed text ------------------------------------

TEST_F(CText, ADescriptorReadInTinyBlocksReadsAsMemory) {
  // The first read is the reference: the same text is then read through DescriptorBytes over an
  // in-memory file in blocks of 1, 2, 3 and 7 bytes, and each block size must give the same facts.
  const std::string text =
      "/* x */\n#define W (5)\nstatic const char *x[] = {\"a\\101\" \"b\", \"c\"};\nconst uint16_t d[] = {0xF800, -1, 'z'};\n"
      "const s t = { .a.b = { 1, \"q\\x41\" }, 2 };\n";
  Read(text);
  ASSERT_TRUE(ok);
  for (std::size_t block : {1u, 2u, 3u, 7u}) {
    // An in-memory Linux file, rewound after the write so that reading starts at its first byte.
    const FileHandle fd(::memfd_create("bq_ctext_test", MFD_CLOEXEC));
    ASSERT_GE(fd.get(), 0);
    ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ASSERT_EQ(::lseek(fd.get(), 0, SEEK_SET), 0);
    DescriptorBytes bytes(fd.get(), block);
    CFacts other;
    std::string otherError;
    ASSERT_TRUE(ReadCText(bytes, other, otherError));
    ASSERT_EQ(other.arrays.size(), facts.arrays.size());
    for (std::size_t i = 0; i < facts.arrays.size(); ++i) {
      EXPECT_EQ(other.arrays[i].bytes, facts.arrays[i].bytes) << block;
      EXPECT_EQ(other.arrays[i].strings, facts.arrays[i].strings) << block;
    }
    ASSERT_EQ(other.structs.size(), 1u);
    EXPECT_EQ(other.structs[0].fields.size(), facts.structs[0].fields.size());
    EXPECT_EQ(other.defines.size(), 1u);
    EXPECT_EQ(other.comments.size(), 1u);
  }
  ASSERT_EQ(facts.arrays.size(), 3u);
  EXPECT_EQ(facts.arrays[0].strings, (std::vector<std::string>{"aAb", "c"}));
  // -1 in a uint16_t keeps ff ff, and 'z' is stored low byte first.
  EXPECT_EQ(facts.arrays[1].bytes, (Bytes{0x00, 0xF8, 0xFF, 0xFF, 'z', 0}));
  // A string within a nested struct initialiser becomes an array named by its path, the second
  // value of .a.b giving t.a.b.#1.
  EXPECT_EQ(facts.arrays[2].name, "t.a.b.#1");
}

// Memory handed out a few bytes at a time, so that window boundaries fall inside every token.
class SmallWindows final : public ByteSource {
 public:
  // Keeps only a reference to the text, which must outlive the source.
  SmallWindows(const std::string& text, std::size_t window) : text_(text), window_(window) {}

 private:
  // Hands out at most window bytes from where the last call stopped; once the text is used up the
  // span is empty. The int parameter is left untouched.
  std::span<const unsigned char> NextStretch(int&) override {
    const std::size_t n = std::min(text_.size() - at_, window_);
    const auto* first = reinterpret_cast<const unsigned char*>(text_.data()) + at_;
    at_ += n;
    return {first, n};
  }
  const std::string& text_;
  std::size_t window_;
  std::size_t at_ = 0;
};

// A byte source handing the text out a few bytes at a time reads as the text in memory,
// wherever a window ends: inside a number, an escape, a line end or a comment.
TEST_F(CText, WindowsOfASourceReadAsTheTextInMemory) {
  // Each text puts window ends into another hard place: numbers past 64 bits, bad number forms, a
  // comment and #if within an array, every escape form, splices with LF and CR LF, unclosed
  // literals and arrays, and lines ended by CR alone.
  const std::vector<std::string> texts = {
      "const uint8_t a[] = {0x12, 0x3, 0XfF,\n 255 , 0, 7,\n\n 18446744073709551615, 0x1FFFFFFFFFFFFFFFF, 12345678901234567890};\n",
      "const uint16_t b[] = {0x12u, 010, 0b101, 1.5, 0x, 09, 0xG1, 12L, 0x0000000000000001};\n",
      "const uint32_t c[] = {1,2,3 /* c */, 4 // d\n, 5,\n#if X\n6,\n#endif\n7 , 8, -9, 10};\n",
      "static const char s[] = \"ab\\101\\0\\00\\000\\0000\\1a\\18\\377\\400\\777\\x41\\xg\\q\\n\\t\\\\\\\"\\'\\?\\e\";\n",
      "static const char t[] = \"line\\\nspliced\\\r\nx\" \"joined\\12\" \"\\7\\77\\777\";\n",
      "static const char u[] = \"open\nconst char v[] = \"\\\";\n",
      "static const char *w[] = {\"\\1010\", \"a\\\"b\", \"\\\\\", \"\"};\nconst uint8_t z[] = {0x01,0x02,\n",
      "static const char e[] = (\"\\206\\00\\221",
      "static const char f[] = (\"\\x4",
      "const uint8_t g[] = {1,\r2\r,3,\r\n4, /* a\r\nb */ 5,\n\r6};\r#define X \\\r1\rconst char h[] = \"a\\\r\nb\rc\";\r\n",
  };
  for (const std::string& text : texts) {
    Read(text);
    const bool slowOk = ok;
    const CFacts slow = facts;
    // Windows 1 to 8 split every token somewhere; window 9 hands the whole text over as one
    // stretch.
    for (std::size_t window = 1; window <= 9; ++window) {
      SmallWindows bytes(text, window == 9 ? text.size() : window);
      CFacts fast;
      std::string fastError;
      // The fixture's reader reads again here, so it must give the same outcome right after
      // reading the same text.
      EXPECT_EQ(reader.Read(bytes, fast, fastError), slowOk) << text << window;
      EXPECT_EQ(fast.lines, slow.lines) << text << window;
      ASSERT_EQ(fast.arrays.size(), slow.arrays.size()) << text << window;
      for (std::size_t i = 0; i < slow.arrays.size(); ++i) {
        EXPECT_EQ(fast.arrays[i].bytes, slow.arrays[i].bytes) << text << window;
        EXPECT_EQ(fast.arrays[i].strings, slow.arrays[i].strings) << text << window;
        EXPECT_EQ(fast.arrays[i].unreadElements, slow.arrays[i].unreadElements) << text << window;
        EXPECT_EQ(fast.arrays[i].blocks.size(), slow.arrays[i].blocks.size()) << text << window;
      }
      ASSERT_EQ(fast.findings.size(), slow.findings.size()) << text << window;
      for (std::size_t i = 0; i < slow.findings.size(); ++i) {
        EXPECT_EQ(fast.findings[i].finding.problem, slow.findings[i].finding.problem) << text << window;
        EXPECT_EQ(fast.findings[i].finding.line, slow.findings[i].finding.line) << text << window;
        EXPECT_EQ(fast.findings[i].finding.count, slow.findings[i].finding.count) << text << window;
      }
      ASSERT_EQ(fast.comments.size(), slow.comments.size()) << text << window;
      for (std::size_t i = 0; i < slow.comments.size(); ++i) {
        EXPECT_EQ(fast.comments[i].offset, slow.comments[i].offset) << text << window;
        EXPECT_EQ(fast.comments[i].line, slow.comments[i].line) << text << window;
      }
    }
  }
}

// An element the reader cannot read is stored as 0; the text says so once for its array, at
// the first such element, with their count.
TEST_F(CText, ElementsThatAreNoNumberAreOneFindingOfTheirArray) {
  Read("const uint8_t ok[] = { 1, 2 };\nconst uint8_t a[] = {\n  1, 0xfg,\n  UNDEFINED, 1 / 0, 3.5, 1'0'0,\n  2 };\n"
       "#define BIG 0x1FF\nconst uint8_t b[] = { BIG, 09 };\n");
  ASSERT_TRUE(ok);
  ASSERT_EQ(facts.arrays.size(), 3u);
  EXPECT_EQ(facts.arrays[1].bytes, (Bytes{1, 0, 0, 0, 0, 0, 2}));
  EXPECT_EQ(facts.arrays[1].unreadElements, 5u);
  struct Expected {
    std::int32_t array, line;
    std::uint64_t count;
  };
  // array is the index into facts.arrays: ok is 0, a is 1, b is 2.
  const Expected expected[] = {{1, 3, 5}, {2, 7, 1}};
  ASSERT_EQ(facts.findings.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(facts.findings[i].finding.problem, ForeignProblem::NotANumber) << i;
    EXPECT_EQ(facts.findings[i].array, expected[i].array) << i;
    EXPECT_EQ(facts.findings[i].finding.line, expected[i].line) << i;
    EXPECT_EQ(facts.findings[i].finding.count, expected[i].count) << i;
  }
}

// Older tools end lines with a CR alone, Windows tools with CR LF: each reads as with LF.
TEST_F(CText, LinesEndAtLfCrLfOrACrAlone) {
  // The LF text is rewritten with CR LF and with CR alone, and lines, arrays, defines and comments
  // must come out alike, comment text included without any CR.
  const std::string lf =
      "#define W 3 // width\n/* a\n   b */\nconst uint8_t a[] = {\n  1, 2, // row\n  W };\n#define H \\\n 4\n"
      "const char s[] = \"x\\\ny\" \"z\";\nconst uint8_t b[H] = { 5, 0x6,\n7 };\n";
  Read(lf);
  ASSERT_TRUE(ok);
  const CFacts expected = facts;
  ASSERT_EQ(expected.arrays.size(), 3u);
  EXPECT_EQ(expected.arrays[2].bytes, (Bytes{5, 6, 7}));
  for (const char* end : {"\r\n", "\r"}) {
    std::string text;
    for (const char c : lf) text += c == '\n' ? std::string(end) : std::string(1, c);
    Read(text);
    ASSERT_TRUE(ok) << end;
    EXPECT_EQ(facts.lines, expected.lines) << end;
    ASSERT_EQ(facts.arrays.size(), expected.arrays.size()) << end;
    for (std::size_t i = 0; i < expected.arrays.size(); ++i) {
      EXPECT_EQ(facts.arrays[i].bytes, expected.arrays[i].bytes) << end << i;
      EXPECT_EQ(facts.arrays[i].line, expected.arrays[i].line) << end << i;
      EXPECT_EQ(facts.arrays[i].declaredCount, expected.arrays[i].declaredCount) << end << i;
    }
    ASSERT_EQ(facts.defines.size(), expected.defines.size()) << end;
    for (std::size_t i = 0; i < expected.defines.size(); ++i) {
      EXPECT_EQ(facts.defines[i].value.text, expected.defines[i].value.text) << end << i;
      EXPECT_EQ(facts.defines[i].value.line, expected.defines[i].value.line) << end << i;
    }
    ASSERT_EQ(facts.comments.size(), expected.comments.size()) << end;
    for (std::size_t i = 0; i < expected.comments.size(); ++i) {
      EXPECT_EQ(facts.comments[i].line, expected.comments[i].line) << end << i;
      EXPECT_EQ(facts.comments[i].offset, expected.comments[i].offset) << end << i;
    }
    EXPECT_EQ(facts.comments[0].text, "width") << end;
  }
}

// A file is read by its path, then the exact messages for a missing path and for a directory are
// checked; a failed read leaves no array of the earlier one.
TEST_F(CText, AFileByItsPathAndItsErrorsInGerman) {
  const test::TempFile file("const uint8_t a[] = { 1 };\n");
  ASSERT_TRUE(ReadCTextFile(reader, file.path(), facts, error)) << error;
  ASSERT_EQ(facts.arrays.size(), 1u);
  EXPECT_FALSE(ReadCTextFile(reader, "/nonexistent/bq.c", facts, error));
  EXPECT_EQ(error, "Datei kann nicht geöffnet werden: /nonexistent/bq.c (Datei nicht gefunden)");
  EXPECT_TRUE(facts.arrays.empty());
  EXPECT_FALSE(ReadCTextFile(reader, "/tmp", facts, error));
  EXPECT_EQ(error, "Datei kann nicht geöffnet werden: /tmp (ist ein Verzeichnis)");
}

// Every list of facts is emptied when a read starts, so the second read shows its own array and
// nothing else.
TEST_F(CText, ASecondReadLeavesNothingOfTheFirst) {
  Read("#define A 1\nconst uint8_t a[] = { 1, 2, 3 };\nconst s x = { 1 };\n// c\nconst char s[] = \"\\q\";\n");
  EXPECT_EQ(facts.arrays.size(), 2u);
  Read("const uint8_t b[] = { 9 };\n");
  ASSERT_EQ(facts.arrays.size(), 1u);
  EXPECT_EQ(facts.arrays[0].name, "b");
  EXPECT_EQ(facts.arrays[0].bytes, (Bytes{9}));
  EXPECT_TRUE(facts.defines.empty());
  EXPECT_TRUE(facts.structs.empty());
  EXPECT_TRUE(facts.comments.empty());
  EXPECT_TRUE(facts.findings.empty());
}

TEST_F(CText, ElementsBeyondTheLimitAreRefusedBeforeTheyAreStored) {
  // 8-byte elements written as "0,": the limit is reached with a text of a quarter its size.
  // Three bytes of an array before count against it too: every element that fits is kept.
  std::string text = "const uint8_t small[] = {1, 2, 3};\nconst uint64_t big[] = {";
  // One element more than 8-byte elements can fill within the limit, so the last cannot fit.
  const std::uint64_t elements = kMaxElementBytes / 8 + 1;
  text.reserve(text.size() + 2 * elements + 8);
  for (std::uint64_t i = 0; i < elements; ++i) text += "0,";
  text += "};\n";
  Read(text);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "Die Felder der Datei sind zu groß: mehr als 64 MiB Daten");
  ASSERT_EQ(facts.arrays.size(), 2u);
  // With small's 3 bytes counted, (kMaxElementBytes - 3) / 8 whole elements still fit, and big
  // keeps exactly those.
  EXPECT_EQ(facts.arrays[1].bytes.size(), (kMaxElementBytes - 3) / 8 * 8);

  std::string literal = "const char s[] = \"";
  // A single literal one byte over the limit fails the same way, and what it stored stays within
  // the limit.
  literal.append(kMaxElementBytes + 1, 'a');
  literal += "\";\n";
  Read(literal);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "Die Felder der Datei sind zu groß: mehr als 64 MiB Daten");
  EXPECT_LE(facts.arrays.empty() ? 0 : facts.arrays[0].bytes.size(), kMaxElementBytes);
}

TEST_F(CText, DeclarationsBeyondTheirCapAreSkipped) {
  // Far more than any generator writes: the layouts look facts up in each other, so their
  // number stays bounded for any text.
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    // Each round adds one define, array, struct and comment, so 5000 rounds pass the cap of 4096
    // on each by 904.
    text += "#define D" + n + " " + n + "\nconst uint8_t a" + n + "[] = { 1 };\nconst s s" + n + " = { " + n + " };\n// c\n";
  }
  // last is the 5001st array and falls past the cap too: 905 arrays unread, one more than the 904
  // of each other kind.
  text += "const uint8_t last[] = { sizeof(a4095), sizeof(a4096) };\n";
  Read(text);
  ASSERT_TRUE(ok);
  EXPECT_EQ(facts.arrays.size(), 4096u);
  EXPECT_EQ(facts.defines.size(), 4096u);
  EXPECT_EQ(facts.structs.size(), 4096u);
  EXPECT_EQ(facts.comments.size(), 4096u);
  EXPECT_EQ(facts.Array("last"), nullptr);
  EXPECT_EQ(facts.arraysNotRead, 905u);
  // Each cap reached is one finding of the whole text, counting what it left out.
  struct Expected {
    const char* detail;
    std::uint64_t count;
  };
  const Expected caps[] = {{"#define (höchstens 4096 zugleich)", 904},
                           {"Arrays (höchstens 4096)", 905},
                           {"Strukturen (höchstens 4096)", 904},
                           {"Kommentare (höchstens 4096 mit 4 MiB Text)", 904}};
  for (const Expected& cap : caps) {
    const auto found = std::find_if(facts.findings.begin(), facts.findings.end(),
                                    [&](const TextFinding& f) { return f.finding.detail == cap.detail; });
    ASSERT_NE(found, facts.findings.end()) << cap.detail;
    // kWholeText marks a finding of the whole text rather than of one array.
    EXPECT_EQ(found->array, kWholeText) << cap.detail;
    EXPECT_EQ(found->finding.problem, ForeignProblem::TooMany) << cap.detail;
    EXPECT_EQ(found->finding.count, cap.count) << cap.detail;
  }
  // A repeated name is still a new array, and sizeof works with and without parentheses.
  Read("const uint8_t a[] = { 1, 2 };\nconst uint8_t a[] = { 3 };\nconst uint8_t b[] = { sizeof(a), sizeof a };\n");
  ASSERT_EQ(facts.arrays.size(), 3u);
  EXPECT_EQ(facts.arrays[2].bytes, (Bytes{2, 2}));  // sizeof names the first array of the name
}

// Beyond the cap of defines the oldest unrelated one gives way: a picture's own defines,
// before or after any number of others, and those an array used stay.
TEST_F(CText, APicturesOwnDefinesOutlastUnrelatedOnes) {
  std::string unrelated;
  for (int i = 0; i < 5000; ++i) unrelated += "#define U" + std::to_string(i) + " " + std::to_string(i) + "\n";
  const std::string xbm = "#define x_width 8\n#define x_height 2\nstatic unsigned char x_bits[] = { 1, 2 };\n";
  const std::string used = "#define N 3\nconst uint8_t a[N] = { 1, 2, 3 };\n";
  // The picture's defines stand after, before and between floods of 5000 unrelated ones, and must
  // remain in every order.
  for (const std::string& text : {unrelated + xbm, xbm + used + unrelated, unrelated + xbm + unrelated}) {
    Read(text);
    ASSERT_TRUE(ok);
    EXPECT_EQ(facts.defines.size(), kMaxFacts);
    ASSERT_NE(facts.Define("x_width"), nullptr);
    EXPECT_EQ(facts.Define("x_width")->value.number, 8);
    ASSERT_NE(facts.Define("x_height"), nullptr);
    EXPECT_NE(facts.Define("U4999"), nullptr);  // the newest unrelated one
    ASSERT_FALSE(facts.findings.empty());
    EXPECT_EQ(facts.findings[0].finding.problem, ForeignProblem::TooMany);
  }
  Read(xbm + used + unrelated);
  EXPECT_NE(facts.Define("N"), nullptr) << "used by an array";
}

TEST_F(CText, MalformedTextIsReadWithoutHarm) {
  // Each text is cut short, unbalanced, deeply nested, divides by zero, overflows, shifts too far
  // or holds stray bytes; every one must still read with ok true.
  const char* texts[] = {
      "", "{", "}", "}}}};;;", "const uint8_t a[] = {", "const uint8_t a[] = { 1, 2", "const uint8_t a[] = \"abc",
      "/* never closed", "#define", "#define X (", "#if\n#elif\n#else\n#endif\n#endif", "int a = ((((((((((((((((((((1;",
      "const uint8_t a[] = { ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1 };",
      "const uint8_t a[] = { - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - "
      "- - - - - - - - - - - - - - - - - - - - - - - - - - - - 1 };",
      "const uint8_t a[] = { 1 / 0, 0x8000000000000000 / -1, 1 % 0, 1 << 99 };", "x = { .a. = 1, . = 2, .b = { { { } } } };",
      "const s x = { .a = \"open\n", "'", "'\\", "\"\\x", "const char a[] = { \"\\", "struct { int a[ ; } x = { 1 };",
      "int f() { { { { } } ; const uint8_t a[] = { 1 };", "extern \"C\" {\nconst uint8_t a[] = { 1 };\n}\n",
      "\xff\xfe\x00\x01 const \x80 uint8_t a[] = { 1, \xc3 };", "const uint8_t a[] = { sizeof, sizeof(, sizeof(x) };",
  };
  for (const char* text : texts) {
    Read(text);
    EXPECT_TRUE(ok) << text;
  }
  // The braces of extern "C" hide no declarations, while a declaration within a function body is
  // passed over and reading goes on after the body's closing brace.
  Read("extern \"C\" {\nconst uint8_t a[] = { 1 };\n}\nconst uint8_t b[] = { 2 };\n");
  ASSERT_EQ(facts.arrays.size(), 2u);
  EXPECT_EQ(facts.arrays[1].bytes, (Bytes{2}));
  Read("int f() { { { { } } ; const uint8_t a[] = { 1 }; } }\nconst uint8_t b[] = { 2 };\n");
  ASSERT_EQ(facts.arrays.size(), 1u);  // the declaration inside the function is not the file's
  EXPECT_EQ(facts.arrays[0].name, "b");
}

TEST(CTextTypes, ElementWidthsOfTheTypesWritten) {
  struct Case {
    const char* type;
    std::uint32_t bytes;
  };
  // Widths are fixed per type name, long among them at 4 bytes; names the reader does not list,
  // such as lv_color_t, float or an empty one, give 0.
  const Case cases[] = {{"char", 1}, {"unsigned char", 1}, {"signed char", 1}, {"uint8_t", 1}, {"guint8", 1},
                        {"short", 2}, {"unsigned short", 2}, {"short int", 2}, {"uint16_t", 2}, {"int", 4},
                        {"unsigned", 4}, {"unsigned int", 4}, {"long", 4}, {"unsigned long", 4}, {"uint32_t", 4},
                        {"guint", 4}, {"long long", 8}, {"unsigned long long", 8}, {"uint64_t", 8},
                        {"lv_color_t", 0}, {"float", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(ElementBytesOf(c.type), c.bytes) << c.type;
}

}  // namespace
}  // namespace bq::foreign
