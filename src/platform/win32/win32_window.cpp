// Platform: Windows, the show's window and its OpenGL context.
// Class "CRAP", window "crap". The show draws into a picture of its own (platform/scaler: a
// framebuffer object, or texture copies on a bare GL 1.1 such as Windows' own software GL)
// that is copied onto the window at every swap, so its trails never depend on what
// SwapBuffers leaves behind; swap interval 1 where WGL_EXT_swap_control is offered.
// Full screen: a WS_POPUP window at (0, 0) and the display
// switched to the exact 32-bit mode of the chosen size. Where the display has no such mode
// the desktop mode stays; the window then covers the screen and the picture, drawn at the
// chosen size into a framebuffer object, is scaled up or down with its aspect ratio kept
// and centred between black bars. Without framebuffer objects the window is the chosen
// size at the screen's top-left corner. Windowed: a window whose client area is the chosen
// size, centred on the primary screen, overhanging it evenly where larger (the window's
// maximum size is raised to it on WM_GETMINMAXINFO). The GL context is made on WM_CREATE, inside
// CreateWindowEx. Each poll dispatches at most one message; WM_KEYDOWN is a key press,
// destroying the window (the close box, Alt+F4) is a request to close. Keys pressed with
// Alt, and F10, are system keys and go to the default window procedure. A display mode the
// show switched to is undone as soon as the window is destroyed, before an error box and on
// exit (win32RestoreDisplayMode), and once more when the window is closed.
// Depends on: user32, gdi32, opengl32; the scaling is platform/scaler's.
#include "platform/platform.h"
#include "platform/scaler/scaler.h"
#include "platform/win32/win32_failure.h"
#include "platform/win32/win32_resources.h"

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

namespace {
const char* const className = "CRAP";
const char* const windowTitle = "crap";
// WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE | WS_DLGFRAME: the frame the windowed
// rectangle is grown by.
constexpr DWORD windowedFrameStyle = 0x07400000;
// The style the windowed show is created with: the same frame, without WS_MAXIMIZE, which
// would have the system maximise the window over the whole screen instead of centring it
// at the chosen size.
constexpr DWORD windowedStyle = windowedFrameStyle & ~static_cast<DWORD>(WS_MAXIMIZE);

HWND window = nullptr;
HDC deviceContext = nullptr;
HGLRC glContext = nullptr;
bool contextFailed = false;
DWORD contextError = 0; // the last error when the context could not be made
bool displayModeChanged = false;
// The windowed show's outer size, which the system must allow even where it exceeds the
// screen; 0 when full screen.
LONG windowedOuterWidth = 0;
LONG windowedOuterHeight = 0;
// What the message just dispatched meant, set by the window procedure.
PlatformEvent dispatched = PlatformEvent::none;

int pictureWidth = 0;
int pictureHeight = 0;

// The size the picture is presented at: the screen (the desktop mode, which stays) when it
// is scaled, else its own.
int screenWidth = 0;
int screenHeight = 0;

// wglGetProcAddress, with the answers some drivers give for a missing name (a small number
// or -1 instead of null) made null.
void* glEntry(const char* name)
{
    PROC p = wglGetProcAddress(name);
    const auto value = reinterpret_cast<INT_PTR>(p);
    if (!p || (value >= 1 && value <= 3) || value == -1)
        return nullptr;
    return reinterpret_cast<void*>(p);
}

// Whether a space-separated extension list names that extension.
bool listsExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    }
    return false;
}

// Swap interval 1 where the driver offers WGL_EXT_swap_control; without it the show runs as
// fast as it can, as before.
void askForVsync()
{
    using ExtensionsArb = const char*(WINAPI*)(HDC);
    using ExtensionsExt = const char*(WINAPI*)();
    using SwapInterval = BOOL(WINAPI*)(int);
    const char* list = nullptr;
    if (auto arb = reinterpret_cast<ExtensionsArb>(glEntry("wglGetExtensionsStringARB")))
        list = arb(deviceContext);
    else if (auto ext = reinterpret_cast<ExtensionsExt>(glEntry("wglGetExtensionsStringEXT")))
        list = ext();
    const auto* glList = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!listsExtension(list, "WGL_EXT_swap_control") && !listsExtension(glList, "WGL_EXT_swap_control"))
        return;
    if (auto swapInterval = reinterpret_cast<SwapInterval>(glEntry("wglSwapIntervalEXT")))
        swapInterval(1);
}

