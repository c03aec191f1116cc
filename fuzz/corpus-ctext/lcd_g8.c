/*
* preset name: Grayscale 8
* data block size: 32 bit(s), uint32_t
* conversion type: Grayscale, x
* bits per pixel: 8
*/
static const uint32_t image_data_g[2] = { 0x01020304, 0x05000000 };
const tImage g = { image_data_g, 5, 1, 32 };
