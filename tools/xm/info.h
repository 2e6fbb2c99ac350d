#pragma once
// qorvelint-xm --info: what a song holds, as a person reads it.
#include "music/music.h"

#include <cstdint>
#include <string>
#include <vector>

int printInfo(const std::string& path, const std::vector<uint8_t>& bytes, Module* module);
