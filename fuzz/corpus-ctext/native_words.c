// 3 x 2 Pixel
static const unsigned short pic[] = {0x0000, // Format
0xF81F, // Schlüsselfarbe
3, /* Breite */ 2,
0x001F, 0x07E0, 0xF800,
0xFFFF, 0x0000, 0x8410
};
