#pragma once
// Resource ids shared by the Win32 backend and the resource script written at build time.

// The settings dialog's template.
constexpr int settingsDialogResourceId = 101;
