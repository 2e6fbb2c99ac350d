#pragma once
// Which GL the current context is: its version and its extensions, read from glGetString, for
// the desktop backends' scaler and the headless backend's read-back and supersampling. The
// parsing itself is apart from the context (glParseVersion, glExtensionListHas), so the tests
// give it strings of their own.

// The version at the start of a desktop GL_VERSION string ("4.5 (Compatibility Profile) Mesa
// 22.3.6" is 4.5); 0.0 where it does not start with major.minor (a null string, an OpenGL ES
// string: "OpenGL ES 3.2 Mesa ...").
struct GlVersion {
    int major = 0;
    int minor = 0;
    bool atLeast(int wantMajor, int wantMinor) const
    {
        return major > wantMajor || (major == wantMajor && minor >= wantMinor);
    }
};
GlVersion glParseVersion(const char* version);
// Whether name is one of the space-separated words of list (GL_EXTENSIONS): whole words only,
// so "GL_EXT_framebuffer_object" is not found in "GL_EXT_framebuffer_object_xyz". False for a
// null or empty list or name.
bool glExtensionListHas(const char* list, const char* name);

// The same for the current context, through glGetString(GL_VERSION) and
// glGetString(GL_EXTENSIONS). A core profile of GL 3.1 and later answers GL_EXTENSIONS with
// null (its list is in glGetStringi), and then no extension is found; the show's contexts ask
// for no profile, so none of them is one.
GlVersion glContextVersion();
bool glContextHasExtension(const char* name);
