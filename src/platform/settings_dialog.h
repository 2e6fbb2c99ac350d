#pragma once
// The settings dialog as data: one control table from which the FLTK dialog is built on
// Linux and the resource script is written on Windows.
#include <cstdint>

enum class DialogControlClass { button, staticText, listBox };

// Control styles, with their Win32 values so the resource script can use them as they are.
// These, the control classes and the ids below are also the web page's (web/page_constants.h).
namespace dialogStyle {
constexpr uint32_t pushButton = 0x0;     // BS_PUSHBUTTON
constexpr uint32_t defPushButton = 0x1;  // BS_DEFPUSHBUTTON
constexpr uint32_t autoCheckBox = 0x3;   // BS_AUTOCHECKBOX
constexpr uint32_t buttonTypeMask = 0xF; // BS_TYPEMASK: which of the button styles above
constexpr uint32_t staticLeft = 0x0;     // SS_LEFT
constexpr uint32_t lbsNotify = 0x1;      // LBS_NOTIFY
constexpr uint32_t lbsNoIntegralHeight = 0x100;
constexpr uint32_t border = 0x00800000;       // WS_BORDER
constexpr uint32_t vscroll = 0x00200000;      // WS_VSCROLL
constexpr uint32_t group = 0x00020000;        // WS_GROUP
constexpr uint32_t tabStop = 0x00010000;      // WS_TABSTOP
constexpr uint32_t visibleChild = 0x50000000; // WS_CHILD | WS_VISIBLE
}

struct DialogControl {
    DialogControlClass cls;
    int id;
    const char* text; // UTF-8 here; the resource script stores UTF-16
    int x, y, w, h;   // dialog units
    uint32_t style;
};

constexpr int idOk = 1;
constexpr int idCancel = 2;
constexpr int idcResolutionList = 1001;
constexpr int idcFullscreen = 1002;
constexpr int idcSound = 1003;

struct DialogTemplate {
    const char* caption;
    int w, h; // dialog units
    uint32_t style;
    uint32_t exStyle;
    const char* fontName;
    int fontPoints;
    int fontWeight; // 400: normal
    bool fontItalic;
    int fontCharset; // 1: the system's default
};

extern const DialogTemplate settingsDialogTemplate;
extern const DialogControl settingsDialogControls[6]; // template and tab order
extern const char* const resolutionListTexts[11];
constexpr int defaultResolutionIndex = 5;

// Dialog units to pixels with the MS Sans Serif 8-point base units.
int dialogUnitsToPixelsX(int du);
int dialogUnitsToPixelsY(int du);

// The result word for OK with that list selection and box states.
uint32_t settingsWordForOk(int listSelection, bool fullscreenChecked, bool soundChecked);
