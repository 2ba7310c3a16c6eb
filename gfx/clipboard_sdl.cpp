#include "gfx/clipboard_sdl.h"

#include <SDL.h>

#include <condition_variable>
#include <mutex>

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

std::string windowClipboardText(Selection which) { return ask(Asked::Read, which, {}); }

void setWindowClipboardText(const std::string& utf8) {
    ask(Asked::Write, Selection::Clipboard, utf8);
}

void setClipboardWaker(void (*wake)()) {
    std::lock_guard<std::mutex> guard(request.lock);
    request.wake = wake;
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
