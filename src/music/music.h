#pragma once
// The music player: module source callbacks, XM loader, replayer, software mixer and the
// audio output with its streaming thread. The run sequence uses the functions in the first
// section; the records and the functions below them are shared by the player's own files,
// its tests and the qorvelint-xm tool.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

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

// ---- offline rendering ----------------------------------------------------------------
// The state openOutput sets, without a device (and without needing source callbacks).
bool openOffline(uint32_t rate);
// play without the pre-render, the device and the thread: renderBlock then gives the
// blocks exactly as the streaming thread would have rendered them, in order. False when
// the buffers cannot be allocated.
bool startOffline(Module* module);
// Renders the block at writeBlock into the ring and returns it (blockFrames stereo frames),
// then moves writeBlock on; null when no module is playing.
const int16_t* renderBlock();

// ---- output state ---------------------------------------------------------------------
constexpr int blockCount = 100;
constexpr int voiceCount = 256;
constexpr int mixedVoiceCount = 64;
constexpr int channelTableSize = 32;

struct OutputSizes {
    int32_t blockFrames;
    int32_t ringFrames;
    int32_t rampFrames;
};
// The sizes openOutput derives from a rate.
OutputSizes outputSizesFor(uint32_t rate);

extern uint32_t mixRate; // output frames per second
extern int32_t blockFrames;
extern int32_t ringFrames;
extern int32_t rampFrames;
extern float rampFramesReciprocal;
extern int32_t writeBlock; // next block to render

// What the streaming thread shares with the main thread; one writer each.
extern std::atomic<bool> stopRequested;
extern std::atomic<bool> rendering;
extern std::atomic<bool> threadFinished;
// Blocks rendered since the player started (for tests and the progress display).
extern std::atomic<uint32_t> blocksRendered;

struct PlaybackPosition {
    uint64_t framesPlayed; // frames the device has played since play
    int32_t order;         // order and row at the start of the block being played
    int32_t row;
};
// Where the device is; safe to call from the main thread while the thread runs.
PlaybackPosition playbackPosition();

// Turns a device byte count into the block it is playing.
int32_t playingBlockFor(uint64_t bytesPlayed);

// ---- records --------------------------------------------------------------------------
struct Sample {
    int16_t* data; // length + 8 frames, zero beyond the sample; null when empty
    uint32_t length;
    uint32_t loopStart;
    uint32_t loopLength;
    uint8_t volume;
    int8_t finetune;
    int32_t panning;
    uint8_t bits;
    uint8_t loopMode; // 1 none, 2 forward, 4 ping-pong
    int8_t relativeNote;
    bool adpcm; // stored as ModPlug 4-bit ADPCM (decoded by the loader)
};

enum : uint8_t { loopNone = 1, loopForward = 2, loopPingPong = 4 };

struct EnvelopePoint {
    uint16_t x;
    uint16_t y;
};

constexpr int maxEnvelopePoints = 12;

struct Instrument {
    int32_t sampleCount;
    Sample* samples[16];
    uint8_t sampleMap[96];
    EnvelopePoint volumeEnvelope[maxEnvelopePoints];
    EnvelopePoint panningEnvelope[maxEnvelopePoints];
    uint8_t volumePointCount, panningPointCount;
    uint8_t volumeSustain, volumeLoopStart, volumeLoopEnd;
    uint8_t panningSustain, panningLoopStart, panningLoopEnd;
    uint8_t volumeType, panningType;
    uint8_t vibratoType, vibratoSweep, vibratoDepth, vibratoRate;
    uint16_t fadeout;
};

enum : uint8_t { envelopeOn = 1, envelopeSustain = 2, envelopeLoop = 4 };

struct Cell {
    uint8_t note; // 0 none, 1..96, 0xFF key-off
    uint8_t instrument;
    uint8_t volume;
    uint8_t effect;
    uint8_t parameter;
};

