// The piece: A minor, 144 BPM (8 rows a beat, 32 a bar), composed as one stream of rows that
// follows the show's cuts (cues/cues.h); every section starts on the row nearest its cut and
// restarts the bar grid there. The stream is cut into 64-row patterns played in order.
#include <algorithm>
#include <sstream>
#include <string_view>

#include "cues/cues.h"
#include "song.h"

namespace songgen {
namespace {

enum Channel { kKick, kClap, kHat, kOpenHat, kBass, kPad1, kPad2, kPad3, kLead, kArp, kEcho, kStab, kFx, kTom };
enum Instrument { iKick = 1, iClap, iHat, iOpenHat, iBass, iPad, iLead, iPluck, iNoise, iStab, iTom, iBell };

constexpr int kBar = 32;
constexpr int kBeat = 8;

// Show seconds to the nearest row at 19.2 rows a second.
constexpr int rowAt(int tenths) { return (tenths * 192 / 10 + 5) / 10; }

// "A4", "C#5", "Bb3" -> XM note number (C-0 = 1).
int pitch(std::string_view name)
{
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int semitone = base[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        ++semitone, ++i;
    else if (name[i] == 'b')
        --semitone, ++i;
    return 12 * (name[i] - '0') + semitone + 1;
}

struct Chord {
    int bass;   // low root for the bass
    int pad[3]; // voicing around middle C
    int arp[4]; // arpeggio tones, low to high
    int stab;   // root for the fifth stab
};

Chord chord(const char* bassNote, std::initializer_list<const char*> padNotes,
            std::initializer_list<const char*> arpNotes, const char* stabNote)
{
    Chord c{};
    c.bass = pitch(bassNote);
    int i = 0;
    for (const char* p : padNotes)
        c.pad[i++] = pitch(p);
    i = 0;
    for (const char* a : arpNotes)
        c.arp[i++] = pitch(a);
    c.stab = pitch(stabNote);
    return c;
}

const Chord kAm = chord("A1", {"A3", "C4", "E4"}, {"A4", "C5", "E5", "A5"}, "A3");
const Chord kF = chord("F1", {"A3", "C4", "F4"}, {"F4", "A4", "C5", "F5"}, "F3");
const Chord kC = chord("C2", {"G3", "C4", "E4"}, {"G4", "C5", "E5", "G5"}, "C4");
const Chord kG = chord("G1", {"G3", "B3", "D4"}, {"G4", "B4", "D5", "G5"}, "G3");
const Chord kEm = chord("E1", {"G3", "B3", "E4"}, {"E4", "G4", "B4", "E5"}, "E3");
const Chord kDm = chord("D2", {"A3", "D4", "F4"}, {"A4", "D5", "F5", "A5"}, "D4");

using Progression = std::vector<Chord>;
const Progression kMain = {kAm, kF, kC, kG};
const Progression kLift = {kF, kG, kEm, kAm};
const Progression kDrive = {kDm, kF, kC, kG};

// Melodies: "note:sixteenths", "r:sixteenths" is a rest (the note before it is released).
const char* const kThemeA = "E5:3 A5:3 E5:2 D5:2 C5:2 B4:2 C5:2 "
                            "A4:3 C5:3 F5:2 E5:4 C5:4 "
                            "G4:3 C5:3 E5:2 G5:4 E5:2 C5:2 "
                            "D5:3 B4:3 G4:2 B4:2 D5:2 G5:4 "
                            "E5:3 A5:3 E5:2 D5:2 C5:2 B4:2 C5:2 "
                            "A4:3 C5:3 F5:2 A5:4 G5:2 F5:2 "
                            "E5:3 G5:3 C6:2 B5:2 G5:2 E5:4 "
                            "D5:6 B4:2 G4:4 r:4";
const char* const kThemeB = "A4:3 C5:3 F5:2 E5:4 C5:4 "
                            "D5:3 B4:3 G4:2 B4:4 D5:4 "
                            "E5:3 G5:3 B5:2 A5:4 G5:4 "
                            "E5:8 r:4 A4:2 B4:2 "
                            "A4:3 C5:3 F5:2 G5:4 A5:4 "
                            "G5:3 F5:3 D5:2 B4:4 G5:4 "
                            "E5:6 G5:2 B5:4 G5:4 "
                            "A5:12 r:4";
// The drive section answers the stabs with short phrases.
const char* const kThemeC = "r:4 A5:2 F5:2 D5:4 F5:4 "
                            "r:4 C6:2 A5:2 F5:4 A5:4 "
                            "r:4 G5:2 E5:2 C5:4 E5:2 G5:2 "
                            "B5:6 A5:2 G5:4 D5:4";

struct Note {
    int pitch; // 0 = rest
    int sixteenths;
};

std::vector<Note> melody(const char* text)
{
    std::vector<Note> out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const size_t colon = token.find(':');
        const int len = std::stoi(token.substr(colon + 1));
        const std::string name = token.substr(0, colon);
        out.push_back({name == "r" ? 0 : pitch(name), len});
    }
    return out;
}

class Score {
public:
    // A note at its sample's default volume needs no volume column.
    explicit Score(const std::vector<InstrumentDef>& instruments) : cells_(static_cast<size_t>(kSongRows) * kChannels)
    {
        for (const InstrumentDef& ins : instruments)
            defaultVolume_.push_back(ins.samples.empty() ? -1 : ins.samples[0].volume);
    }