// ---- window and context -----------------------------------------------------------------

// Notes the call that failed, with the error it left, for the error box.
HGLRC contextFailure(const char* call)
{
    win32RecordCallFailure(call);
    return nullptr;
}

HGLRC createGlContext()
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd; // 40
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 16;
    pfd.cDepthBits = 16;
    pfd.iLayerType = PFD_MAIN_PLANE;
    // Each call starts from no error, so that the one noted is its own.
    SetLastError(0);
    if (!deviceContext)
        return contextFailure("GetDC");
    const int format = ChoosePixelFormat(deviceContext, &pfd);
    if (!format)
        return contextFailure("ChoosePixelFormat");
    SetLastError(0);
    if (!SetPixelFormat(deviceContext, format, &pfd))
        return contextFailure("SetPixelFormat");
    SetLastError(0);
    HGLRC context = wglCreateContext(deviceContext);
    if (!context)
        return contextFailure("wglCreateContext");
    SetLastError(0);
    if (!wglMakeCurrent(deviceContext, context)) {
        contextFailure("wglMakeCurrent");
        wglDeleteContext(context);
        return nullptr;
    }
    return context;
}

LRESULT CALLBACK showWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        deviceContext = GetDC(hwnd);
        glContext = createGlContext();
        if (!glContext) {
            contextError = GetLastError();
            contextFailed = true;
            DestroyWindow(hwnd);
        }
        return 1;
    case WM_GETMINMAXINFO:
        if (windowedOuterWidth > 0) {
            // By default the system keeps a window within about the screen's size, which would
            // cut a window of the screen's size or larger short at its top and right.
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            limits->ptMaxSize.x = std::max(limits->ptMaxSize.x, windowedOuterWidth);
            limits->ptMaxSize.y = std::max(limits->ptMaxSize.y, windowedOuterHeight);
            limits->ptMaxTrackSize.x = std::max(limits->ptMaxTrackSize.x, windowedOuterWidth);
            limits->ptMaxTrackSize.y = std::max(limits->ptMaxTrackSize.y, windowedOuterHeight);
        }
        return 0;
    case WM_DESTROY:
        win32RestoreDisplayMode();
        window = nullptr;
        dispatched = PlatformEvent::closeRequested;
        PostQuitMessage(0);
        return 1;
    case WM_KEYDOWN: dispatched = PlatformEvent::keyDown; return 1;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

bool registerClass()
{
    WNDCLASSA wc{};
    wc.style = 0;
    wc.lpfnWndProc = showWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(programIconResourceId));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = className;
    return RegisterClassA(&wc) != 0;
}

// The system gives every window that is neither a child nor a pop-up a caption, which the
// frame style alone does not allow for: grow the client rectangle again by the frame the
// window really has, so that the client area is the chosen size where it was meant to be.
void fitClientArea(HWND w, int left, int top, int width, int height)
{
    RECT r{left, top, left + width, top + height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(w, GWL_EXSTYLE)));
    windowedOuterWidth = r.right - r.left;
    windowedOuterHeight = r.bottom - r.top;
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The exact 32-bit mode of that size, tested as a full-screen change; false when the
// display has none.
bool findExactMode(int width, int height, DEVMODEA* found)
{
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        if (mode.dmBitsPerPel != 32 || mode.dmPelsWidth != DWORD(width) || mode.dmPelsHeight != DWORD(height))
            continue;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        if (ChangeDisplaySettingsA(&mode, CDS_TEST | CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
            *found = mode;
            return true;
        }
    }
    return false;
}
}

