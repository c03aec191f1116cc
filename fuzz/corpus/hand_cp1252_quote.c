int x = { 0x0201,
0,
5,
5,

2,
0,
0xFFFF,
הצü Palettenend