    // Writes outside [begin, end) are dropped: they belong to a neighbouring section.
    void limit(int begin, int end)
    {
        begin_ = begin;
        end_ = end;
    }

    void note(int row, int ch, int pitch, int instrument, int volume = -1)
    {
        if (Cell* c = at(row, ch)) {
            c->note = static_cast<uint8_t>(pitch);
            c->instrument = static_cast<uint8_t>(instrument);
            volume = std::clamp(volume, -1, 64);
            const bool asDefault =
                volume < 0 || mixLevel(volume) == defaultVolume_[static_cast<size_t>(instrument) - 1];
            c->volume = asDefault ? 0 : static_cast<uint8_t>(0x10 + mixLevel(volume));
        }
    }
    void off(int row, int ch)
    {
        if (Cell* c = at(row, ch))
            *c = Cell{kKeyOff, 0, 0, 0, 0};
    }
    void volume(int row, int ch, int volume)
    {
        if (Cell* c = at(row, ch))
            c->volume = static_cast<uint8_t>(0x10 + mixLevel(std::clamp(volume, 0, 64)));
    }
    void effect(int row, int ch, int effect, int parameter)
    {
        if (Cell* c = at(row, ch)) {
            c->effect = static_cast<uint8_t>(effect);
            c->parameter = static_cast<uint8_t>(parameter);
        }
    }
    void clear(int from, int to, int ch)
    {
        for (int r = from; r < to; ++r)
            if (Cell* c = at(r, ch))
                *c = Cell{};
    }
    bool busy(int row, int ch)
    {
        Cell* c = at(row, ch);
        return c && !c->empty();
    }
    std::vector<Cell> take() { return std::move(cells_); }

private:
    Cell* at(int row, int ch)
    {
        if (row < begin_ || row >= end_ || row < 0 || row >= kSongRows)
            return nullptr;
        return &cells_[static_cast<size_t>(row) * kChannels + ch];
    }
    std::vector<Cell> cells_;
    std::vector<int> defaultVolume_;
    int begin_ = 0, end_ = kSongRows;
};

struct Section {
    int start, end;
    int bars() const { return (end - start + kBar - 1) / kBar; }
};

// ---- parts -------------------------------------------------------------------------------

enum DrumStyle { kFourFloor, kHalfTime };

void drums(Score& s, const Section& sec, DrumStyle style, int hatVolume = 40)
{
    for (int r = sec.start; r < sec.end; ++r) {
        const int inBar = (r - sec.start) % kBar;
        if (inBar % (style == kFourFloor ? kBeat : 2 * kBeat) == 0)
            s.note(r, kKick, pitch("C4"), iKick);
        if (style == kHalfTime ? inBar == 16 : (inBar == 8 || inBar == 24))
            s.note(r, kClap, pitch("C4"), iClap);
        // Every fourth bar ends with a pickup clap.
        if (style == kFourFloor && inBar == 30 && (r - sec.start) / kBar % 4 == 3)
            s.note(r, kClap, pitch("C4"), iClap, 26);
        if (inBar % 2 == 0 && inBar % kBeat != 4)
            s.note(r, kHat, pitch("C4"), iHat, inBar % 4 == 2 ? hatVolume : hatVolume * 2 / 3);
        if (inBar % kBeat == 4 && style != kHalfTime)
            s.note(r, kOpenHat, pitch("C4"), iOpenHat);
        if (style == kHalfTime && inBar % kBeat == 4)
            s.note(r, kHat, pitch("C4"), iHat, hatVolume + 6);
    }
}

enum BassStyle { kRolling, kOffbeat, kHeld };

void bass(Score& s, const Section& sec, const Progression& prog, BassStyle style, int volume = 50)
{
    for (int bar = 0; bar < sec.bars(); ++bar) {
        const Chord& c = prog[bar % prog.size()];
        const int b0 = sec.start + bar * kBar;
        if (style == kHeld) {
            s.note(b0, kBass, c.bass + 12, iBass, volume);
            continue;
        }
        for (int beat = 0; beat < 4; ++beat) {
            const int r = b0 + beat * kBeat;
            s.off(r, kBass); // duck under the kick
            if (style == kRolling) {
                s.note(r + 2, kBass, c.bass, iBass, volume);
                s.note(r + 4, kBass, c.bass + 12, iBass, volume - 6);
                s.note(r + 6, kBass, c.bass, iBass, volume);
            } else {
                s.note(r + 4, kBass, c.bass + (beat == 3 ? 12 : 0), iBass, volume);
            }
        }
    }
}

// Chords a bar long; a voice that keeps its pitch across the bar line is held, not restruck.
void pads(Score& s, const Section& sec, const Progression& prog, int volume)
{
    for (int bar = 0; bar < sec.bars(); ++bar) {
        const Chord& c = prog[bar % prog.size()];
        const Chord& before = prog[(bar + prog.size() - 1) % prog.size()];
        for (int v = 0; v < 3; ++v)
            if (bar == 0 || c.pad[v] != before.pad[v])
                s.note(sec.start + bar * kBar, kPad1 + v, c.pad[v], iPad, volume);
    }
}

// The pads duck under every kick and swell back over the beat, as if side-chained.
void pump(Score& s, const Section& sec, int volume)
{
    for (int r = sec.start; r < sec.end; r += kBeat)
        for (int v = 0; v < 3; ++v) {
            s.volume(r, kPad1 + v, volume / 3);
            s.volume(r + 2, kPad1 + v, volume * 2 / 3);
            s.volume(r + 4, kPad1 + v, volume);
        }
}

void padsOff(Score& s, int row)
{
    for (int v = 0; v < 3; ++v)
        s.off(row, kPad1 + v);
}

// An arpeggio over the chord tones, sixteenths by default, accented on the beat.
void arp(Score& s, const Section& sec, const Progression& prog, int ch, int instrument, int volume, int stepRows = 2)
{
    static const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int r = sec.start, i = 0; r < sec.end; r += stepRows, ++i) {
        const Chord& c = prog[((r - sec.start) / kBar) % prog.size()];
        const int accent = ((r - sec.start) % kBeat == 0) ? 8 : 0;
        s.note(r, ch, c.arp[order[i % 8]], instrument, volume + accent);
    }
}

// The lead melody, with a quieter bell an octave up three rows behind it.
void lead(Score& s, int start, const char* text, int transpose, int volume, bool echo = true)
{
    int r = start;
    for (const Note& n : melody(text)) {
        if (n.pitch) {
            s.note(r, kLead, n.pitch + transpose, iLead, volume);
            // The echo sparkles an octave up unless that would be shrill.
            const int echoPitch = n.pitch + transpose + (n.pitch + transpose + 12 <= pitch("C6") ? 12 : 0);
            if (echo)
                s.note(r + 3, kEcho, echoPitch, iBell, volume / 2);
        } else {
            s.off(r, kLead);
        }
        r += n.sixteenths * 2;
    }
}

void stabs(Score& s, const Section& sec, const Progression& prog, int volume)
{
    // 3 + 3 + 2 eighths: the rhythm the themes share.
    static const int hits[] = {0, 12, 24};
    for (int bar = 0; bar < sec.bars(); ++bar)
        for (int h : hits)
            s.note(sec.start + bar * kBar + h, kStab, prog[bar % prog.size()].stab, iStab, volume);
}

void crash(Score& s, int row, int ch = kFx, int volume = 44)
{
    s.note(row, ch, pitch("C5"), iNoise, volume * 4 / 5);
    s.off(row + 2, ch);
}

// Noise rising a semitone at a time (at most every two rows, about sixteen steps in all),
// louder as it goes, up to the section end.
void riser(Score& s, int from, int to, int startPitch, int startVolume, int endVolume)
{
    const int stride = std::max(2, (to - from) / 16);
    const int steps = (to - from) / stride;
    for (int i = 0; i < steps; ++i)
        s.note(from + stride * i, kFx, startPitch + i, iNoise,
               startVolume + (endVolume - startVolume) * i / std::max(1, steps - 1));
}

// The fill that leads into the next section: a clap roll that doubles its rate, falling toms
// and a riser; the kick drops out for the last beat.
void fill(Score& s, const Section& sec, int rows = 16)
{
    const int from = sec.end - rows;
    for (int ch : {kClap, kHat, kOpenHat})
        s.clear(from, sec.end, ch);
    s.clear(sec.end - kBeat, sec.end, kKick);
    for (int r = from; r < sec.end; ++r) {
        const int left = sec.end - r;
        if (left > 8 && (left % 2))
            continue;
        s.note(r, kClap, pitch("C4"), iClap, 18 + 22 * (r - from) / rows);
    }
    static const char* const toms[] = {"G4", "E4", "C4", "A3"};
    for (int i = 0; i < 4; ++i)
        s.note(sec.end - 8 + 2 * i, kTom, pitch(toms[i]), iTom, 34);
    riser(s, sec.end - 2 * rows, sec.end, pitch("C4"), 4, 28);
}

// ---- sections ----------------------------------------------------------------------------

// 0 to 14 s: a pad swelling out of silence, a bell answered by its echo, booms on the countdown
// numbers (2, 6, 10 s), hits on the scene glimpses (5, 9, 13 s), then a build on the drop's grid.
void intro(Score& s, const Section& sec)
{
    const int three = rowAt(10 * cues::countdown[0]), two = rowAt(10 * cues::countdown[1]),
              one = rowAt(10 * cues::countdown[2]);
    const int hits[3] = {rowAt(10 * cues::glimpses[0]), rowAt(10 * cues::glimpses[1]), rowAt(10 * cues::glimpses[2])};
    const int drop = sec.end;

    // Pad: A minor out of silence, F at "2...", G at "1...".
    for (int v = 0; v < 3; ++v)
        s.note(0, kPad1 + v, kAm.pad[v], iPad, 6);
    for (int r = 12; r < two; r += 12)
        for (int v = 0; v < 3; ++v)
            s.effect(r, kPad1 + v, 0xA, 0x10);
    for (int v = 0; v < 3; ++v)
        s.note(two, kPad1 + v, kF.pad[v], iPad, 26);
    for (int v = 0; v < 3; ++v)
        s.note(one, kPad1 + v, kG.pad[v], iPad, 28);
    padsOff(s, hits[2]); // the pad and the drone drain away after the last glimpse

    // Bell phrase on a one-second grid, its echo five rows later on the pluck.
    struct Bell {
        int row;
        const char* note;
        int volume;
    };
    const Bell bells[] = {{0, "E5", 14},   {19, "C5", 14},  {three, "A5", 26}, {57, "G5", 18},
                          {77, "E5", 20},  {two, "F5", 28}, {134, "E5", 20},   {153, "C5", 22},
                          {one, "D5", 30}, {211, "B4", 24}, {230, "G4", 22}};
    for (const Bell& b : bells) {
        s.note(b.row, kLead, pitch(b.note), iBell, b.volume);
        s.note(b.row + 5, kEcho, pitch(b.note), iPluck, b.volume / 2);
    }

    // Countdown booms: the tom two octaves down.
    for (int r : {three, two, one})
        s.note(r, kTom, pitch("C2"), iTom, 50);

    // Glimpse hits: stab, kick and crash; the last, a second before the drop, is lighter and has
    // no kick, so the drop stands out.
    const Chord* hitChords[3] = {&kAm, &kF, &kG};
    for (int i = 0; i < 3; ++i) {
        s.note(hits[i], kStab, hitChords[i]->stab, iStab, i < 2 ? 32 + 2 * i : 30);
        if (i < 2)
            s.note(hits[i], kKick, pitch("C4"), iKick, 44 + 6 * i);
        crash(s, hits[i], kOpenHat, 20 + 2 * i);
    }

    // The build, on the drop's grid (drop row minus whole beats).
    const int gridStart = drop - 19 * kBeat; // first beat after "2..."
    for (int r = gridStart; r < drop - 4; r += 4) {
        const Chord& c = r < one ? kF : kG;
        s.note(r, kArp, c.arp[((r - gridStart) / 4) % 4], iPluck, 8 + 16 * (r - gridStart) / (drop - gridStart));
    }
    s.note(one, kBass, kG.bass + 12, iBass, 30);
    s.off(hits[2], kBass);
    for (int r = one + 13; r < drop - 4; r += 4)
        if (!s.busy(r, kKick))
            s.note(r, kHat, pitch("C4"), iHat, 10 + 16 * (r - one) / (drop - one));
    // Claps: every beat, then eighths, sixteenths, and rows.
    for (int r = drop - 8 * kBeat; r < drop - 4;) {
        const int left = drop - r;
        s.note(r, kClap, pitch("C4"), iClap, 12 + 14 * (r - (drop - 8 * kBeat)) / (8 * kBeat));
        r += left > 32 ? 8 : left > 16 ? 4 : left > 8 ? 2 : 1;
    }
    riser(s, one + 13, drop - 4, pitch("C3"), 4, 16);
    s.effect(drop - 4, kFx, 0xC, 0); // the breath before the drop
    s.effect(drop - 4, kOpenHat, 0xC, 0);
}

// 14 to 29 s: the drop.
void dropA(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 52);
    drums(s, sec, kFourFloor);
    bass(s, sec, kMain, kRolling);
    pads(s, sec, kMain, 28);
    pump(s, sec, 28);
    arp(s, sec, kMain, kArp, iPluck, 22);
    lead(s, sec.start, kThemeA, 0, 38);
    fill(s, sec);
}