// XM effect numbers: 0 to 9, then A = 10 ... X = 33.
enum : uint8_t {
    fxArpeggio = 0,
    fxPortaUp = 1,
    fxPortaDown = 2,
    fxTonePorta = 3,
    fxVibrato = 4,
    fxTonePortaVolumeSlide = 5,
    fxVibratoVolumeSlide = 6,
    fxTremolo = 7,
    fxSetPanning = 8,
    fxSampleOffset = 9,
    fxVolumeSlide = 10,
    fxPositionJump = 11,
    fxSetVolume = 12,
    fxPatternBreak = 13,
    fxExtended = 14, // the E commands below, by the parameter's high nibble
    fxSpeedTempo = 15,
    fxGlobalVolume = 16,
    fxGlobalVolumeSlide = 17,
    fxKeyOff = 20,
    fxEnvelopePosition = 21,
    fxPanningSlide = 25,
    fxMultiRetrig = 27,
    fxTremor = 29,
    fxExtraFinePorta = 33, // X1y up, X2y down
};

// The E commands (effect 14), by the parameter's high nibble.
enum : uint8_t {
    exFinePortaUp = 1,
    exFinePortaDown = 2,
    exVibratoControl = 4,
    exSetFinetune = 5,
    exPatternLoop = 6,
    exTremoloControl = 7,
    exSetPanning = 8,
    exRetrigger = 9,
    exFineVolumeUp = 10,
    exFineVolumeDown = 11,
    exNoteCut = 12,
    exNoteDelay = 13,
    exPatternDelay = 14,
};

// The X commands (effect 33), by the parameter's high nibble.
enum : uint8_t { xfExtraFineUp = 1, xfExtraFineDown = 2 };

struct Pattern {
    int32_t rows;
    Cell* cells; // rows x channelCount
};

struct Module {
    Pattern* patterns;
    Instrument* instruments;
    int32_t framesLeftInTick;
    int32_t framesPerTick;
    uint16_t songLength;
    uint16_t restartPosition;
    uint16_t channelCount;
    int32_t usedPatternCount;
    int32_t patternCount;
    uint16_t instrumentCount;
    uint16_t flags; // bit 0: linear frequency table
    uint16_t defaultSpeed;
    uint16_t defaultBpm;
    uint8_t orderTable[256];
    uint8_t initialGlobalVolume;
    // replayer state
    int32_t globalVolume;
    uint8_t globalVolumeSlide;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t orderPosition;
    int32_t patternDelayTicks;
    int32_t nextRow;
    int32_t nextOrder;
    // The row whose cells tick 0 read; its later ticks continue them even when E6y has
    // already moved row back for the loop.
    int32_t cellRow;
    void (*tickHandler)(Module*);
    SampleDataHook sampleDataHook;
};

struct Voice {
    int32_t index;
    int32_t frequency;
    int32_t volume;
    int32_t panning;
    uint32_t startOffset;
    const Sample* sample;
    int32_t volumeLeft;
    int32_t volumeRight;
    uint32_t position;
    uint32_t positionFraction;
    uint32_t stepFraction;
    uint32_t step;
    int32_t direction;
    int32_t rampTargetLeft;
    int32_t rampTargetRight;
    int32_t currentLeft;
    int32_t currentRight;
    float rampStepLeft;
    float rampStepRight;
    int32_t rampFramesLeft;
};

enum : uint8_t {
    freqChanged = 1,
    volumeChanged = 2,
    panChanged = 4,
    triggerNote = 8,
    resetPosition = 32,
};

