// Which GL the current context is (glinfo.h): the version parsed from GL_VERSION and whole-word
// look-ups in GL_EXTENSIONS.
// Depends on: OpenGL 1.1 (glGetString) with a context current for the glContext* calls; the
// parsing needs nothing. Limits: desktop GL version strings only; the extension list from
// glGetString alone, never glGetStringi.
#include "platform/glinfo/glinfo.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

GlVersion glParseVersion(const char* version)
{
    GlVersion v;
    int major = 0, minor = 0;
    if (version && std::sscanf(version, "%d.%d", &major, &minor) == 2) {
        v.major = major;
        v.minor = minor;
    }
    return v;
}

bool glExtensionListHas(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

GlVersion glContextVersion() { return glParseVersion(reinterpret_cast<const char*>(glGetString(GL_VERSION))); }

bool glContextHasExtension(const char* name)
{
    return glExtensionListHas(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}
