// qorvelint-xm's --rules, --mute, --solo and --stems: parsed, and applied to a loaded song.
#include "mix_options.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {
constexpr int channelLimit = 32;

// Only one to three digits are accepted, so signs, spaces and empty text are refused and atoi
// cannot overflow; "032" is read as 32.
bool parseChannel(const std::string& text, int& channel)
{
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    channel = std::atoi(text.c_str());
    return channel >= 1 && channel <= channelLimit;
}
}

bool parseChannelList(const std::string& text, uint32_t& mask, std::string& error)
{
    // The mask starts from 0, so a second --mute or --solo replaces the first rather than adding
    // to it.
    mask = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-');
        int first = 0;
        int last = 0;
        // A lone number fills both ends, so the loop below sets one bit. In "2-4-6" the part after
        // the first dash, "4-6", fails the digit check, and "3-" or "-3" leave one side empty.
        const bool good = dash == std::string::npos
                              ? parseChannel(item, first) && parseChannel(item, last)
                              : parseChannel(item.substr(0, dash), first) && parseChannel(item.substr(dash + 1), last);
        if (!good || last < first) {
            error = "\"" + item + "\" is not a channel from 1 to 32 or a range of them like 2-4";
            return false;
        }
        // "2-5,8" sets bits 1 to 4 and bit 7, giving 0x9E. A trailing comma leaves an empty last
        // item, which is refused.
        for (int c = first; c <= last; ++c)
            mask |= uint32_t(1) << (c - 1);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

int takeMixOption(int argc, char** argv, int& i, Options& options, std::string& error)
{
    const std::string arg = argv[i];
    if (arg != "--rules" && arg != "--mute" && arg != "--solo" && arg != "--stems")
        return 0;
    if (i + 1 >= argc) {
        error = arg + (arg == "--rules"   ? " needs tracker or show"
                       : arg == "--stems" ? " needs a directory"
                                          : " needs channel numbers, like 1,3 or 2-4");
        return -1;
    }
    // The value is consumed before it is checked; a bad one ends the parse anyway.
    const std::string value = argv[++i];
    if (arg == "--rules") {
        if (value != "tracker" && value != "show") {
            error = "--rules needs tracker or show, not \"" + value + "\"";
            return -1;
        }
        options.rules = value == "show" ? PlayRules::show : PlayRules::tracker;
    } else if (arg == "--stems") {
        if (value.empty()) {
            error = "--stems needs a directory";
            return -1;
        }
        options.stems = value;
    } else if (!parseChannelList(value, arg == "--mute" ? options.mute : options.solo, error)) {
        error = arg + ": " + error;
        return -1;
    }
    return 1;
}

bool applyMixOptions(Module* m, const Options& options, std::string& error)
{
    setPlayRules(m, options.rules);
    const int channels = moduleInfo(m).channels;
    const uint32_t named = options.mute | options.solo;
    // Shifting a 32-bit value by 32 is undefined, and a 32-channel song holds every channel that
    // can be named, so the check runs only below that count. With 8 channels and channel 10 named,
    // named is 0x200, countl_zero gives 22 and highest is 10.
    if (channels < channelLimit && (named >> channels) != 0) {
        const int highest = 32 - std::countl_zero(named);
        error = "channel " + std::to_string(highest) + " is not in the song: it has " + std::to_string(channels) +
                (channels == 1 ? " channel" : " channels");
        return false;
    }
    const uint32_t muted = mutedChannelMask(options);
    // All 32 channels are set, so a channel muted earlier is unmuted when the options leave it in.
    for (int c = 0; c < channelLimit; ++c)
        setChannelMuted(c, muted >> c & 1);
    return true;
}

// A solo mutes every channel outside it, and --mute adds more: solo 0b101 with mute 0b100 mutes
// every channel except channel 1.
uint32_t mutedChannelMask(const Options& options) { return (options.solo ? ~options.solo : 0) | options.mute; }