struct Channel {
    uint8_t note;
    uint8_t updateFlags;
    Voice* voice;
    int32_t period;
    int32_t volume;
    int32_t panning;
    int32_t volumeOffset;
    int32_t periodOffset;
    int32_t volEnvTick, volEnvPoint, volEnvValue16, volEnvValue, volEnvSlope;
    uint8_t volEnvDone;
    int32_t panEnvTick, panEnvPoint, panEnvValue16, panEnvValue, panEnvSlope;
    uint8_t panEnvDone;
    int32_t fadeoutVolume;
    int32_t autoVibratoPos;
    int32_t autoVibratoSweep;
    uint8_t keyOff;
    uint8_t instrumentIndex;
    uint8_t realNote;
    int32_t notePeriod;
    uint8_t lastEffect;
    int32_t sampleOffset;
    uint8_t portaDownSpeed;
    uint8_t portaUpSpeed;
    uint8_t extraFineDown;
    uint8_t extraFineUp;
    uint8_t volumeSlide;
    uint8_t panSlide;
    uint8_t retrigVolume;
    uint8_t retrigInterval;
    int32_t portaTarget;
    uint8_t portaSpeed;
    int8_t vibratoPos;
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    int8_t tremoloPos;
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint8_t tremorCount;
    uint8_t tremorOn;
    uint8_t tremorOff;
    int32_t loopRow;
    int32_t loopCount;
    uint8_t waveControl;
    uint8_t fineVolumeSlide;
    uint8_t finePortaUp;
    uint8_t finePortaDown;
};

extern Sample emptySample;
extern Instrument emptyInstrument;
extern Voice voices[voiceCount];
extern Channel channels[channelTableSize];

// ---- loader stream ----------------------------------------------------------------------
struct ModuleStream;
ModuleStream* openStream(uint32_t name);
void closeStream(ModuleStream* stream);
uint32_t readStream(void* buffer, uint32_t count, ModuleStream* stream);
void seekStream(ModuleStream* stream, int32_t offset, int32_t origin);
int32_t tellStream(ModuleStream* stream);
bool moduleSourceReady();

// ---- mixer ------------------------------------------------------------------------------
void mixVoices(float* buffer, int32_t frames);
void convertToPcm16(int16_t* destination, const float* source, int32_t frames);
// Zeroes all voices and gives each its index and a step of 1.
void resetVoices();
// Turns the mixer's AVX2 path on (where the processor has it) or off; returns whether it is
// on. Both paths give the same output to the bit; the tests compare them.
bool setWideMixing(bool on);

// ---- replayer ---------------------------------------------------------------------------
int32_t framesPerTickFor(int32_t bpm, uint32_t rate);
void setBpm(Module* module, int32_t bpm);
void playTick(Module* module);
void processRow(Module* module);
void processTick(Module* module);
void applyVolumeColumn(Channel* channel, uint8_t command);
void resetChannelFromSample(Channel* channel, const Sample* sample);
// Resets the play state to the song's start (play's step 2 to 4).
void resetPlayState(Module* module);

int32_t amigaPeriod(int32_t note, int32_t finetune);
int32_t notePeriodFor(const Module* module, int32_t realNote, int32_t finetune);
// The frequency updateVoice derives from a period plus offset (before the 100 Hz floor).
int32_t frequencyFor(const Module* module, int32_t period, int32_t periodOffset);
void tonePortamento(Channel* channel);
void vibrato(Channel* channel);
void tremolo(Channel* channel);
void tremor(Channel* channel);
void autoVibrato(Channel* channel, const Instrument* instrument);

struct EnvelopeState {
    int32_t* tick;
    int32_t* point;
    int32_t* value16;
    int32_t* value;
    int32_t* slope;
    uint8_t* done;
};
struct EnvelopeDefinition {
    uint8_t type;
    uint8_t pointCount;
    const EnvelopePoint* points;
    uint8_t sustain;
    uint8_t loopStart;
    uint8_t loopEnd;
};
void stepEnvelope(Channel* channel, const EnvelopeState& state, const EnvelopeDefinition& definition, uint8_t flag);
// A 16.16 envelope value kept in 32 bits. Only an envelope position command before the first
// point takes it outside 0..64; its course is kept, saturating only far beyond 32 bits.
int32_t saturateEnvelope16(int64_t value16);
// The 0..64 value an envelope hands on, from its 16.16 value.
int32_t envelopeValue(int32_t value16);
void updateVoice(Channel* channel, const Sample* sample, const Module* module);
