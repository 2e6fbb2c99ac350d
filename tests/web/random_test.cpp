// The web build's rand against this machine's glibc, which is what the Linux builds (and
// with them the golden frames) draw their scattered geometry from.
#include "platform/web/random.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(WebRandom, FollowsGlibcSequence)
{
    for (unsigned seed : {12345u, 1u, 0u, 42u, 0x80000001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        srand(seed);
        webSeedRandom(seed);
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(webNextRandom(), rand()) << "value " << i;
    }
}
