// qv-probe.exe: looks at the show's windows from another process under the same Wine
// server, as the Windows tests need to; Wine's child controls are not X windows, so X tools
// cannot see them.
//   qv-probe template EXE    the dialog template 101 as stored in EXE's resources
//   qv-probe dialog          the open settings dialog: caption, list, boxes, where controls are
//   qv-probe window          the show's window: its style, client size and where it is
//   qv-probe box CAPTION     the text of an open message box with that caption
//   qv-probe close           asks the show's window to close, as its close box does
//   qv-probe manifest EXE    EXE's application manifest, as stored
//   qv-probe version EXE     EXE's version resource: its numbers and its strings
//   qv-probe icon EXE OUT    EXE's icon as the system picks it for 32 x 32, drawn into OUT
//                            (a binary PPM picture)
// The probe is DPI aware itself: every size and place it reports is in the screen's pixels.
// Waits up to 20 s for the window it looks at; exit code 1 when there is none.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
std::string utf8(const wchar_t* text, int length = -1)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
    if (length < 0 && !out.empty())
        out.pop_back(); // the terminating zero
    return out;
}

HWND waitFor(const wchar_t* cls, const wchar_t* title)
{
    for (int i = 0; i < 200; ++i) {
        // Shown: the program has done with placing it.
        HWND w = FindWindowW(cls, title);
        if (w && IsWindowVisible(w))
            return w;
        Sleep(100);
    }
    std::fprintf(stderr, "qv-probe: no window \"%s\"\n", utf8(title).c_str());
    return nullptr;
}

std::string windowText(HWND w)
{
    wchar_t text[512] = {};
    GetWindowTextW(w, text, 512);
    return utf8(text);
}

// ---- the template as stored ------------------------------------------------------------

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    uint16_t u16()
    {
        uint16_t v = 0;
        if (p + 2 <= end)
            std::memcpy(&v, p, 2);
        p += 2;
        return v;
    }
    uint32_t u32()
    {
        uint32_t v = 0;
        if (p + 4 <= end)
            std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    int16_t s16() { return static_cast<int16_t>(u16()); }
    std::string text()
    {
        std::wstring s;
        while (p + 2 <= end) {
            const wchar_t c = static_cast<wchar_t>(u16());
            if (!c)
                break;
            s.push_back(c);
        }
        return utf8(s.c_str());
    }
    // A name or ordinal field: 0 (none, or an empty text), 0xFFFF then a number, or a string.
    std::string nameOrOrdinal(const char* empty = "none")
    {
        uint16_t first = 0;
        if (p + 2 <= end)
            std::memcpy(&first, p, 2);
        if (first == 0) {
            p += 2;
            return empty;
        }
        if (first == 0xFFFF) {
            p += 2;
            char number[16];
            std::snprintf(number, sizeof number, "0x%04X", u16());
            return number;
        }
        std::string quoted(1, '"');
        quoted += text();
        quoted += '"';
        return quoted;
    }
    void align4()
    {
        while ((reinterpret_cast<uintptr_t>(p) & 3) != 0)
            ++p;
    }
};

