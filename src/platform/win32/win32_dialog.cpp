// Platform: Windows, the settings dialog: template 101 (written at build time from the
// control table into the executable's resources) shown with DialogBoxParam, no owner,
// creation parameter 0. Enter is the default button "&Oki"; Escape and the close box arrive
// as the cancel button's command.
// Depends on: user32.
#include "platform/platform.h"
#include "platform/settings_dialog.h"
#include "platform/win32/win32_resources.h"

#include <windows.h>

#include <string>

namespace {
uint32_t* dialogResult = nullptr;

std::wstring wide(const char* utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring text(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, utf8, -1, text.data(), n);
    return text;
}

// Returns 0 for every message: nothing is reported as handled, and the dialog manager is
// never asked to set the focus.
INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        for (const char* text : resolutionListTexts)
            SendDlgItemMessageW(dialog, idcResolutionList, LB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(wide(text).c_str()));
        SendDlgItemMessageW(dialog, idcResolutionList, LB_SETCURSEL, defaultResolutionIndex, 0);
        // Full screen and sound are on by default.
        CheckDlgButton(dialog, idcFullscreen, BST_CHECKED);
        CheckDlgButton(dialog, idcSound, BST_CHECKED);
        // The program's icon in the taskbar and Alt+Tab while the dialog is up.
        if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(programIconResourceId))) {
            SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
        break;
    case WM_COMMAND:
        // By control id, whatever the notification: a double click in the list does nothing.
        switch (LOWORD(wparam)) {
        case idOk: {
            const auto selection = static_cast<int>(SendDlgItemMessageW(dialog, idcResolutionList, LB_GETCURSEL, 0, 0));
            *dialogResult = settingsWordForOk(selection, IsDlgButtonChecked(dialog, idcFullscreen) == BST_CHECKED,
                                              IsDlgButtonChecked(dialog, idcSound) == BST_CHECKED);
            EndDialog(dialog, 0);
            break;
        }
        case idCancel:
            *dialogResult = 0;
            EndDialog(dialog, 0);
            break;
        default: break;
        }
        break;
    default: break;
    }
    return 0;
}
}

bool platformSettingsDialog(uint32_t* optionFlags)
{
    dialogResult = optionFlags;
    const INT_PTR shown = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(settingsDialogResourceId),
                                          nullptr, settingsDialogProc, 0);
    dialogResult = nullptr;
    return shown != -1;
}
