#pragma once
// The music player's interface: module source callbacks, XM loader, replayer, software mixer
// and the audio output with its streaming thread, as the show, the tools and the tests call
// them. A module is opaque here; what a tool wants to know about one it asks moduleInfo. The
// records and functions the player's own files share are in internal/, which the layers above
// do not see.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Module;

// ---- run sequence -------------------------------------------------------------------
// The show, with sound on:
//   setMemorySong(song->data, song->size);   // embeddedAsset("song.xm")
//   setModuleSource(memorySourceOpen, memorySourceClose, memorySourceRead, memorySourceSeek,
//                   memorySourceTell);
//   openOutput(44100) or "Couldn't initialize soundcard."; loadModule(0, nullptr) or
//   "Couldn't load module."; ... startClock(); play(module) or "Couldn't initialize
//   soundcard."; ... frame loop ...
//   freeModule(module); closeOutput();
// Module source callbacks. sourceRead takes the handle last; the others take it first.
using SourceOpenFn = void* (*)(uint32_t name);
using SourceCloseFn = void (*)(void* handle);
using SourceReadFn = uint32_t (*)(void* buffer, uint32_t count, void* handle);
using SourceSeekFn = void (*)(void* handle, int32_t offset, int32_t origin);
using SourceTellFn = int32_t (*)(void* handle);

// Stores all five when none is null; otherwise clears all five.
void setModuleSource(SourceOpenFn open, SourceCloseFn close, SourceReadFn read, SourceSeekFn seek, SourceTellFn tell);

// The in-memory source: the song the memory callbacks serve. The bytes stay the caller's.
void setMemorySong(const uint8_t* data, size_t size);
void* memorySourceOpen(uint32_t name);
void memorySourceClose(void* handle);
// Copies what lies between the position and the song's end, at most count bytes.
uint32_t memorySourceRead(void* buffer, uint32_t count, void* handle);
void memorySourceSeek(void* handle, int32_t offset, int32_t origin);
int32_t memorySourceTell(void* handle);

using SampleDataHook = void (*)(void* buffer, uint32_t byteCount, int bits, int instrumentIndex, int sampleIndex);

// Opens the sound device for 16-bit stereo at the rate; false when a source callback is
// unset, the rate is unusable or there is no device.
bool openOutput(uint32_t rate);
// Reads an XM song through the source callbacks; null when it cannot be read or is invalid
// (lastLoadStatus says why).
Module* loadModule(uint32_t name, SampleDataHook sampleDataHook);
// Renders two seconds ahead, starts the device looping the ring and starts the thread.
// False, with no thread running, when the play buffers cannot be allocated or the thread
// cannot be started.
bool play(Module* module);
// Ends the streaming thread and releases the play buffers; the device keeps looping.
bool stop(Module* module);
// Stops playback and releases the module.
bool freeModule(Module* module);
// Stops any playback, silences and closes the device, releases the ring.
void closeOutput();

// ---- why a load failed -----------------------------------------------------------------
enum class XmStatus {
    ok,
    cannotOpen,            // the source could not be opened
    notXm,                 // no "Extended Module: " signature
    headerEndsEarly,       // the file ends inside the song header
    headerTooLong,         // count: a song header size that no 32-bit offset reaches
    tooManyChannels,       // count: above 32
    songTooLong,           // count: above 256 orders
    tooManyPatterns,       // count: above 256
    tooManyInstruments,    // count: above 128
    patternEndsEarly,      // pattern
    tooManyRows,           // pattern, count: above 256
    instrumentEndsEarly,   // instrument
    instrumentTooLong,     // instrument, count: a header size that no 32-bit offset reaches
    tooManySamples,        // instrument, count: above 32
    sampleHeaderEndsEarly, // instrument, sample
    sampleEndsEarly,       // instrument, sample: its data
    sampleTooLarge,        // instrument, sample: a data size that no 32-bit offset reaches
    vorbisSample,          // instrument, sample: Ogg Vorbis data (OXM)
    outOfMemory,
};

struct XmLoadStatus {
    XmStatus status;
    int32_t pattern;    // from 0, as the order table numbers them; -1 when none
    int32_t instrument; // from 1, as the cells number them; -1 when none
    int32_t sample;     // from 0 within its instrument; -1 when none
    uint32_t count;     // the count or size that was refused
};

// Why the last loadModule returned null; ok after one that loaded.
XmLoadStatus lastLoadStatus();
// The reason in a few words, for a person: "pattern 3 ends early", "40 channels (at most 32)".
std::string xmStatusText(const XmLoadStatus& status);

