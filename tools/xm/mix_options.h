#pragma once
// qorvelint-xm's options for the rules a song is played by and for its channels: --rules,
// --mute, --solo and --stems (one WAV per channel, written in the same pass as the mix).
#include "music/music.h"

#include <cstdint>
#include <string>

struct MixOptions {
    PlayRules rules = PlayRules::tracker;
    uint32_t mute = 0; // bit c: channel c + 1 as the user numbers them
    uint32_t solo = 0;
    std::string stems; // the directory, or empty
};

// Takes the option at argv[i] (and its value, moving i past it) when it is one of these:
// 1 when taken, 0 when it is another option, -1 with the reason in error when its value is bad.
int takeMixOption(int argc, char** argv, int& i, MixOptions& options, std::string& error);

// Channel numbers from 1: "3", "1,4", "2-5,8". Bit c of mask is channel c + 1. False with the
// reason in error.
bool parseChannelList(const std::string& text, uint32_t& mask, std::string& error);

// Sets the rules and mutes the channels the options leave out (a channel named by --solo or
// a channel above the song's count is refused). False with the reason in error.
bool applyMixOptions(Module* module, const MixOptions& options, std::string& error);

enum class SampleFormat { s16, s24, f32 };

// Renders the song once, writing each channel to DIR/01.wav, DIR/02.wav, ... in the format,
// and the mix to mixPath as well when it is not empty (16-bit; 32-bit float when the
// environment sets QV_XM_FLOAT_MIX, for the tests that add the stems up). Returns the exit
// code; messages go to standard error.
int renderStems(const std::string& dir, const std::string& mixPath, Module* module, uint32_t rate, double seconds,
                SampleFormat format = SampleFormat::f32);
