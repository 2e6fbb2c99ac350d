#pragma once
// The capture's command line: what to render and where it goes.
#include "shell/shell.h"

#include <cstdint>
#include <string>

// Where the frames go: a video made by ffmpeg (.mp4, .mkv), or a directory of PNG frames.
enum class Sink { video, frames };

struct Options {
    int width = 1280;
    int height = 720;
    double fps = 60;
    double from = 0;
    double to = showLength;
    bool audio = true;
    // The fastest x264 setting that keeps this show's fine trails and dark gradients as they
    // were rendered, to the eye (compared at 20, 65 and 126 s against a lossless capture).
    std::string preset = "ultrafast";
    double crf = 12;
    bool presetGiven = false;
    bool crfGiven = false;
    bool lossless = false;
    bool bench = false;
    int supersample = 1; // each frame drawn at this many times the size each way, averaged down
    std::string output;
    // From the output's name:
    Sink sink = Sink::video;
    bool mp4 = false; // a video in an MP4 file (AAC sound), not Matroska (FLAC sound)
};

constexpr uint32_t audioRate = 44100;

// Reads the command line. On --help or --version prints the answer and returns false with
// *exitCode 0; on a bad command line prints why and returns false with *exitCode 2.
bool parseArguments(int argc, char** argv, Options* options, int* exitCode);
