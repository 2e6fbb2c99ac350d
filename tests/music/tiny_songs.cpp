/*
 * Builds a test instrument with one square-wave sample, looped over its whole length when a loop
 * type is given.
 */
#include "tiny_songs.h"

XmInstrument simpleInstrument(int frames, uint8_t loopType)
{
    XmInstrument ins;
    XmSample s;
    for (int i = 0; i < frames; ++i)
        s.frames.push_back(static_cast<int16_t>((i < frames / 2 ? 100 : -100) * 256));
    s.type = loopType;
    s.loopStart = 0;
    s.loopLength = loopType ? frames : 0;
    ins.samples.push_back(s);
    return ins;
}
