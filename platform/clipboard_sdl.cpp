#include "platform/clipboard_sdl.h"

#include <SDL.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/clipboard_x11.h"

namespace {

enum class Asked { Nothing, Read, Write };

struct Request {
    std::mutex lock;
    std::condition_variable answered;
    Asked asked = Asked::Nothing;
    Selection which = Selection::Clipboard;
    std::string text;  // what to write, then what was read
    bool closed = false;
    void (*wake)() = nullptr;
    bool x11 = false;  // the window is on an X display
};
Request request;

// Hands the request over and waits until it is carried out or the window goes.
std::string ask(Asked asked, Selection which, const std::string& text) {
    std::unique_lock<std::mutex> guard(request.lock);
    if (request.closed || !request.wake) return {};
    request.asked = asked;
    request.which = which;
    request.text = text;
    request.wake();
    request.answered.wait(guard, [] { return request.asked == Asked::Nothing || request.closed; });
    return request.closed ? std::string() : std::move(request.text);
}

// SDL's answer as a string; SDL gives "" when there is no text, and may
// take a second when the owner of the text does not answer.
std::string takeSdlText(char* text) {
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

}  // namespace

// SDL's reader gives "" for a text handed over in parts, so on X the
// selection is read over a connection of our own. An owner that does not
// answer is replaced by the window holding an empty clipboard, as SDL's
// reader does, so that the next paste does not wait again.
std::string windowClipboardText(Selection which) {
    bool x11 = false;
    {
        std::lock_guard<std::mutex> guard(request.lock);
        x11 = request.x11 && !request.closed;
    }
    std::string text;
    switch (x11 ? readX11Selection(which, kMostPastedBytes, text) : SelectionRead::NoDesktop) {
    case SelectionRead::Read: return text;
    case SelectionRead::NoAnswer:
        if (which == Selection::Clipboard) setWindowClipboardText("");
        return {};
    // The owner may be well: it keeps the clipboard, and the paste is lost.
    case SelectionRead::Broken: return {};
    case SelectionRead::NoDesktop: break;
    }
    return ask(Asked::Read, which, {});
}

void setWindowClipboardText(const std::string& utf8) {
    ask(Asked::Write, Selection::Clipboard, utf8);
}

void setClipboardWaker(void (*wake)()) {
    std::lock_guard<std::mutex> guard(request.lock);
    request.wake = wake;
}

void noteClipboardDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::lock_guard<std::mutex> guard(request.lock);
    request.x11 = driver && std::strcmp(driver, "x11") == 0;
}

void serveClipboard() {
    std::unique_lock<std::mutex> guard(request.lock);
    if (request.asked == Asked::Nothing || request.closed) return;
    const Asked asked = request.asked;
    const Selection which = request.which;
    std::string text = std::move(request.text);
    // The logic waits meanwhile, so nothing else touches the request.
    guard.unlock();
    if (asked == Asked::Write)
        SDL_SetClipboardText(text.c_str());
    else
        text = takeSdlText(which == Selection::Primary ? SDL_GetPrimarySelectionText()
                                                       : SDL_GetClipboardText());
    guard.lock();
    request.text = asked == Asked::Read ? std::move(text) : std::string();
    request.asked = Asked::Nothing;
    request.answered.notify_all();
}

void closeClipboard() {
    std::lock_guard<std::mutex> guard(request.lock);
    request.closed = true;
    request.answered.notify_all();
}
