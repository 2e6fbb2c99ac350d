#pragma once
// qorvelint-xm's options for the rules a song is played by and for its channels: --rules,
// --mute, --solo and --stems (the stems themselves are written by render_wav.cpp, in the same
// pass as the mix).
#include "music/music.h"
#include "options.h"

#include <cstdint>
#include <string>

// Takes the option at argv[i] (and its value, moving i past it) when it is one of these:
// 1 when taken, 0 when it is another option, -1 with the reason in error when its value is bad.
int takeMixOption(int argc, char** argv, int& i, Options& options, std::string& error);

// Channel numbers from 1: "3", "1,4", "2-5,8". Bit c of mask is channel c + 1. False with the
// reason in error.
bool parseChannelList(const std::string& text, uint32_t& mask, std::string& error);

// Sets the rules and mutes the channels the options leave out (a channel named by --mute or
// --solo above the song's count is refused). False with the reason in error.
bool applyMixOptions(Module* module, const Options& options, std::string& error);

// The channels the options leave out: bit c is channel c (from 0).
uint32_t mutedChannelMask(const Options& options);
