// The mixer's floats of the block just rendered, for the tools that write more than 16 bits
// or scale the music before it is clipped.
#include "internal/mixer.h"
#include "internal/output.h"

const float* renderedBlockFloats()
{
    const OutputState& o = outputState;
    if (!mixerState.accumulator || o.blocksRendered.load(std::memory_order_acquire) == 0)
        return nullptr;
    const int32_t last = o.writeBlock == 0 ? blockCount - 1 : o.writeBlock - 1;
    return mixerState.accumulator + size_t(2) * last * o.blockFrames;
}
