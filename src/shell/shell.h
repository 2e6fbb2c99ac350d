#pragma once
// The run sequence, the show clock and the one fatal-error path.
#include <cstdint>

constexpr float showLength = 142.0f;

int runShow();

void startClock();
float showTime();

[[noreturn]] void fatalError(const char* message);

// The settings dialog's result word, decoded.
struct ShowSettings {
    int width;
    int height;
    bool fullscreen;
    bool sound;
};
ShowSettings decodeOptionFlags(uint32_t optionFlags);
