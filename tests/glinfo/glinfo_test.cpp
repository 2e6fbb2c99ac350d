// The parsing behind "which GL is this" (src/platform/glinfo), on strings written here as the
// drivers write them: the version at the start of GL_VERSION, the whole words of GL_EXTENSIONS.
// Each expected value is read off the string by hand. The cases that catch a fault say which.
#include "platform/glinfo/glinfo.h"

#include <gtest/gtest.h>

namespace {
struct VersionCase {
    const char* what;
    const char* version;
    int major, minor;
};

const VersionCase versionCases[] = {
    {"Mesa's compatibility profile", "4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
    {"Mesa without a profile", "3.1 Mesa 22.3.6", 3, 1},
    {"a release number after the minor", "4.6.0 NVIDIA 535.54.03", 4, 6},
    {"Windows' own software GL", "1.1.0", 1, 1},
    {"old Mesa", "2.1 Mesa 7.10.2", 2, 1},
    // Desktop strings only: an ES string does not start with a number, and reads as unknown.
    {"OpenGL ES, not parsed", "OpenGL ES 3.2 Mesa 22.3.6", 0, 0},
    {"no number", "Mesa", 0, 0},
    {"empty", "", 0, 0},
    {"null (no context)", nullptr, 0, 0},
};

TEST(GlInfo, VersionIsTheMajorAndMinorAtTheStart)
{
    for (const VersionCase& c : versionCases) {
        SCOPED_TRACE(c.what);
        const GlVersion v = glParseVersion(c.version);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
    }
}

struct AtLeastCase {
    int major, minor, wantMajor, wantMinor;
    bool want;
};

TEST(GlInfo, AtLeastComparesMajorFirst)
{
    const AtLeastCase cases[] = {
        {2, 1, 2, 1, true},  // equal
        {2, 0, 2, 1, false}, // one minor short
        {1, 5, 2, 1, false}, // a larger minor does not make up for a smaller major
        {3, 0, 2, 1, true},  // a larger major with a smaller minor is still later
        {4, 0, 4, 0, true},  // the 4-sample supersampling's test: equal
        {3, 3, 4, 0, false}, // the last 3.x is not 4.0
        {4, 6, 4, 0, true},  // a later minor of the same major
    };
    for (const AtLeastCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " at least " << c.wantMajor << "."
                                        << c.wantMinor);
        GlVersion v;
        v.major = c.major;
        v.minor = c.minor;
        EXPECT_EQ(v.atLeast(c.wantMajor, c.wantMinor), c.want);
    }
}

struct ExtensionCase {
    const char* what;
    const char* list;
    const char* name;
    bool want;
};

// As Mesa writes it: one space after every name, the last included.
const char* const list = "GL_ARB_multisample GL_EXT_framebuffer_object_xyz GL_EXT_framebuffer_blit "
                         "GL_MESA_framebuffer_flip_y ";

const ExtensionCase extensionCases[] = {
    {"the first word", list, "GL_ARB_multisample", true},
    {"a word in the middle", list, "GL_EXT_framebuffer_blit", true},
    {"the last word, before the trailing space", list, "GL_MESA_framebuffer_flip_y", true},
    {"the last word with no space after it", "GL_ARB_multisample GL_EXT_framebuffer_blit", "GL_EXT_framebuffer_blit",
     true},
    {"a longer name holding it as its prefix", list, "GL_EXT_framebuffer_object", false},
    {"the longer name itself", list, "GL_EXT_framebuffer_object_xyz", true},
    {"the start of a word", list, "GL_ARB_multi", false},
    {"the end of a word", list, "framebuffer_blit", false},
    // A match inside a longer name first, the word itself after it: a search that gives up at
    // the first occurrence misses it.
    {"the word after a longer name holding it", "GL_EXT_framebuffer_object_xyz GL_EXT_framebuffer_object",
     "GL_EXT_framebuffer_object", true},
    {"empty list", "", "GL_ARB_multisample", false},
    {"null list (no context, or a core profile)", nullptr, "GL_ARB_multisample", false},
    {"empty name", list, "", false},
    {"empty name in an empty list", "", "", false},
    {"null name", list, nullptr, false},
};

TEST(GlInfo, ExtensionsAreWholeWords)
{
    for (const ExtensionCase& c : extensionCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(glExtensionListHas(c.list, c.name), c.want);
    }
}
} // namespace
