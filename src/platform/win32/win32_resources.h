#pragma once
// Resource ids shared by the Win32 backend and the resource script written at build time.

// The settings dialog's template.
constexpr int settingsDialogResourceId = 101;

// The program's icon (16, 32, 48 and 256 pixels), from the resource script every executable
// carries.
constexpr int programIconResourceId = 1;
