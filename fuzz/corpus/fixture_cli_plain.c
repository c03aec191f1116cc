// plain colour words, 2 x 2
const unsigned short pic[] = { 0x0000,
0x001F,  // key colour
2,
2,
0x001F, 0x0000,
0xF800, 0x001F,
};
