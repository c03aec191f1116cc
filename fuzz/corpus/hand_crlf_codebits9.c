const unsigned short b[] = { 0x0905,
0x001F,
4,
3,
// Palette
2,
0x001F, /* red */
0xF800,
// Palettenende
0xFFFF, 0x1234U, 5UL,, -5, abc, /* a
comment */ 0x7F // rest
};
