/* An XPM-style string array: header, three two-character colour entries, two rows. */
static char *x[] = {
"3 2 3 2 1 1",
"aa c #FF0000 m black",
"bb c None",
"cc g grey40",
"aabbcc",
"ccbbaa"};