// 29 to 42 s: half-time, a bell arpeggio with the pluck as its echo.
void crystal(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 44);
    drums(s, sec, kHalfTime, 26);
    bass(s, sec, kLift, kOffbeat, 40);
    pads(s, sec, kLift, 32);
    arp(s, sec, kLift, kArp, iBell, 20, 4);
    Section echo{sec.start + 3, sec.end};
    arp(s, echo, kLift, kEcho, iPluck, 12, 4);
    // A quiet first look at the second theme, which the next section plays in full.
    lead(s, sec.start + 4 * kBar, "A4:3 C5:3 F5:2 E5:4 C5:4 D5:3 B4:3 G4:2 B4:4 D5:4 E5:3 G5:3 B5:2 A5:4 G5:4 r:4", 0,
         26, false);
    fill(s, sec);
}

// 42 to 58 s: the second theme over the lifting progression.
void themeB(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 48);
    drums(s, sec, kFourFloor);
    bass(s, sec, kLift, kRolling);
    pads(s, sec, kLift, 28);
    arp(s, sec, kLift, kArp, iPluck, 20);
    lead(s, sec.start, kThemeB, 0, 38);
    fill(s, sec, 20);
}

// 58 to 79 s: the peak: main theme twice, stabs, the theme an octave up at the end.
void peak(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 52);
    drums(s, sec, kFourFloor, 34);
    bass(s, sec, kMain, kRolling, 46);
    pads(s, sec, kMain, 28);
    pump(s, sec, 28);
    arp(s, sec, kMain, kArp, iPluck, 22);
    stabs(s, sec, kMain, 26);
    lead(s, sec.start, kThemeA, 0, 40);
    lead(s, sec.start + 8 * kBar, kThemeA, 12, 36);
    s.off(sec.end - 16, kLead);
    fill(s, sec, 19);
}

