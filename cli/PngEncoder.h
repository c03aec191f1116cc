#pragma once
// PNG of a rendered picture, made fast: the pixels are 8-bit RGB without alpha, stored
// unfiltered at zlib level 6. Measured on 1024 x 1024 pictures (bench/png_speed.sh),
// this is three to four times faster than Qt's writer at its default level with its
// adaptive filters, and never larger than the PNG of the usual video tool for the
// same pixels; the filters win on smooth gradients but lose size and time on busy
// pictures.
#include <QImage>

#include <string>

namespace bq::cli {

// The PNG file's bytes; empty when the encoder failed.
std::string EncodePng(const QImage& image);

}  // namespace bq::cli
