#include "base/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// What counts as a change of a name on the way to the file, or of the file
// itself: a writer closing it, its permissions, and the name coming or
// going. Not each write: an editor saving in place first empties the file,
// and that is no version worth showing.
constexpr uint32_t kNameEvents =
    IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
// On the file itself: written or changed through any of its names, such as
// a second name in another folder.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_ATTRIB;
// As the kernel gives up on a path: a loop of links ends there.
constexpr int kMostLinks = 40;

// One name the path is looked up by, in the folder one watch is on; or
// with no name, the watch on the file itself.
struct Step {
    int watchId;
    std::string name;
    std::string path;  // the name's own path, as it was found
};

struct Watch {
    std::mutex lock;
    int descriptor = -2;  // -2 until first asked for
    std::string path;     // "" when none is watched
    // Every name the path was last found by, from the working folder (or
    // the root) to the file, through the targets of the links on the way.
    std::vector<Step> steps;
};
Watch watch;

// With the lock held.
int descriptor() {
    if (watch.descriptor == -2) watch.descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return watch.descriptor;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Puts the names of `path` in front of `names`.
void prependNames(const std::string& path, std::deque<std::string>& names) {
    std::vector<std::string> split;
    for (size_t at = 0; at <= path.size();) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, slash - at);
        if (!name.empty() && name != ".") split.push_back(name);
        at = slash + 1;
    }
    names.insert(names.begin(), split.begin(), split.end());
}

// Looks the path up name by name, as the kernel does, watching each folder
// on the way before looking into it: whatever happens to any name of the
// way after that is told. Stops where the way ends (a missing name, a file
// that is no folder); its last step is then the name that would go on.
std::vector<Step> stepsOf(int fd, const std::string& path) {
    std::vector<Step> steps;
    std::deque<std::string> names;
    prependNames(path, names);
    std::string folder = path[0] == '/' ? "/" : ".";
    for (int links = 0; !names.empty();) {
        const std::string name = names.front();
        names.pop_front();
        // The folder's own parent: the folder is one found already.
        if (name == "..") {
            folder = joined(folder, name);
            continue;
        }
        const int folderWatch = inotify_add_watch(fd, folder.c_str(), kNameEvents);
        if (folderWatch < 0) break;
        const std::string found = joined(folder, name);
        steps.push_back({folderWatch, name, found});
        struct stat info;
        if (lstat(found.c_str(), &info) != 0) break;
        if (S_ISLNK(info.st_mode)) {
            std::string target(PATH_MAX, '\0');
            const ssize_t length = readlink(found.c_str(), target.data(), target.size());
            if (length <= 0 || ++links > kMostLinks) break;
            target.resize(size_t(length));
            if (target[0] == '/') folder = "/";
            prependNames(target, names);
            continue;
        }
        if (names.empty() && !S_ISDIR(info.st_mode)) {
            const int fileWatch = inotify_add_watch(fd, found.c_str(), kFileEvents);
            if (fileWatch >= 0) steps.push_back({fileWatch, "", found});
        }
        if (names.empty() || !S_ISDIR(info.st_mode)) break;
        folder = found;
    }
    return steps;
}

// With the lock held: follows the path anew, and lets go of the folders no
// longer on its way. A folder watched twice is one watch, given back again.
void followPath() {
    const int fd = descriptor();
    std::vector<Step> steps = watch.path.empty() ? std::vector<Step>() : stepsOf(fd, watch.path);
    for (const Step& old : watch.steps) {
        const auto kept = [&](const Step& s) { return s.watchId == old.watchId; };
        if (std::none_of(steps.begin(), steps.end(), kept)) inotify_rm_watch(fd, old.watchId);
    }
    watch.steps = std::move(steps);
}

// A file made under the name comes with no content yet; its writer closing
// it tells when it has some. Anything else made there (a folder, a link, a
// second name for a file) is whole at once.
bool madeEmpty(const Step& step) {
    struct stat info;
    return lstat(step.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

// Whether one event is about the way to the file.
bool aboutTheWay(const inotify_event& e) {
    // Events were lost: any of them may have been.
    if (e.mask & IN_Q_OVERFLOW) return !watch.steps.empty();
    // The file gone, or let go of: told by its folder, if at all.
    if (e.mask & IN_IGNORED) return false;
    for (const Step& step : watch.steps) {
        if (e.wd != step.watchId || step.name != (e.len == 0 ? "" : e.name)) continue;
        return !(e.mask & IN_CREATE) || !madeEmpty(step);
    }
    return false;
}

// Reads all that is ready, without waiting: whether any of it was about the
// way to the file.
bool takeEvents(int fd) {
    bool about = false;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return about;
        for (ssize_t at = 0; at < got;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (aboutTheWay(*e)) about = true;
        }
    }
}

}  // namespace

int fileWatchDescriptor() {
    std::lock_guard<std::mutex> guard(watch.lock);
    return descriptor();
}

void watchFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(watch.lock);
    if (descriptor() < 0) return;
    watch.path = path;
    followPath();
}

bool takeFileChanges() {
    std::lock_guard<std::mutex> guard(watch.lock);
    const int fd = descriptor();
    if (fd < 0) return false;
    bool changed = false;
    // The way may lead elsewhere after a change: a folder made again is
    // another folder, a link may point elsewhere. It is followed anew before
    // the change is told, so that whatever happens after the file is read
    // again is seen. A second round takes what that gave back (the watches
    // let go of), so that nothing is left ready for no change.
    for (int round = 0; round < 2 && takeEvents(fd); ++round) {
        changed = true;
        followPath();
    }
    return changed;
}
