// What a loaded song holds, counted for the tools and tests, which see a module only as a
// handle.
#include "internal/module.h"

ModuleInfo moduleInfo(const Module* m)
{
    ModuleInfo info = {};
    info.channels = m->channelCount;
    info.orders = m->songLength;
    info.restartPosition = m->restartPosition;
    info.patterns = m->patternCount;
    info.instruments = m->instrumentCount;
    info.speed = m->defaultSpeed;
    info.tempo = m->defaultBpm;
    info.linearFrequencies = (m->flags & 1) != 0;
    for (int i = 0; i < m->instrumentCount; ++i) {
        const Instrument& in = m->instruments[i];
        info.emptyInstruments += in.sampleCount == 0;
        for (int s = 0; s < in.sampleCount; ++s) {
            ++info.samples;
            info.forwardLoops += in.samples[s]->loopMode == loopForward;
            info.pingPongLoops += in.samples[s]->loopMode == loopPingPong;
        }
    }
    return info;
}
