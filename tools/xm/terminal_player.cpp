// The player: each file loaded, mapped (the time of every row, the song's length), played
// with a short lead so that keys are heard at once, and followed on a status line.
#include "terminal_player.h"
#include "music/music.h"
#include "platform/platform.h"
#include "song_render.h"
#include "stop_signal.h"
#include "terminal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {
// Rendered ahead of the device: what a key waits for at most before it is heard.
constexpr int32_t leadMilliseconds = 150;
constexpr int pollMilliseconds = 50;

enum class Next { following, previous, quit, stopped, failed };

struct Song {
    std::string path;
    std::string title;
    Module* module = nullptr;
    int32_t channels = 0;
    int32_t orders = 0;
    SongMap map;
};

// The song's title as --info gives it, or the file's name when it has none.
std::string titleOf(const std::vector<uint8_t>& bytes, const std::string& path)
{
    std::string title = moduleNames(bytes.data(), bytes.size()).title;
    while (!title.empty() && title.front() == ' ')
        title.erase(title.begin());
    if (title.empty()) {
        const size_t slash = path.find_last_of('/');
        title = slash == std::string::npos ? path : path.substr(slash + 1);
    }
    return title;
}

std::string clock(double seconds)
{
    if (seconds < 0)
        return "-:--";
    const int whole = static_cast<int>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
    return text;
}

// A message above the status line, which the next redraw puts back.
void say(bool interactive, const std::string& message)
{
    if (interactive)
        std::fputs("\r\x1b[K", stderr);
    std::fprintf(stderr, "%s\n", message.c_str());
}

class Player {
public:
    Player(const PlayOptions& options, bool interactive) : options_(options), interactive_(interactive) { }

    // Loads the file; a reason on standard error when it cannot be played.
    bool load(const std::string& path, Song& song)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!readSongFile(path, bytes, error)) {
            say(interactive_, "qorvelint-xm: " + error);
            return false;
        }
        song.module = loadModuleFromMemory(bytes.data(), bytes.size());
        if (!song.module) {
            say(interactive_, path + ": " + xmStatusText(lastLoadStatus()));
            return false;
        }
        if (const std::string shortfall = xmShortSampleText(lastShortSample()); !shortfall.empty())
            say(interactive_, path + ": " + shortfall);
        setPlayRules(song.module, options_.rules);
        const ModuleInfo info = moduleInfo(song.module);
        song.path = path;
        song.title = titleOf(bytes, path);
        song.channels = info.channels;
        song.orders = info.orders;
        if (options_.startOrder >= info.orders) {
            say(interactive_, path + ": --start " + std::to_string(options_.startOrder) +
                                  " is beyond the song, whose " + std::to_string(info.orders) + " orders are 0 to " +
                                  std::to_string(info.orders - 1));
            freeModule(song.module);
            song.module = nullptr;
            return false;
        }
        return true;
    }

    // Plays a loaded song until it ends, a key moves on or a signal stops the player.
    Next play(Song& song)
    {
        Module* m = song.module;
        song.map = mapSong(m);
        for (int ch = 0; ch < 32; ++ch)
            setChannelMuted(ch, options_.muted >> ch & 1);
        setPlaybackLead(leadMilliseconds);
        setMetering(interactive_);
        setLooping(looping_);
        setPaused(false);
        watchLive(m, options_.loops);
        if (options_.startOrder > 0)
            requestOrder(options_.startOrder);
        if (!::play(m)) {
            say(interactive_, "qorvelint-xm: cannot start playback (out of memory, or no thread for the sound)");
            freeModule(m);
            song.module = nullptr;
            return Next::failed;
        }
        paused_ = false;
        pausedAt_ = 0;
        pausedFrames_ = 0;
        pendingOrder_ = -1;
        const int64_t limit = options_.seconds < 0 ? -1 : static_cast<int64_t>(options_.seconds * options_.rate);
        Next next = Next::following;
        for (;;) {
            if (stopSignal.load()) {
                next = Next::stopped;
                break;
            }
            const PlaybackPosition p = playbackPosition();
            const int64_t heard = static_cast<int64_t>(p.framesPlayed) - pausedFrames_ -
                                  (paused_ ? static_cast<int64_t>(p.framesPlayed) - pausedAt_ : 0);
            if (p.finished || (limit >= 0 && heard >= limit)) {
                if (p.finished && songNeverEnds())
                    say(interactive_, "qorvelint-xm: " + song.path +
                                          ": the song never ends (its pattern loops repeat); stopped where it "
                                          "first repeats");
                break;
            }
            if (pendingOrder_ >= 0 && p.order == pendingOrder_)
                pendingOrder_ = -1;
            if (interactive_) {
                terminalResized();
                draw(song, p);
                const KeyPress k = terminalReadKey(pollMilliseconds);
                if (!handle(k, song, p, next))
                    break;
            } else {
                platformSleep(pollMilliseconds);
            }
        }
        freeModule(m);
        song.module = nullptr;
        return next;
    }

