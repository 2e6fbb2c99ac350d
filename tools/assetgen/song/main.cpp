// qorvelint-assetgen-song [OUTPUT]: writes the show's song (default assets/song.xm).
#include <cstdio>

#include "song.h"

// Builds the song in memory, writes it to the first argument or assets/song.xm, and returns 1 if
// opening, writing or closing the file fails.
int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "assets/song.xm";
    const std::vector<uint8_t> bytes = songgen::buildSong();
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "qorvelint-assetgen-song: cannot write %s\n", path);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs before ok is tested, so a short write still closes the file.
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "qorvelint-assetgen-song: write to %s failed\n", path);
        return 1;
    }
    std::printf("%s: %zu bytes\n", path, bytes.size());
    return 0;
}
