/* Header words format 0, key 0 and a 4097 by 4096 size, with no pixels. */
const unsigned short pic[] = { 0,
0,
4097,
4096,
};
