#pragma once
// The C types the arrays are written with: their element widths, and the words of a
// declaration that are no part of the element type.
#include <cstdint>
#include <string_view>

namespace bq::foreign {

// The element width in bytes of a C type as written ("unsigned short": 2, "uint32_t": 4,
// "unsigned long": 4 as on the small devices these arrays are written for); 0 when the
// type is not one the reader knows.
std::uint32_t ElementBytesOf(std::string_view type);

// Storage classes and qualifiers: `const`, `static`, `PROGMEM`, `typedef`, ...
bool IsQualifier(std::string_view word);

// The keywords a C integer type is made of: unsigned, signed, char, short, int, long.
bool IsTypeKeyword(std::string_view word);

}  // namespace bq::foreign
