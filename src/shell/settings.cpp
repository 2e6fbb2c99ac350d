#include "shell/settings_dialog.h"
#include "shell/shell.h"

#include <cmath>

using namespace dialogStyle;

const DialogTemplate settingsDialogTemplate = {
    "Qorvelint", 182, 162,
    0x80C808C2, // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_SYSMODAL
    0x80,       // WS_EX_TOOLWINDOW
    "MS Sans Serif", 8,
};

const DialogControl settingsDialogControls[6] = {
    {DialogControlClass::button, idOk, "&Oki", 124, 16, 51, 14, visibleChild | defPushButton | tabStop},
    {DialogControlClass::staticText, -1, "Upplösningk:", 4, 4, 42, 8, visibleChild | staticLeft | group},
    {DialogControlClass::button, idcFullscreen, "Storskärm", 125, 56, 47, 10, visibleChild | autoCheckBox | tabStop},
    {DialogControlClass::button, idcSound, "Ljud", 125, 69, 29, 10, visibleChild | autoCheckBox | tabStop},
    {DialogControlClass::listBox, idcResolutionList, "", 4, 15, 116, 141,
     visibleChild | lbsNotify | lbsNoIntegralHeight | border | vscroll | tabStop},
    {DialogControlClass::button, idCancel, "*puss*", 125, 36, 50, 14, visibleChild | pushButton | tabStop},
};

const char* const resolutionListTexts[11] = {
    "160 x 120 :)", "320 x 240", "400 x 300", "512 x 384", "640 x 480", "800 x 600",
    "1024 x 768", "1152 x 864", "1280 x 720", "1280 x 1024", "1600 x 1200 *gah*",
};

// MS Sans Serif 8 pt has base units of 6 x 13 pixels: a dialog unit is 6/4 by 13/8 pixels.
int dialogUnitsToPixelsX(int du) { return static_cast<int>(std::lround(du * 1.5)); }
int dialogUnitsToPixelsY(int du) { return static_cast<int>(std::lround(du * 1.625)); }

uint32_t settingsWordForOk(int listSelection, bool fullscreenChecked, bool soundChecked)
{
    uint32_t word = 1u << (static_cast<uint32_t>(listSelection) % 32u);
    if (!fullscreenChecked)
        word += 0x2000;
    if (soundChecked)
        word += 0x8000;
    return word;
}

ShowSettings decodeOptionFlags(uint32_t f)
{
    ShowSettings s{640, 480, (f & 0x2000) == 0, (f & 0x8000) != 0};
    // Bit 4 (640 x 480) is the starting pair and is never tested; the highest set bit wins.
    static const struct { uint32_t bit; int w, h; } sizes[] = {
        {0x1, 160, 120}, {0x2, 320, 240}, {0x4, 400, 300}, {0x8, 512, 384},
        {0x20, 800, 600}, {0x40, 1024, 768}, {0x80, 1152, 864}, {0x100, 1280, 720},
        {0x200, 1280, 1024}, {0x400, 1600, 1200},
    };
    for (const auto& size : sizes)
        if (f & size.bit) {
            s.width = size.w;
            s.height = size.h;
        }
    return s;
}
