// The settings dialog as data: the template (caption, size, styles), the control table in
// tab order, the resolution list's texts, dialog units to pixels, and the word the dialog
// gives for OK. Needs nothing; every backend builds its dialog from these, so none of them
// holds a text or a place of its own.
#include "platform/settings_dialog.h"

#include <cmath>

using namespace dialogStyle;

const DialogTemplate settingsDialogTemplate = {
    "Qorvelint",
    182,
    162,
    0x80C808C2, // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_SYSMODAL
    0x80,       // WS_EX_TOOLWINDOW
    "MS Sans Serif",
    8,
    400,
    false,
    1,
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
    "160 x 120 :)", "320 x 240",  "400 x 300",  "512 x 384",   "640 x 480",         "800 x 600",
    "1024 x 768",   "1152 x 864", "1280 x 720", "1280 x 1024", "1600 x 1200 *gah*",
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
