/*
 * Reads a song file whole into memory, and renders a module offline block by block, handing each
 * block's frames to a sink until maxFrames or the song's end. The render must open offline, map
 * the song when starting at a later order, and watch for the end before starting, since the end is
 * counted from the song's start.
 */
#include "song_render.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool readSongFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    // Reads 64 KiB at a time until fread gives 0; ferror then tells a read error from the end of
    // the file.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

int64_t renderSong(Module* m, uint32_t rate, int64_t maxFrames, bool untilEnd, int32_t startOrder,
                   const std::function<void(const int16_t*, int32_t)>& sink)
{
    if (!openOffline(rate))
        return -1;
    // The song-end watch from there counts what a pass plays before it as played: the map says.
    if (startOrder > 0)
        mapSong(m);
    watchSongEnd(m);
    startOffline(m);
    if (startOrder > 0 && !startAtOrder(m, startOrder))
        return -1;
    int64_t produced = 0;
    while (produced < maxFrames) {
        const int16_t* block = renderBlock();
        if (!block)
            break;
        int64_t limit = maxFrames;
        // Example: 1024-frame blocks, 2048 produced, end at 2500: n is 452 and the loop stops.
        if (untilEnd && songEndFrame() >= 0 && songEndFrame() < limit)
            limit = songEndFrame();
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(outputBlockFrames(), limit - produced));
        if (n > 0)
            sink(block, n);
        // n is negative when the end lies before this block; produced then stays put and is
        // already past limit.
        produced += std::max(n, 0);
        if (produced >= limit)
            break;
    }
    stop(m);
    return produced;
}