int dumpTemplate(const char* exe)
{
    HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        std::fprintf(stderr, "qv-probe: cannot load %s\n", exe);
        return 1;
    }
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(5)); // RT_DIALOG
    if (!found) {
        std::fprintf(stderr, "qv-probe: %s has no dialog 101\n", exe);
        return 1;
    }
    HGLOBAL loaded = LoadResource(module, found);
    Reader r{static_cast<const uint8_t*>(LockResource(loaded)), nullptr};
    r.end = r.p + SizeofResource(module, found);
    const uint16_t version = r.u16();
    const uint16_t signature = r.u16();
    if (version != 1 || signature != 0xFFFF) {
        std::printf("not an extended template (version %u, signature 0x%04X)\n", version, signature);
        return 0;
    }
    r.u32(); // help id
    const uint32_t exStyle = r.u32();
    const uint32_t style = r.u32();
    const int count = r.u16();
    const int x = r.s16(), y = r.s16(), cx = r.s16(), cy = r.s16();
    const std::string menu = r.nameOrOrdinal();
    const std::string cls = r.nameOrOrdinal();
    const std::string caption = r.text();
    std::printf("dialog style=0x%08X exstyle=0x%08X at %d,%d size %dx%d menu=%s class=%s caption=\"%s\" controls=%d\n",
                style, exStyle, x, y, cx, cy, menu.c_str(), cls.c_str(), caption.c_str(), count);
    if (style & DS_SETFONT) {
        const int points = r.u16();
        const int weight = r.u16();
        const int italic = *r.p++;
        const int charset = *r.p++;
        const std::string face = r.text();
        std::printf("font \"%s\" %d points weight=%d italic=%d charset=%d\n", face.c_str(), points, weight, italic,
                    charset);
    }
    for (int i = 0; i < count; ++i) {
        r.align4();
        r.u32(); // help id
        const uint32_t cExStyle = r.u32();
        const uint32_t cStyle = r.u32();
        const int ix = r.s16(), iy = r.s16(), icx = r.s16(), icy = r.s16();
        const auto id = static_cast<int32_t>(r.u32());
        const std::string cCls = r.nameOrOrdinal();
        const std::string text = r.nameOrOrdinal("\"\"");
        const int extra = r.u16();
        r.p += extra;
        std::printf("control %d class=%s id=%d text=%s at %d,%d size %dx%d style=0x%08X exstyle=0x%08X\n", i + 1,
                    cCls.c_str(), id, text.c_str(), ix, iy, icx, icy, cStyle, cExStyle);
    }
    return 0;
}

// ---- the live dialog -------------------------------------------------------------------

void printControl(HWND dialog, int id, const char* name)
{
    HWND c = GetDlgItem(dialog, id);
    RECT r;
    GetWindowRect(c, &r);
    // The centre in screen pixels, for a click; and the check state of a box.
    std::printf("%s centre %ld %ld", name, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // Where it lies in the dialog's client area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    std::printf(" rect %ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
    if (id == 1002 || id == 1003)
        std::printf(" checked=%d", static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0)));
    std::printf(" text=\"%s\"\n", windowText(c).c_str());
}

int dumpDialog()
{
    HWND dialog = waitFor(L"#32770", L"Qorvelint");
    if (!dialog)
        return 1;
    RECT client;
    GetClientRect(dialog, &client);
    std::printf("caption \"%s\" client %ldx%ld\n", windowText(dialog).c_str(), client.right, client.bottom);
    HWND list = GetDlgItem(dialog, 1001);
    const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    std::printf("list count=%d selected=%d\n", count, static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0)));
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 255)
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        RECT item{};
        SendMessageW(list, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item));
        POINT centre{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        ClientToScreen(list, &centre);
        std::printf("item %d \"%s\" centre %ld %ld\n", i, utf8(text).c_str(), centre.x, centre.y);
    }
    printControl(dialog, 1001, "list");
    printControl(dialog, 1, "ok");
    printControl(dialog, 2, "cancel");
    printControl(dialog, 1002, "fullscreen");
    printControl(dialog, 1003, "sound");
    return 0;
}

// ---- the show's window -----------------------------------------------------------------

int dumpWindow()
{
    HWND w = waitFor(L"CRAP", L"crap");
    if (!w)
        return 1;
    RECT client;
    GetClientRect(w, &client);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    RECT outer;
    GetWindowRect(w, &outer);
    std::printf("window style=0x%08lX client %ldx%ld at %ld,%ld outer %ldx%ld at %ld,%ld screen %dx%d\n",
                static_cast<unsigned long>(GetWindowLongW(w, GWL_STYLE)), client.right, client.bottom, origin.x,
                origin.y, outer.right - outer.left, outer.bottom - outer.top, outer.left, outer.top,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return 0;
}

int dumpBox(const char* caption)
{
    wchar_t wide[128] = {};
    MultiByteToWideChar(CP_UTF8, 0, caption, -1, wide, 128);
    HWND box = waitFor(L"#32770", wide);
    if (!box)
        return 1;
    // A message box's text is the static control 0xFFFF.
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    int buttons = 0;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[64] = {};
        GetClassNameW(c, cls, 64);
        if (lstrcmpiW(cls, L"Button") == 0 && IsWindowVisible(c))
            ++buttons;
    }
    std::printf("box \"%s\" buttons=%d text:\n%s\n", caption, buttons, utf8(text).c_str());
    return 0;
}

