const unsigned short pic[] = { 0x0801,
0,
2048,
2048,
// Palette
1,
0x001F,
// Palettenende
};
