/*
 * Writers lock their working files with lockAsInUse, and removeLeftovers deletes the matching
 * files in the same folder that no live writer holds locked. After locking, both check that the
 * name still points to the same device and inode, so a file removed and made again in between is
 * not taken for the locked one.
 */
#include "platform/system/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vb {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool lockAsInUse(int fd, int dir, const char* name) {
    struct stat opened, named;
    // Only a lock held elsewhere returns false; any other flock failure, as on a file system
    // without locks, still goes on to the name check.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
    return ::fstat(fd, &opened) == 0 && ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameFile(opened, named);
}

std::vector<std::string> removeLeftovers(int dir, const std::function<bool(std::string_view)>& isLeftover) {
    std::vector<std::string> removed;
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return removed;
    // On success fdopendir owns listed and closedir closes it; on failure it must be closed here.
    DIR* d = ::fdopendir(listed);
    if (!d) {
        ::close(listed);
        return removed;
    }
    const uid_t me = ::geteuid();
    while (const dirent* e = ::readdir(d)) {
        if (!isLeftover(e->d_name)) continue;
        // Not through a link, and without waiting on a named pipe.
        const int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Still the entry that was opened once locked: a writer that lost its file between
        // making and locking it makes another.
        struct stat opened, named;
        const bool left = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == me &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          ::fstatat(::dirfd(d), e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                          sameFile(opened, named);
        // A locked file is unlinked only while its name still names it, so a writer's new file
        // under that name is kept.
        if (left && ::unlinkat(::dirfd(d), e->d_name, 0) == 0) removed.emplace_back(e->d_name);
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

}  // namespace vb
