#pragma once
// Other tools' C text as facts: the arrays of the file with their bytes, the #defines, the
// scalar constants, the struct initialisers and the comments. One forward pass over the
// text in memory; the native reader keeps its own line rules.
//
// The reader understands what the generators write, not all of C: declarations at file
// level, initialisers of numbers (every C integer form, character literals, casts,
// suffixes, negative numbers, simple arithmetic and sizeof of an array read before),
// string literals with their escapes (adjacent literals joined), arrays of strings,
// arrays of arrays (flattened), and struct initialisers by field or by position.
// Preprocessor conditions (#if, #ifdef, #ifndef, #elif, #else, #endif, #undef, a
// redefinition) are taken as a compiler takes them with nothing defined before the file
// but LVGL's build switches (LV_BUILD_EXAMPLES, LV_USE_...), which are on. The conditions
// on LVGL's colour settings and those the reader cannot work out are the exception: there
// every branch is read, and inside an array each #if/#elif/#else block is kept as a
// stretch of its own.
//
// Anything else is skipped without harm: a malformed text never makes the reader fail,
// only a read error or elements beyond kMaxElementBytes do.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ByteSource.h"
#include "CTypes.h"
#include "Foreign.h"

namespace bq::foreign {

// The most bytes all arrays of one file may hold together (numbers and strings). Refused
// before they are stored.
inline constexpr std::uint64_t kMaxElementBytes = 64ull * 1024 * 1024;

// A value as written, and its number where it is one the reader can work out.
struct CValue {
  std::string text;         // the tokens, one blank between them: "15 * LV_COLOR_SIZE / 8"
  bool known = false;       // `number` holds the value
  std::int64_t number = 0;  // wrapped to 64 bits
  std::int32_t line = 0;
};

// `#define NAME value` (object-like only), as in force at the end of the text.
struct CDefine {
  std::string name;
  CValue value;
};

// `const uint16_t logoWidth = 32;`, `static unsigned int width = 5;`
struct CScalar {
  std::string type;
  std::string name;
  CValue value;
};

// One value of a struct initialiser. The path joins the designators with dots
// ("header.cf"); a value given by position is named by the struct's member where the
// file declares it ("width" in `struct { guint width; ... } x = { 5, ... }`), else "#N"
// (N counted from 0 at its level: "#1", "header.#0").
struct CField {
  std::string path;
  CValue value;
};

struct CStruct {
  std::string type;  // "lv_img_dsc_t", "tImage", "struct"
  std::string name;
  std::int32_t line = 0;
  std::vector<CField> fields;

  const CValue* Field(std::string_view path) const;
};

// A comment's text without its delimiters. Inside an array's initialiser it also tells
// which array and how many bytes of it came before.
struct CComment {
  std::string text;
  std::int32_t line = 0;
  std::int32_t array = -1;  // index into CFacts::arrays, -1 outside any array
  std::uint64_t offset = 0; // bytes of that array before the comment
};

// The array of a finding about the reading of the whole text (a cap reached): it goes with
// every picture of the file.
inline constexpr std::int32_t kWholeText = -2;

// Defines, scalars, structs, fields, arrays, blocks, comments each: far beyond what a
// generator writes, and small enough that the layouts' lookups of one fact in another stay
// fast for any text. A cap reached is a finding of the whole text.
inline constexpr std::size_t kMaxFacts = 4096;

// Something the text shows wrong, for the array it belongs to (-1: none, kWholeText).
struct TextFinding {
  std::int32_t array = -1;
  Finding finding;
};

// Everything read from one file. Kept alive across reads: Clear() keeps the arrays' byte
// buffers for the next file.
struct CFacts {
  std::vector<CArray> arrays;
  std::vector<CDefine> defines;
  std::vector<CScalar> scalars;
  std::vector<CStruct> structs;
  std::vector<CComment> comments;
  std::vector<TextFinding> findings;
  std::int32_t lines = 0;  // lines of the text
  std::uint64_t arraysNotRead = 0;  // arrays beyond the cap of kMaxFacts

  void Clear();
  // The first array, define, scalar or struct of that name; nullptr when there is none.
  const CArray* Array(std::string_view name) const;
  std::int32_t ArrayIndex(std::string_view name) const;  // -1 when there is none
  const CDefine* Define(std::string_view name) const;
  const CScalar* Scalar(std::string_view name) const;
  const CStruct* Struct(std::string_view name) const;

  // A new array, its byte buffer taken from those of earlier reads.
  CArray& AddArray();

 private:
  std::vector<std::vector<std::uint8_t>> spareBytes_;
};

class CTextParser;

// Reads C text into facts. Keep one reader for many files: its working buffers are reused.
class CTextReader {
 public:
  CTextReader();
  ~CTextReader();
  CTextReader(const CTextReader&) = delete;
  CTextReader& operator=(const CTextReader&) = delete;

  // The whole text, up to a byte 26 as in a file. False with a German message in `error`
  // when the arrays hold more than kMaxElementBytes; the facts then hold what was read
  // before.
  bool Read(std::span<const std::byte> text, CFacts& facts, std::string& error);
  // The bytes of the source gathered first; also false on a read error.
  bool Read(ByteSource& bytes, CFacts& facts, std::string& error);

 private:
  std::unique_ptr<CTextParser> parser_;
  std::vector<unsigned char> text_;  // the gathered bytes of a source
};

// One read with a reader of its own.
bool ReadCText(ByteSource& bytes, CFacts& facts, std::string& error);

// The regular file at path, opened without blocking (a named pipe or device is refused);
// the messages name the file as the native reader's do.
bool ReadCTextFile(CTextReader& reader, const std::string& path, CFacts& facts, std::string& error);
bool ReadCTextBytes(CTextReader& reader, std::span<const std::byte> bytes, CFacts& facts, std::string& error);

}  // namespace bq::foreign
