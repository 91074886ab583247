#include "platform/system/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/text.h"

namespace vb {

namespace {

// The key every spelling of a name shares: letter case is ignored for A-Z only, as equalsNoCase
// ignores it.
std::string folded(std::string_view name) {
    return toLowerAscii(name);
}

// The plain way: one read of the folder.
bool readAndFind(int dirFd, const std::string& name, std::string& found) {
    DIR* d = ::fdopendir(dirFd);
    if (!d) {
        ::close(dirFd);
        return false;
    }
    bool ok = false;
    while (dirent* e = ::readdir(d)) {
        if (equalsNoCase(e->d_name, name)) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    ::closedir(d);
    return ok;
}

// Whether every change to the folder is announced to this machine's watchers: not where the
// changes can be made by another machine or by a file system's own server behind our back.
bool changesAnnounced(int dirFd) {
    struct statfs sf;
    if (::fstatfs(dirFd, &sf) != 0) return false;
    switch (static_cast<unsigned long>(sf.f_type)) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case 0xFE534D42ul:  // SMB2
        case 0xFF534D42ul:  // CIFS
        case 0x65735546ul:  // FUSE
        case CODA_SUPER_MAGIC:
        case AFS_SUPER_MAGIC:
        case 0x6B414653ul:  // AFS (kernel client)
        case V9FS_MAGIC:
        case CEPH_SUPER_MAGIC:
        case 0x01161970ul:  // GFS2
        case 0x7461636Ful:  // OCFS2
        case 0x0BD00BD0ul:  // Lustre
            return false;
        default:
            return true;
    }
}

class FolderNames {
public:
    bool find(const std::string& dir, const std::string& name, std::string& found,
              const struct stat* status) {
        const char* path = dir.empty() ? "." : dir.c_str();
        struct stat own;
        if (!status) {
            if (::stat(path, &own) != 0) return false;
            status = &own;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // What changed up to now is in the queue by now: applied first, it makes the names kept
        // those the folder holds at this moment.
        takeNotices();
        Folder* f = known(status->st_dev, status->st_ino);
        if (!f) {
            const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return false;
            f = read(fd);
            if (!f) return readAndFind(fd, name, found);
        }
        f->used = ++clock_;
        const auto it = f->names.find(folded(name));
        if (it == f->names.end()) return false;
        found = it->second.front();
        return true;
    }

private:
    // Enough for the folders a session looks names up in: the program's, its language folder,
    // the library, the folder pictures are added from.
    static constexpr std::size_t kFolders = 8;
    static constexpr std::uint32_t kNotices =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

    struct Folder {
        dev_t dev = 0;
        ino_t ino = 0;
        int watch = -1;
        std::uint64_t used = 0;
        // By folded name: every spelling present, in the order they were first seen.
        std::unordered_map<std::string, std::vector<std::string>> names;

        void add(const std::string& name) {
            auto& spellings = names[folded(name)];
            if (std::find(spellings.begin(), spellings.end(), name) == spellings.end())
                spellings.push_back(name);
        }
        void remove(const std::string& name) {
            const auto it = names.find(folded(name));
            if (it == names.end()) return;
            auto& spellings = it->second;
            spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
            if (spellings.empty()) names.erase(it);
        }
    };

    Folder* known(dev_t dev, ino_t ino) {
        for (Folder& f : folders_)
            if (f.dev == dev && f.ino == ino) return &f;
        return nullptr;
    }

    // Starts watching the folder open as dirFd and reads its names; null (dirFd still open) where
    // it cannot be kept.
    Folder* read(int dirFd) {
        struct stat st;
        if (::fstat(dirFd, &st) != 0 || !changesAnnounced(dirFd)) return nullptr;
        if (notices_ < 0) {
            notices_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (notices_ < 0) return nullptr;
        }
        // The watch goes on the very folder that is read, and before it is read: whatever
        // changes meanwhile is in the queue, and applying it after the read settles each name.
        const std::string self = "/proc/self/fd/" + std::to_string(dirFd);
        const int watch = ::inotify_add_watch(notices_, self.c_str(), kNotices);
        if (watch < 0) return nullptr;
        for (Folder& f : folders_)
            if (f.watch == watch) {  // the same folder, found by another identity
                ::close(dirFd);
                return &f;
            }
        if (folders_.size() >= kFolders) {
            const auto oldest =
                std::min_element(folders_.begin(), folders_.end(),
                                 [](const Folder& a, const Folder& b) { return a.used < b.used; });
            ::inotify_rm_watch(notices_, oldest->watch);
            folders_.erase(oldest);
        }
        const int readFd = ::dup(dirFd);
        DIR* d = readFd < 0 ? nullptr : ::fdopendir(readFd);
        if (!d) {
            if (readFd >= 0) ::close(readFd);
            ::inotify_rm_watch(notices_, watch);
            return nullptr;
        }
        Folder f;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.watch = watch;
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
                continue;
            f.add(e->d_name);
        }
        ::closedir(d);
        ::close(dirFd);
        folders_.push_back(std::move(f));
        return &folders_.back();
    }

    void takeNotices() {
        if (notices_ < 0) return;
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = ::read(notices_, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    forgetAll();  // changes were lost: every folder is read afresh
                    return;
                }
                const auto f = std::find_if(folders_.begin(), folders_.end(),
                                            [&](const Folder& x) { return x.watch == e->wd; });
                if (f == folders_.end()) continue;
                if (e->mask & IN_IGNORED) {  // the folder is gone, or its file system
                    folders_.erase(f);
                    continue;
                }
                if (e->len == 0) continue;
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) f->add(e->name);
                if (e->mask & (IN_DELETE | IN_MOVED_FROM)) f->remove(e->name);
            }
        }
    }

    void forgetAll() {
        ::close(notices_);
        notices_ = -1;
        folders_.clear();
    }

    std::mutex mutex_;
    int notices_ = -1;
    std::vector<Folder> folders_;
    std::uint64_t clock_ = 0;
};

}  // namespace

bool findNameNoCase(const std::string& dir, const std::string& name, std::string& found,
                    const struct stat* status) {
    // Never destroyed: a thread may look a name up while the process exits.
    static auto* names = new FolderNames;
    return names->find(dir, name, found, status);
}

}  // namespace vb
