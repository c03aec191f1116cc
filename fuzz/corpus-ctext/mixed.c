/* Corpus text mixing size macros, escaped strings, casts, negatives and sizeof. */
#define W (2)
#define H (1)
static const struct { guint a; guint8 d[W * H + 1]; } s = { 1, "\001\x41\q" "b" };
const uint16_t x[2][2] = {{-1, 0x7fffU}, {(uint8_t)300, sizeof(x)}};
