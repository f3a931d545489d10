/* A library at the transliteration path that lacks "transliterate". */
__attribute__((visibility("default"))) int something_else(void) { return 0; }
