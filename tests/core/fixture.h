// Small, valid data files made in code, for tests of the whole program and
// of the data loader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

// A module with one 4-channel pattern and no samples; speed 6, so the song
// position stays in order 0 and the demo never ends by itself.
std::vector<uint8_t> looping_module();

// A module that runs through the whole timeline in about two seconds: orders
// 0-24 play one row each (speed 1 and a break on row 0), order 25 plays on
// past row 48.
std::vector<uint8_t> racing_module();

// Writes all eleven files into dir/data (created), each exactly the size its
// layout needs, with a picture that is not black. Files named in skip are
// left out; a file named in shorten is written one byte short.
void write_data_dir(const std::string &dir, const std::vector<uint8_t> &module,
                    const std::vector<std::string> &skip = {}, const std::vector<std::string> &shorten = {});

}  // namespace fixture
