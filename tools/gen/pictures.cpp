#include "gen.h"
bytes make_gear() { return bytes(65536, 0); }
bytes make_strips() { return bytes(448 * 47, 0); }
bytes make_end_picture(const std::string &) { return bytes(320 * 192, 0); }
