// The show's entry: --version and --help are answered before anything is opened (no display,
// no window, no sound device); everything else happens in runShow.
#include "console.h"
#include "shell/shell.h"

#include "qv_version.h"

#include <string>

namespace {

const char* const usage = "usage: qorvelint [--help | --version]\n"
                          "Shows the settings dialog (resolution, full screen, sound), then the show: a loading\n"
                          "screen and 142 seconds of OpenGL scenes to its own tracker music. Any key, or closing\n"
                          "the window, ends it. With no display there is no dialog and the show does not start;\n"
                          "qorvelint-capture renders it to a video instead.\n"
                          "  --help     this text\n"
                          "  --version  the version and licence\n";

} // namespace

int main(int argc, char** argv)
{
    // The show takes no arguments of its own: the first one decides, as a GNU program's would.
    if (argc > 1) {
        const std::string arg = argv[1];
        if (arg == "--version") {
            consoleAnswer(("qorvelint " + std::string(qvVersion) + "\n" + qvVersionNotice).c_str());
            return 0;
        }
        if (arg == "--help") {
            consoleAnswer(usage);
            return 0;
        }
        consoleComplain(("qorvelint: unknown argument '" + arg + "'; see qorvelint --help\n").c_str());
        return 2;
    }
    return runShow();
}
