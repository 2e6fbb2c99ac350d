#pragma once
// The numbers web_platform.cpp and the page script both use, written only here (with the
// control table's ids, classes and styles in platform/settings_dialog.h): the build writes
// them into the page script (page/assemble.cmake), so the two sides cannot drift apart.
// The build reads `constexpr int name = value;` lines inside a namespace; keep them so.

// What QV.takeEvent hands over, one event at a time.
namespace pageEvent {
constexpr int none = 0;
constexpr int keyDown = 1;
constexpr int closeRequested = 2;
constexpr int other = 3;
}

// The form's answer (qvDialogRun): cancel, or the list selection with a bit for each box.
namespace dialogAnswer {
constexpr int cancel = -1;
constexpr int listMask = 0xFF;
constexpr int fullscreen = 0x100;
constexpr int sound = 0x200;
}
