// A small tmpfs mounted on a folder for one test, so that a full disk is a
// real one; it needs the right to mount, which a test run as root has.
#pragma once
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

class SmallDisk {
public:
    SmallDisk(const std::string& folder, const std::string& size) : folder_(folder) {
        const std::string options = "size=" + size + ",mode=0755";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Mounts it again read-only, so that nothing can be written on it even
    // by root, whom no folder's permissions stop.
    bool makeReadOnly() {
        return mounted_ &&
               ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Why the mount was refused.
    const std::string& why() const { return why_; }

private:
    std::string folder_, why_;
    bool mounted_ = false;
};