// 79 to 85 s: the break: the drums stop, pads and a slow lead, then kicks, claps and a long riser
// build into the second drop.
void breakdown(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 40);
    s.note(sec.start, kKick, pitch("C4"), iKick, 56);
    s.off(sec.start, kBass);
    s.off(sec.start, kLead);
    const Progression prog = {kF, kG, kAm, kAm};
    pads(s, sec, prog, 30);
    arp(s, sec, prog, kArp, iPluck, 16, 4);
    bass(s, sec, prog, kHeld, 34);
    lead(s, sec.start, "A5:8 G5:4 E5:4 F5:8 E5:4 D5:4 E5:16 r:16", -12, 30);
    for (int r = sec.end - 32; r < sec.end - 2; r += 4)
        s.note(r, kKick, pitch("C4"), iKick, 20 + (r - sec.end + 32));
    fill(s, sec, 32);
}

// 85 to 100 s: the second drop, main theme, its second half an octave up.
void dropB(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 52);
    drums(s, sec, kFourFloor, 32);
    bass(s, sec, kMain, kRolling, 46);
    pads(s, sec, kMain, 28);
    pump(s, sec, 28);
    arp(s, sec, kMain, kArp, iPluck, 22);
    lead(s, sec.start, kThemeA, 0, 38);
    // The second half restarts the theme an octave up, in place of the first half's answer.
    s.clear(sec.start + 4 * kBar, sec.end, kLead);
    s.clear(sec.start + 4 * kBar, sec.end, kEcho);
    lead(s, sec.start + 4 * kBar, kThemeA, 12, 34);
    s.off(sec.start + 8 * kBar, kLead);
    fill(s, sec);
}

