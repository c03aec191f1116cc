/* An array whose elements depend on preprocessor branches, described by a designated-initialiser
   header. */
uint8_t m[] = {
#if LV_COLOR_DEPTH == 16 && LV_COLOR_16_SWAP == 0
1,2,
#elif X
3,
#else
4
#endif
};
const lv_img_dsc_t p = { .header.cf = LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED, .header.w = 1, .header.h = 1, .data_size = 1 * LV_COLOR_SIZE / 8, .data = m };