private:
    // False when the key ends this song.
    bool handle(const KeyPress& k, const Song& song, const PlaybackPosition& p, Next& next)
    {
        switch (k.key) {
        case Key::none: return true;
        case Key::escape: next = Next::quit; return false;
        case Key::space:
            paused_ = !paused_;
            if (paused_)
                pausedAt_ = static_cast<int64_t>(p.framesPlayed);
            else
                pausedFrames_ += static_cast<int64_t>(p.framesPlayed) - pausedAt_;
            setPaused(paused_);
            return true;
        case Key::left:
        case Key::right: {
            // Several presses before the music gets there count from where it is going.
            const int32_t from = pendingOrder_ >= 0 ? pendingOrder_ : p.order;
            const int32_t to = k.key == Key::left ? std::max(from - 1, 0) : from + 1;
            if (to >= song.orders)
                return true;
            pendingOrder_ = to;
            requestOrder(to);
            return true;
        }
        case Key::other: break;
        }
        const char c = k.character;
        if (c == 'q' || c == 'Q') {
            next = Next::quit;
            return false;
        }
        if (c == 'n') {
            next = Next::following;
            return false;
        }
        if (c == 'p') {
            next = Next::previous;
            return false;
        }
        if (c == 'l') {
            looping_ = !looping_;
            setLooping(looping_);
            return true;
        }
        if (c == '!') {
            for (int ch = 0; ch < 32; ++ch)
                setChannelMuted(ch, false);
            return true;
        }
        if (c >= '0' && c <= '9') {
            const int ch = c == '0' ? 9 : c - '1';
            if (ch < song.channels)
                setChannelMuted(ch, !channelMuted(ch));
        }
        return true;
    }

    void draw(const Song& song, const PlaybackPosition& p) const
    {
        const int width = terminalColumns() - 1;
        const bool utf8 = terminalUtf8();
        const double rate = options_.rate;
        int64_t at = -1;
        if (p.order >= 0 && p.order < 256 && p.row >= 0 && p.row < 256)
            at = song.map.rowFrames[size_t(p.order) * 256 + size_t(p.row)];
        char fields[160];
        std::snprintf(fields, sizeof fields, "%sord %02d/%02d row %02d  %s/%s  %s", paused_ ? "paused  " : "", p.order,
                      song.orders, p.row, clock(at < 0 ? -1 : at / rate).c_str(),
                      clock(song.map.endFrame < 0 ? -1 : song.map.endFrame / rate).c_str(), looping_ ? "loop" : "once");
        const std::string right = fields;
        // One column a channel: a muted one shows x, the others their level.
        static const char* const bars[] = {" ",      "\u2581", "\u2582", "\u2583", "\u2584",
                                           "\u2585", "\u2586", "\u2587", "\u2588"};
        static const char ascii[] = " .:-=+*#@";
        // What the position leaves: the title keeps up to 12 columns, then one a channel for the
        // meters, then the rest of the title. Two spaces between the parts; the meters in [].
        const int room = width - int(right.size());
        const int channels = std::min(song.channels, 32);
        const int titleFirst = room >= 8 ? std::min(int(song.title.size()), 12) + 2 : 0;
        const int meterColumns = std::clamp(room - titleFirst - 4, 0, channels);
        std::string meters;
        for (int ch = 0; ch < meterColumns; ++ch) {
            // About 6 dB a step, from -48 dB up.
            int step = 0;
            if (p.levels[ch] > 0)
                step = std::clamp(int((20.0 * std::log10(p.levels[ch] / 255.0) + 48.0) / 6.0) + 1, 1, 8);
            if (channelMuted(ch))
                meters += 'x';
            else if (utf8)
                meters += bars[step];
            else
                meters += ascii[step];
        }
        const int titleRoom = room - (meterColumns > 0 ? meterColumns + 4 : 0) - 2;
        std::string title = song.title;
        if (titleRoom < 4)
            title.clear();
        else if (int(title.size()) > titleRoom)
            title = title.substr(0, size_t(titleRoom - 1)) + "~";
        std::string line = title.empty() ? right : title + "  " + right;
        if (meterColumns > 0)
            line += "  [" + meters + "]";
        if (int(right.size()) > width)
            line = right.substr(0, size_t(std::max(width, 0)));
        std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
        std::fflush(stderr);
    }

    PlayOptions options_;
    bool interactive_;
    bool looping_ = false;
    bool paused_ = false;
    int64_t pausedAt_ = 0;
    int64_t pausedFrames_ = 0;
    int32_t pendingOrder_ = -1;
};
}

int playFiles(const std::vector<std::string>& files, const PlayOptions& options)
{
    bool interactive = terminalInteractive();
    // The songs are read into memory and loaded from there; the device wants a source set.
    setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek, memorySourceTell);
    if (!openOutput(options.rate)) {
        std::fprintf(stderr, "qorvelint-xm: cannot open the sound device\n");
        return 1;
    }
    if (interactive)
        interactive = terminalStart();
    // Keep the status line tidy: a file's problems are said once even when it comes round again.
    std::vector<bool> failed(files.size(), false);
    bool anyFailed = false;
    Player player(options, interactive);
    int32_t index = 0;
    int32_t direction = 1;
    int32_t skipped = 0;
    while (index >= 0 && index < int32_t(files.size())) {
        if (stopSignal.load())
            break;
        Song song;
        if (failed[size_t(index)] || !player.load(files[size_t(index)], song)) {
            failed[size_t(index)] = true;
            anyFailed = true;
            // Every file refused: nothing left to play either way.
            if (++skipped >= int32_t(files.size()))
                break;
            index += direction;
            if (index < 0) {
                index = 0;
                direction = 1;
            }
            continue;
        }
        skipped = 0;
        const Next next = player.play(song);
        anyFailed |= next == Next::failed;
        if (next == Next::quit || next == Next::stopped || next == Next::failed)
            break;
        direction = next == Next::previous ? -1 : 1;
        index += direction;
        // Back from the first file: it starts again.
        if (index < 0) {
            index = 0;
            direction = 1;
        }
    }
    if (interactive) {
        std::fputs("\r\x1b[K", stderr);
        terminalRestore();
    }
    closeOutput();
    if (const int signal = stopSignal.load())
        return 128 + signal;
    return anyFailed ? 1 : 0;
}