// ---- the executable's own resources ---------------------------------------------------

HMODULE loadData(const char* exe)
{
    HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        std::fprintf(stderr, "qv-probe: cannot load %s\n", exe);
    return module;
}

int dumpManifest(const char* exe)
{
    HMODULE module = loadData(exe);
    if (!module)
        return 1;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    if (!found) {
        std::fprintf(stderr, "qv-probe: %s has no manifest 1\n", exe);
        return 1;
    }
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    std::fwrite(text, 1, SizeofResource(module, found), stdout);
    return 0;
}

int dumpVersion(const char* exe)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe, &ignored);
    std::string data(size, '\0');
    if (!size || !GetFileVersionInfoA(exe, 0, size, data.data())) {
        std::fprintf(stderr, "qv-probe: %s has no version resource\n", exe);
        return 1;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        std::printf("file version %u.%u.%u.%u\n", unsigned(HIWORD(fixed->dwFileVersionMS)),
                    unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
                    unsigned(LOWORD(fixed->dwFileVersionLS)));
    for (const wchar_t* name : {L"ProductName", L"FileDescription", L"FileVersion", L"ProductVersion",
                                L"LegalCopyright", L"OriginalFilename"}) {
        std::wstring path = L"\\StringFileInfo\\040904B0\\";
        path += name;
        wchar_t* value = nullptr;
        if (VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) && value)
            std::printf("%s: %s\n", utf8(name).c_str(), utf8(value).c_str());
    }
    return 0;
}

int drawIcon(const char* exe, const char* out)
{
    HMODULE module = loadData(exe);
    if (!module)
        return 1;
    auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0));
    if (!icon) {
        std::fprintf(stderr, "qv-probe: %s has no icon 1\n", exe);
        return 1;
    }
    // Drawn over mid-grey, so that transparency shows too.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 32;
    info.bmiHeader.biHeight = -32; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bitmap);
    std::memset(bits, 0x80, 32 * 32 * 4);
    DrawIconEx(dc, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    GdiFlush();
    FILE* f = std::fopen(out, "wb");
    if (!f)
        return 1;
    std::fprintf(f, "P6\n32 32\n255\n");
    const auto* p = static_cast<const uint8_t*>(bits);
    for (int i = 0; i < 32 * 32; ++i, p += 4) {
        const uint8_t rgb[3] = {p[2], p[1], p[0]};
        std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
    return 0;
}

int closeWindow()
{
    HWND w = waitFor(L"CRAP", L"crap");
    if (!w)
        return 1;
    PostMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}
}

int main(int argc, char** argv)
{
    SetProcessDPIAware();
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "template" && argc == 3)
        return dumpTemplate(argv[2]);
    if (command == "dialog")
        return dumpDialog();
    if (command == "window")
        return dumpWindow();
    if (command == "box" && argc == 3)
        return dumpBox(argv[2]);
    if (command == "close")
        return closeWindow();
    if (command == "manifest" && argc == 3)
        return dumpManifest(argv[2]);
    if (command == "version" && argc == 3)
        return dumpVersion(argv[2]);
    if (command == "icon" && argc == 4)
        return drawIcon(argv[2], argv[3]);
    std::fprintf(stderr, "usage: qv-probe template EXE | dialog | window | box CAPTION | close | manifest EXE |"
                         " version EXE | icon EXE OUT\n");
    return 2;
}
