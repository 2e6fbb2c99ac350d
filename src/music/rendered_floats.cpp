// The mixer's floats of the block just rendered, for the tools that write more than 16 bits,
// scale the music before it is clipped, or write each channel apart.
#include "internal/mixer.h"
#include "internal/output.h"

#include <algorithm>

namespace {
int32_t lastRendered()
{
    const OutputState& o = outputState;
    return o.writeBlock == 0 ? blockCount - 1 : o.writeBlock - 1;
}
}

const float* renderedBlockFloats()
{
    const OutputState& o = outputState;
    if (!mixerState.accumulator || o.blocksRendered.load(std::memory_order_acquire) == 0)
        return nullptr;
    return mixerState.accumulator + size_t(2) * lastRendered() * o.blockFrames;
}

// The channels' blocks hold only the block rendered last.
const float* renderedChannelFloats(int channel)
{
    const OutputState& o = outputState;
    if (!mixerState.channelBlocks || o.blocksRendered.load(std::memory_order_acquire) == 0 || !o.current ||
        channel < 0 || channel >= std::min<int>(o.current->channelCount, 32))
        return nullptr;
    return mixerState.channelBlocks + size_t(2) * channel * o.blockFrames;
}