// 100 to 114 s: the drive: stabs in the shared rhythm, answered by the lead.
void drive(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 48);
    drums(s, sec, kFourFloor, 30);
    bass(s, sec, kDrive, kRolling, 44);
    pads(s, sec, kDrive, 24);
    stabs(s, sec, kDrive, 34);
    arp(s, sec, kDrive, kArp, iPluck, 18);
    lead(s, sec.start, kThemeC, -12, 40);
    lead(s, sec.start + 4 * kBar, kThemeC, -12, 40);
    s.off(sec.start + 8 * kBar, kLead);
    fill(s, sec, 13);
}

// 114 to 124 s: the climax: everything, the theme an octave up.
void climax(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 54);
    drums(s, sec, kFourFloor, 34);
    bass(s, sec, kMain, kRolling, 46);
    pads(s, sec, kMain, 30);
    pump(s, sec, 30);
    arp(s, sec, kMain, kArp, iPluck, 24);
    stabs(s, sec, kMain, 24);
    lead(s, sec.start, kThemeA, 12, 38);
    fill(s, sec);
}

// 124 s to the end: drums out, the progression once more, slowly, to a held A minor that fades
// into silence before the song wraps to its quiet opening.
void ending(Score& s, const Section& sec)
{
    crash(s, sec.start, kFx, 46);
    s.note(sec.start, kKick, pitch("C4"), iKick, 58);
    s.off(sec.start, kLead);
    s.off(sec.start, kArp);
    const Progression prog = {kAm, kF, kC, kG, kAm};
    const Section body{sec.start, sec.start + 5 * kBar};
    pads(s, body, prog, 26);
    bass(s, body, prog, kHeld, 32);
    for (int bar = 0; bar < 5; ++bar) {
        const int b0 = sec.start + bar * kBar;
        const int volume = 26 - 4 * bar;
        for (int i = 0; i < 4; ++i)
            s.note(b0 + 8 * i, kArp, prog[bar].arp[i], iBell, volume);
        s.note(b0 + 4, kEcho, prog[bar].arp[3], iPluck, volume / 2);
    }
    lead(s, sec.start, "E5:8 D5:4 C5:4 A4:8 C5:4 F5:4 E5:8 D5:4 C5:4 B4:16 A4:16 r:4", 0, 28, true);
    const int last = sec.start + 4 * kBar;
    for (int r = last + 8; r < last + 40; r += 2) {
        for (int v = 0; v < 3; ++v)
            s.effect(r, kPad1 + v, 0xA, 0x01);
        s.effect(r, kBass, 0xA, 0x01);
    }
    padsOff(s, last + 40);
    s.off(last + 40, kBass);
}

} // namespace

