/* Header words format 0, key 0, width 0 and height 5, with no pixels. */
const unsigned short pic[] = { 0,
0,
0,
5,
};
