// Writes the settings dialog's resource script (template 101) from the control table, so
// that the table stays the one place where the dialog is written down. Runs on the build
// machine during a Windows build: dialog_rc OUT.rc
#include "platform/settings_dialog.h"

#include <cstdio>
#include <string>

namespace {
constexpr int settingsDialogResourceId = 101;

// A wide string literal: windres stores it as UTF-16 whatever its own code page, because
// every character outside ASCII is written as its code point.
std::string wideLiteral(const char* utf8)
{
    std::string out = "L\"";
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        unsigned codePoint = *p;
        int extra = 0;
        if (codePoint >= 0xF0) {
            codePoint &= 0x07;
            extra = 3;
        } else if (codePoint >= 0xE0) {
            codePoint &= 0x0F;
            extra = 2;
        } else if (codePoint >= 0xC0) {
            codePoint &= 0x1F;
            extra = 1;
        }
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p)
            codePoint = (codePoint << 6) | (*p & 0x3F);
        char escaped[16];
        if (codePoint == '"') {
            out += "\"\"";
        } else if (codePoint == '\\') {
            out += "\\\\";
        } else if (codePoint >= 0x20 && codePoint < 0x7F) {
            out += static_cast<char>(codePoint);
        } else if (codePoint <= 0xFFFF) {
            std::snprintf(escaped, sizeof escaped, "\\x%04x", codePoint);
            out += escaped;
        } else {
            // Outside the basic plane: a surrogate pair.
            const unsigned v = codePoint - 0x10000;
            std::snprintf(escaped, sizeof escaped, "\\x%04x\\x%04x", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
            out += escaped;
        }
    }
    return out + "\"";
}

// The predefined window classes by their atoms, as a dialog template names them.
int classAtom(DialogControlClass cls)
{
    switch (cls) {
    case DialogControlClass::button: return 0x0080;
    case DialogControlClass::staticText: return 0x0082;
    case DialogControlClass::listBox: return 0x0083;
    }
    return 0x0082;
}

std::string script()
{
    const DialogTemplate& t = settingsDialogTemplate;
    char line[512];
    std::string out = "// Written at build time from the settings dialog's control table\n"
                      "// (src/platform/settings_dialog.cpp). Do not edit.\n\n";
    // Position (0, 0): DS_CENTER places the dialog.
    std::snprintf(line, sizeof line, "%d DIALOGEX 0, 0, %d, %d\n", settingsDialogResourceId, t.w, t.h);
    out += line;
    std::snprintf(line, sizeof line, "STYLE 0x%08X\nEXSTYLE 0x%08X\n", t.style, t.exStyle);
    out += line;
    out += "CAPTION " + wideLiteral(t.caption) + "\n";
    std::snprintf(line, sizeof line, "FONT %d, %s, %d, %d, %d\n", t.fontPoints, wideLiteral(t.fontName).c_str(),
                  t.fontWeight, t.fontItalic ? 1 : 0, t.fontCharset);
    out += line;
    out += "BEGIN\n";
    // Template order is tab order.
    for (const DialogControl& c : settingsDialogControls) {
        std::snprintf(line, sizeof line, "    CONTROL %s, %d, 0x%04X, 0x%08X, %d, %d, %d, %d\n",
                      wideLiteral(c.text).c_str(), c.id, classAtom(c.cls), c.style, c.x, c.y, c.w, c.h);
        out += line;
    }
    out += "END\n";
    return out;
}
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_rc OUT.rc\n");
        return 2;
    }
    const std::string text = script();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "dialog_rc: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
