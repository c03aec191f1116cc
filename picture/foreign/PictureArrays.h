#pragma once
// Which arrays of a file are pictures: every array may be one, except those that plainly
// hold something else.
#include "Foreign.h"

namespace bq::foreign {

// True for an array that holds no picture: pointers or nothing the reader could take (no
// bytes), strings (XPM's are its layout's), a string beside the pictures a layout claims
// (a name, a format's name), and lookup tables (LookupTable).
bool HoldsNoPicture(const CArray& array, bool anyClaimed);

// A lookup table: its name says so (a word of it is "lut", "gamma", "sin", "cos", "table",
// "offsets", "widths", "cmap", "palette", ...), or its values never fall while taking at
// least 16 different values, as a gamma curve or a font's offsets do and a picture's rows
// do not.
bool LookupTable(const CArray& array);

}  // namespace bq::foreign