// ---- sample data that ends early ---------------------------------------------------------
// A file that ends inside its sample data still loads: the frames it holds play, the rest
// of that sample is silence, and the samples and instruments after it are empty.
struct XmShortSample {
    int32_t instrument;    // from 1; -1 when the last load lacked nothing
    int32_t sample;        // from 0 within its instrument
    uint64_t missingBytes; // of that sample's stored data
};
// What the last loadModule that succeeded found missing.
XmShortSample lastShortSample();
// "sample 3 of instrument 7 ends 75 bytes early; played as silence"; "" when nothing was missing.
std::string xmShortSampleText(const XmShortSample& shortfall);

// ---- songs in memory (tools and tests) ------------------------------------------------
// Loads a song from bytes through the in-memory source, whose callbacks it installs. The
// bytes are read only during the call.
Module* loadModuleFromMemory(const uint8_t* data, size_t size);

// ---- the rules a song is played by ---------------------------------------------------
// The show's own, or the trackers' where those differ and the players musicians compare with
// (xmp, openmpt123) agree (the list is ReplayRules in internal/module.h): a key-off on an
// instrument without a volume envelope then only sets the volume to 0, so a later volume
// command sounds the note again, and so on. A module is loaded with the show's rules; the
// change applies from the next tick.
enum class PlayRules { show, tracker };
void setPlayRules(Module* module, PlayRules rules);

// ---- offline rendering ----------------------------------------------------------------
// The state openOutput sets, without a device (and without needing source callbacks).
bool openOffline(uint32_t rate);
// play without the pre-render, the device and the thread: renderBlock then gives the
// blocks exactly as the streaming thread would have rendered them, in order. False when
// the buffers cannot be allocated.
bool startOffline(Module* module);
// Renders the next block of the ring and returns it (outputBlockFrames() stereo frames);
// null when no module is playing.
const int16_t* renderBlock();
// The block renderBlock last returned as the mixer made it, before the conversion to 16 bits
// (outputBlockFrames() interleaved stereo frames, 32768 = full scale); null before the first.
const float* renderedBlockFloats();

// ---- channels apart ------------------------------------------------------------------
// From the next play or startOffline on, keep every block channel by channel as well: the mix
// (renderedBlockFloats) is then made of the channels' blocks added in channel order, rounded
// to float at each sum, so that they add up to it exactly (a channel muted from the start
// gives silence; setChannelMuted is below). Off by default: the plain mix adds the voices
// straight into one block.
void setChannelBlocks(bool on);
// One channel's part (from 0) of the block renderBlock last returned, as renderedBlockFloats
// gives the mix; null when channel blocks are off, the channel is not in the song, or nothing
// has been rendered.
const float* renderedChannelFloats(int channel);

// ---- output state ---------------------------------------------------------------------
// Stereo frames in a block (20 ms at the rate openOutput or openOffline was given).
int32_t outputBlockFrames();
// Blocks rendered since play or startOffline, the ring's first filling included; safe to
// call from any thread.
uint32_t renderedBlockCount();

struct PlaybackPosition {
    uint64_t framesPlayed; // frames the device has played since play
    int32_t order;         // order and row at the start of the block being played
    int32_t row;
    uint32_t songEnds;  // song ends passed before that block (with watchLive)
    bool finished;      // the song had ended there with looping off (with watchLive)
    uint8_t levels[32]; // each channel's loudest moment in it, 0..255 (with setMetering)
};
// Where the device is; safe to call from the main thread while the thread runs.
PlaybackPosition playbackPosition();

// ---- one pass through the song ----------------------------------------------------------
// Watches the song's row starts so that the frame where it first returns to a row it has
// already played is known: the end of one pass through the order list (of the given number
// of passes, each from where the one before returned to). A song whose pattern loops bring
// it back to a state it was in can never leave them: it ends there. Installs itself as the
// module's tick handler; works the same on the streaming thread.
void watchSongEnd(Module* module, int32_t passes = 1);
// The frame at which the song loops, or -1 while it has not.
int64_t songEndFrame();
// Whether that end is where pattern loops repeat a state: a song without an end of its own.
bool songNeverEnds();

