#include "gen.h"
int animation_frames(const std::string &name) { return (name == "dd" || name == "onnettomuus") ? 80 : 40; }
bytes make_animation(const std::string &name) { return bytes(size_t(animation_frames(name)) * 8000, 0); }
