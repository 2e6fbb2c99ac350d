// Platform: Linux desktop, the settings dialog in FLTK.
// Built control by control from the shared control table (platform/settings_dialog.h), in
// its order, which is also the tab order; dialog units become pixels with the MS Sans
// Serif 8-point base units. Enter is the default button, Escape and the close box cancel.
// Limitations: needs an X display; without one no dialog is shown and the word stays 0.
// Tests: with QV_DIALOG_GEOMETRY set, the shown dialog prints its widgets as FLTK has them
// (position, size, label, state) to standard output, in child (= tab) order.
// Depends on: FLTK 1.3, Xlib (to find out whether a display can be opened at all).
#include "platform/platform.h"
#include "platform/settings_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
// A single-selection list: clicks and arrows move the selection, nothing else happens
// (a double click does not close the dialog). Clicking below the last entry keeps the
// selection, as a Windows list box does.
class ResolutionList : public Fl_Hold_Browser {
public:
    using Fl_Hold_Browser::Fl_Hold_Browser;
    int handle(int event) override
    {
        const int r = Fl_Hold_Browser::handle(event);
        if (value() != 0)
            selectedLine = value();
        else if (selectedLine != 0)
            value(selectedLine);
        return r;
    }
    void choose(int line)
    {
        value(line);
        selectedLine = line;
    }
    int selectedLine = 0; // 1-based, as Fl_Browser counts
};

struct DialogState {
    Fl_Double_Window* window = nullptr;
    ResolutionList* list = nullptr;
    Fl_Check_Button* fullscreen = nullptr;
    Fl_Check_Button* sound = nullptr;
    uint32_t* result = nullptr;
    bool done = false;
};

void onOk(Fl_Widget*, void* data)
{
    auto* s = static_cast<DialogState*>(data);
    // Fl_Browser counts lines from 1; the table and the result word count from 0.
    const int selection = s->list->selectedLine - 1;
    *s->result = settingsWordForOk(selection < 0 ? 0 : selection, s->fullscreen->value() != 0, s->sound->value() != 0);
    s->done = true;
    s->window->hide();
}

void onCancel(Fl_Widget*, void* data)
{
    auto* s = static_cast<DialogState*>(data);
    *s->result = 0;
    s->done = true;
    s->window->hide();
}

// One line for the window, then one per widget: "x y w h label" and its state.
void printGeometry(const Fl_Window& window)
{
    std::printf("window %d %d \"%s\"\n", window.w(), window.h(), window.label());
    for (int i = 0; i < window.children(); ++i) {
        const Fl_Widget* w = window.child(i);
        std::printf("%d %d %d %d \"%s\"", w->x(), w->y(), w->w(), w->h(), w->label() ? w->label() : "");
        if (const auto* box = dynamic_cast<const Fl_Check_Button*>(w))
            std::printf(box->value() ? " checked" : " unchecked");
        else if (const auto* list = dynamic_cast<const Fl_Browser*>(w))
            std::printf(" selected \"%s\"", list->value() ? list->text(list->value()) : "");
        std::printf("\n");
    }
    std::fflush(stdout);
}

// An X connection, or null when no display can be opened. The caller keeps it open until
// FLTK has its own: closing the only client can make an X server reset, refusing the
// connection that follows.
Display* probeDisplay() { return XOpenDisplay(nullptr); }
}

bool platformSettingsDialog(uint32_t* optionFlags)
{
    Display* probe = probeDisplay();
    if (!probe)
        return false;
    fl_open_display();
    XCloseDisplay(probe);
    Fl::scheme("gtk+");
    Fl::visual(FL_DOUBLE | FL_INDEX);

    const DialogTemplate& t = settingsDialogTemplate;
    DialogState state;
    state.result = optionFlags;
    auto window = std::make_unique<Fl_Double_Window>(dialogUnitsToPixelsX(t.w), dialogUnitsToPixelsY(t.h), t.caption);
    state.window = window.get();
    const int fontSize = 11; // 8 points at 96 dots an inch
    for (const DialogControl& c : settingsDialogControls) {
        const int x = dialogUnitsToPixelsX(c.x), y = dialogUnitsToPixelsY(c.y);
        const int w = dialogUnitsToPixelsX(c.w), h = dialogUnitsToPixelsY(c.h);
        Fl_Widget* widget = nullptr;
        switch (c.cls) {
        case DialogControlClass::button:
            if (c.id == idOk) {
                widget = new Fl_Return_Button(x, y, w, h, c.text);
                widget->callback(onOk, &state);
            } else if (c.id == idCancel) {
                widget = new Fl_Button(x, y, w, h, c.text);
                widget->callback(onCancel, &state);
            } else {
                auto* box = new Fl_Check_Button(x, y, w, h, c.text);
                // Both boxes start checked: full screen and sound are on by default.
                box->value(1);
                if (c.id == idcFullscreen)
                    state.fullscreen = box;
                else if (c.id == idcSound)
                    state.sound = box;
                widget = box;
            }
            break;
        case DialogControlClass::staticText:
            widget = new Fl_Box(x, y, w, h, c.text);
            widget->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            break;
        case DialogControlClass::listBox: {
            auto* list = new ResolutionList(x, y, w, h);
            for (const char* text : resolutionListTexts)
                list->add(text);
            list->choose(defaultResolutionIndex + 1);
            list->textsize(fontSize);
            list->when(FL_WHEN_NEVER);
            state.list = list;
            widget = list;
            break;
        }
        }
        widget->labelsize(fontSize);
    }
    window->end();
    // Escape and the close box both arrive as the window's callback.
    window->callback(onCancel, &state);
    window->set_modal();
    // Centred on the screen, as the dialog's template asks.
    window->position((Fl::w() - window->w()) / 2, (Fl::h() - window->h()) / 2);
    window->show();
    if (std::getenv("QV_DIALOG_GEOMETRY"))
        printGeometry(*window);
    while (!state.done && window->shown())
        Fl::wait();
    if (!state.done)
        *optionFlags = 0;
    window->hide();
    Fl::flush();
    return true;
}