void win32RestoreDisplayMode()
{
    if (!displayModeChanged)
        return;
    displayModeChanged = false;
    ChangeDisplaySettingsA(nullptr, 0);
}

void platformScreenSize(int* width, int* height)
{
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

PlatformWindowResult platformOpenWindow(bool fullscreen, int width, int height)
{
    if (!registerClass())
        return PlatformWindowResult::classFailed;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    contextFailed = false;
    windowedOuterWidth = 0;
    windowedOuterHeight = 0;
    pictureWidth = width;
    pictureHeight = height;
    // Unscaled, the picture is presented on a window of its own size.
    screenWidth = width;
    screenHeight = height;
    if (fullscreen) {
        window = CreateWindowExA(0, className, windowTitle, WS_POPUP, 0, 0, width, height, nullptr, nullptr, instance,
                                 nullptr);
        if (window && !contextFailed) {
            const PictureTarget target = scalerOpen(glEntry, width, height);
            DEVMODEA mode;
            if (findExactMode(width, height, &mode)) {
                // A temporary change, not stored in the system's settings.
                displayModeChanged = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
            } else {
                int screenW = 0, screenH = 0;
                platformScreenSize(&screenW, &screenH);
                const bool differs = screenW != width || screenH != height;
                // Only a framebuffer object can be scaled.
                if (differs && screenW > 0 && screenH > 0 && target == PictureTarget::framebuffer) {
                    screenWidth = screenW;
                    screenHeight = screenH;
                    SetWindowPos(window, nullptr, 0, 0, screenWidth, screenHeight, SWP_NOZORDER | SWP_NOACTIVATE);
                }
            }
        }
    } else {
        int screenW = 0, screenH = 0;
        platformScreenSize(&screenW, &screenH);
        // Centred; halving rounds down, so a window larger than the screen overhangs evenly.
        RECT r;
        r.left = (screenW - width) >> 1;
        r.top = (screenH - height) >> 1;
        r.right = r.left + width;
        r.bottom = r.top + height;
        AdjustWindowRectEx(&r, windowedFrameStyle, FALSE, 0);
        windowedOuterWidth = r.right - r.left;
        windowedOuterHeight = r.bottom - r.top;
        window = CreateWindowExA(0, className, windowTitle, windowedStyle, r.left, r.top, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, instance, nullptr);
        if (window)
            fitClientArea(window, (screenW - width) >> 1, (screenH - height) >> 1, width, height);
        if (window && !contextFailed)
            scalerOpen(glEntry, width, height);
    }
    if (contextFailed) {
        // The error that belongs to the failure, not what tearing the window down left.
        SetLastError(contextError);
        return PlatformWindowResult::contextFailed;
    }
    if (!window)
        return PlatformWindowResult::classFailed;
    askForVsync();
    ShowWindow(window, SW_SHOWDEFAULT);
    UpdateWindow(window);
    return PlatformWindowResult::ok;
}

void platformPictureSize(int* width, int* height)
{
    *width = pictureWidth;
    *height = pictureHeight;
}

void platformSwapBuffers()
{
    if (!deviceContext || !window)
        return;
    scalerPresent(screenWidth, screenHeight);
    SwapBuffers(deviceContext);
    scalerRestore();
}

PlatformEvent platformPollEvent()
{
    MSG message;
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE))
        return PlatformEvent::none;
    // The window is gone and its quit message has come up.
    if (GetMessageA(&message, nullptr, 0, 0) <= 0)
        return PlatformEvent::closeRequested;
    dispatched = PlatformEvent::other;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return dispatched;
}

void platformCloseWindow()
{
    scalerClose();
    HGLRC current = wglGetCurrentContext();
    wglMakeCurrent(nullptr, nullptr);
    if (current)
        wglDeleteContext(current);
    glContext = nullptr;
    // Back to the mode stored in the system's settings, windowed or not.
    displayModeChanged = false;
    ChangeDisplaySettingsA(nullptr, 0);
}