std::vector<int> sectionStarts()
{
    std::vector<int> starts = {0};
    for (int cut : cues::cuts)
        starts.push_back(rowAt(10 * cut));
    return starts;
}

std::vector<Cell> composeRows(const std::vector<InstrumentDef>& instruments)
{
    const std::vector<int> starts = sectionStarts();
    void (*const parts[])(Score&, const Section&) = {intro,     dropA, crystal, themeB, peak,
                                                     breakdown, dropB, drive,   climax, ending};
    Score s(instruments);
    for (size_t i = 0; i < starts.size(); ++i) {
        const Section sec{starts[i], i + 1 < starts.size() ? starts[i + 1] : kSongRows};
        s.limit(sec.start, sec.end);
        parts[i](s, sec);
    }
    s.limit(0, kSongRows);
    s.effect(0, kKick, 0xF, 3);   // speed, restated for the wrap to order 0
    s.effect(0, kClap, 0xF, 144); // tempo
    return s.take();
}

SongDef buildSongDef()
{
    SongDef song;
    song.title = "qorvelint";
    song.tracker = "qorvelint songgen";
    song.instruments = makeInstruments();
    const std::vector<Cell> rows = composeRows(song.instruments);
    for (int p = 0; p < kOrders; ++p) {
        song.orders.push_back(static_cast<uint8_t>(p));
        song.patterns.emplace_back(rows.begin() + static_cast<long>(p) * kPatternRows * kChannels,
                                   rows.begin() + static_cast<long>(p + 1) * kPatternRows * kChannels);
    }
    return song;
}

} // namespace songgen
