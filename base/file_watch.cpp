#include "base/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>

namespace {

// What counts as a change of the file's content, or of whether it is
// there: a writer closing it, its permissions, and its name coming or
// going. Not each write, nor the making of a file: an editor saving in
// place first empties the file, and that is no version worth showing.
constexpr uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

struct Watch {
    std::mutex lock;
    int descriptor = -2;  // -2 until first asked for
    int folderWatch = -1;
    std::string name;  // the file's name within the watched folder
};
Watch watch;

// With the lock held.
int descriptor() {
    if (watch.descriptor == -2) watch.descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return watch.descriptor;
}

}  // namespace

int fileWatchDescriptor() {
    std::lock_guard<std::mutex> guard(watch.lock);
    return descriptor();
}

void watchFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(watch.lock);
    const int fd = descriptor();
    if (fd < 0) return;
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The same folder gives the same watch back, so the old one goes only
    // when it is another.
    const int folderWatch =
        name.empty() ? -1 : inotify_add_watch(fd, folder.c_str(), kFileEvents | IN_ONLYDIR);
    if (watch.folderWatch >= 0 && watch.folderWatch != folderWatch)
        inotify_rm_watch(fd, watch.folderWatch);
    watch.folderWatch = folderWatch;
    watch.name = folderWatch >= 0 ? name : "";
}

bool takeFileChanges() {
    std::lock_guard<std::mutex> guard(watch.lock);
    const int fd = descriptor();
    if (fd < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            // Events were lost: any of them may have been about the file.
            if ((e->mask & IN_Q_OVERFLOW) && watch.folderWatch >= 0) changed = true;
            if (e->wd == watch.folderWatch && e->len > 0 && watch.name == e->name) changed = true;
        }
    }
    return changed;
}