struct SongLength {
    int64_t frames; // to the end, or maxFrames when it has none before; -1 when not scanned
    bool ended;     // an end was found within maxFrames
    bool neverEnds; // that end is a repeated state of pattern loops
};
// The song's length at the rate, by running the replayer alone (no mixing) from the start, or
// from row 0 of startOrder as startAtOrder lands there (the first pass then ends where a pass
// from the start ends): the frame the watch above would give a render. Leaves nothing playing.
SongLength scanSongLength(Module* module, uint32_t rate, int32_t passes, int64_t maxFrames, int32_t startOrder = 0);

// ---- what a loaded song holds -------------------------------------------------------------
struct ModuleInfo {
    int32_t channels;
    int32_t orders; // the song length
    int32_t restartPosition;
    int32_t patterns;
    int32_t instruments;
    int32_t emptyInstruments; // instruments without samples
    int32_t samples;
    int32_t forwardLoops;   // samples looped forward
    int32_t pingPongLoops;  // samples looped back and forth
    int32_t speed;          // ticks per row at the start
    int32_t tempo;          // beats per minute at the start
    bool linearFrequencies; // the linear frequency table, else Amiga periods
};
ModuleInfo moduleInfo(const Module* module);

// The names a song file carries, which the player itself never reads: the song's title, the
// tracker that wrote it, and each instrument's name with its samples' names (all of them,
// also those beyond the 16 that play). Unprintable bytes read as spaces, trailing spaces
// dropped. Read from the bytes of a file that loaded; a file that ends early gives the names
// up to there.
struct ModuleNames {
    std::string title;
    std::string tracker;
    std::vector<std::string> instruments;
    std::vector<std::vector<std::string>> samples; // per instrument
};
ModuleNames moduleNames(const uint8_t* data, size_t size);

// ---- channels ---------------------------------------------------------------------------
// A muted channel (from 0) goes on playing unheard: its notes, effects and positions run as
// before. It leaves the mix over a short ramp and is back, over one, when unmuted; muted
// before the song starts, it is never heard (as if the song lacked it). Safe from any thread.
void setChannelMuted(int channel, bool muted);
bool channelMuted(int channel);

// ---- interactive playback -----------------------------------------------------------------
// What a player that takes keys needs while the streaming thread runs. The run sequence:
//   openOutput(rate); m = loadModule...; map = mapSong(m); setPlaybackLead(150);
//   setMetering(true); watchLive(m); [requestOrder(start);] play(m);
//   ... requestOrder / setPaused / setLooping / setChannelMuted from the main thread,
//   playbackPosition (order, row, song ends, levels) for the display ...; freeModule(m).
// A requestOrder made before play is where play starts.
// A render that starts at an order: openOffline(rate); mapSong(m); startOffline(m);
//   watchSongEnd(m, passes); startAtOrder(m, order); renderBlock ...
struct SongMap {
    int64_t endFrame;               // where one pass through the song ends; -1 if not within an hour
    std::vector<int64_t> rowFrames; // [order * 256 + row]: the frame a pass first reaches it, or -1
};
// Works through one pass of the song tick by tick without mixing, at the rate of the last
// openOutput or openOffline, and keeps the speed, tempo and global volume the pass has where it
// first reaches each order: a jump or a start there takes them. Not while anything plays.
SongMap mapSong(Module* module);
// The streaming thread keeps only about this much rendered ahead of the device instead of the
// whole ring (two seconds), so that a pause, a mute or a jump is heard that much later at most;
// 0 (the default) keeps the whole ring ahead, as the show plays. Set before play.
void setPlaybackLead(int32_t milliseconds);
// Installs the tick handler that takes the requests below (over the song-end watch, which it
// sets up for that many passes); before play.
void watchLive(Module* module, int32_t passes = 1);
// The music goes to row 0 of the order at once: the thread takes the request before its next
// block and renders again what it had rendered ahead (with a lead; without one the jump is
// heard after the ring). The song-end watch counts the rows a pass plays before that order as
// played. The last request wins; an order beyond the song is ignored. Any thread.
void requestOrder(int32_t order);
// Paused, the module stands still and the device plays silence once what was rendered ahead
// has played. Any thread.
void setPaused(bool paused);
// At the song's end (where it comes round to a row it has played): go on at its restart
// position (the default), or fade out over a ramp and stay silent. Any thread.
void setLooping(bool looping);
// Keeps each channel's level for playbackPosition to report; costs a few reads a voice.
void setMetering(bool on);
// The position of an offline render just started (startOffline): row 0 of the order, as
// requestOrder lands there. False for an order beyond the song or while the thread runs.
bool startAtOrder(Module* module, int32_t order);
