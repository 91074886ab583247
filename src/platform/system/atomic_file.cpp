#include "platform/system/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <utility>

#include "platform/base/error.h"
#include "platform/system/fs.h"
#include "platform/system/leftovers.h"
#include "platform/system/own_folder.h"

namespace vb {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows a chain of symbolic links to the file it ends in, which need not exist. Relative link
// texts count from the link's own folder.
std::string endOfLinks(const std::string& path) {
    std::string p = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n < 0) return p;
        const std::string text(buf, std::size_t(n));
        p = text.front() == '/' ? text : folderOf(p) + "/" + text;
    }
    throw Error(err::PathFileAccess, "write " + path + ": " + std::strerror(ELOOP));
}

// Temporary files are named ".vantry-" + digits + ".tmp": 20 random ones, fewer in the names of
// earlier versions, whose leftovers go the same way. The program writes nothing else so named.
constexpr std::string_view kTempStart = ".vantry-", kTempEnd = ".tmp";
constexpr std::size_t kTempDigits = 20;

bool isTempName(std::string_view name) {
    if (name.size() <= kTempStart.size() + kTempEnd.size() ||
        name.size() > kTempStart.size() + kTempDigits + kTempEnd.size() || !name.starts_with(kTempStart) ||
        !name.ends_with(kTempEnd))
        return false;
    const std::string_view digits =
        name.substr(kTempStart.size(), name.size() - kTempStart.size() - kTempEnd.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string randomName() {
    std::uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != ssize_t(sizeof r)) {
        std::random_device rd;
        r = std::uint64_t(rd()) << 32 | rd();
    }
    std::string digits = std::to_string(r);
    return std::string(kTempStart) + std::string(kTempDigits - digits.size(), '0') + digits +
           std::string(kTempEnd);
}

// Whether this is the process's first write into the folder dir. Temporary files are left behind
// only by a writer that died, so a folder is cleared of them once per process, not once per file
// (an import writes many files into a folder that may hold thousands).
bool firstWriteInto(int dir) {
    struct stat st;
    if (::fstat(dir, &st) != 0) return false;
    static std::mutex mutex;
    static std::set<std::pair<dev_t, ino_t>> seen;
    const std::lock_guard<std::mutex> lock(mutex);
    return seen.emplace(st.st_dev, st.st_ino).second;
}

}  // namespace

int fileWriteError(int e) {
    switch (e) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
            return err::PathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
            return err::PermissionDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return err::DiskFull;
        default:
            return err::PathFileAccess;
    }
}

AtomicFile::AtomicFile(const std::string& osPath, NameSource names, Target kind, Seam afterCheck) {
    refuseNul(osPath);
    target_ = kind == Target::ThroughLinks ? endOfLinks(osPath) : osPath;
    // Same folder as the target, so the rename cannot cross file systems. What is looked at, made
    // and replaced below is in the folder opened here, whatever its path names meanwhile. For our
    // own files only, that folder is never reached through a link in its place, and no one else
    // may move or replace what is in it, checked on the folder opened, at every write.
    if (kind == Target::OwnFileOnly) {
        folder_ = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder_ < 0 && errno == ELOOP)
            throw Error(err::PermissionDenied, "write " + osPath + ": its folder is a link");
        if (folder_ < 0) fail("write", errno);
        if (const std::string why = whyOthersMayChange(folder_); !why.empty()) {
            ::close(folder_);
            throw Error(err::PermissionDenied, "write " + osPath + ": its folder is not ours alone: " + why);
        }
    } else {
        folder_ = ::open(folderOf(target_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) fail("write", errno);
    }
    const std::size_t slash = target_.rfind('/');
    name_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    try {
        struct stat st;
        if (::fstatat(folder_, name_.c_str(), &st, kind == Target::OwnFileOnly ? AT_SYMLINK_NOFOLLOW : 0) == 0) {
            // Never followed, never someone else's: the rename below replaces the name itself, so
            // what an entry found here points at is never written, and another user's file stays.
            if (kind == Target::OwnFileOnly && (S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()))
                throw Error(err::PermissionDenied, "write " + osPath + ": a link or another user's file");
            if (S_ISDIR(st.st_mode)) throw Error(err::PathFileAccess, "write " + osPath + ": is a folder");
            // The mode of the entry looked at, never what stands there later; and no file we write
            // is ever set-user-ID, set-group-ID or sticky.
            keepMode_ = true;
            mode_ = st.st_mode & 0777;
        }
        newFile_ = !keepMode_ && kind == Target::OwnFileOnly;
        if (afterCheck) afterCheck();
        if (firstWriteInto(folder_))
            removeLeftovers(folder_, [&](std::string_view n) { return isTempName(n) && n != name_; });
        // Locked while written, so no other writer's clean-up takes it; a clean-up that took it
        // before the lock makes this writer try another name.
        for (int attempt = 0; fd_ < 0; ++attempt) {
            temp_ = names ? names() : randomName();
            fd_ = ::openat(folder_, temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ >= 0 && !lockAsInUse(fd_, folder_, temp_.c_str())) {
                ::close(fd_);
                fd_ = -1;
                errno = EEXIST;
            }
            if (fd_ < 0 && (errno != EEXIST || attempt == 100)) {
                const int e = errno;
                temp_.clear();  // not ours: nothing to remove
                fail("write", e);
            }
        }
    } catch (...) {
        ::close(folder_);
        throw;
    }
}

AtomicFile::~AtomicFile() {
    discard();
    if (folder_ >= 0) ::close(folder_);
}

void AtomicFile::discard() {
    // Removed before it is unlocked: no clean-up ever sees it unlocked.
    if (!temp_.empty()) ::unlinkat(folder_, temp_.c_str(), 0);
    temp_.clear();
    for (int* fd : {&fd_, &lock_})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

void AtomicFile::fail(const char* what, int e) {
    discard();
    throw Error(fileWriteError(e), std::string(what) + " " + target_ + ": " + std::strerror(e));
}

void AtomicFile::write(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write", n < 0 ? errno : ENOSPC);
        p += n;
        size -= std::size_t(n);
    }
}

void AtomicFile::commit(bool flush) {
    commit(flush, [](const std::function<void()>& rename) { rename(); });
}

void AtomicFile::commit(bool flush, const Around& around) {
    if (keepMode_ && ::fchmod(fd_, mode_) != 0) fail("write", errno);
    if (flush && ::fsync(fd_) != 0) fail("flush", errno);
    // The lock stays on through the rename: closed first, the file would count as left behind.
    lock_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lock_ < 0) fail("write", errno);
    bool renamed = false;
    around([&] {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) fail("write", errno);
        rename();
        temp_.clear();
        renamed = true;
    });
    // Dropped by `around`: the temporary file goes, still locked, with the writer.
    if (!renamed) return;
    ::close(lock_);
    lock_ = -1;
    if (!flush) return;
    // Makes the rename itself survive a crash; the file is complete either way.
    const int dir = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void AtomicFile::rename() {
    if (newFile_) {
        // Where the check found no entry, one that stands there now was made meanwhile, perhaps by
        // another user where others may write: it is not replaced unless it is our own file.
        if (::renameat2(folder_, temp_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) == 0) return;
        // EINVAL: a file system that cannot refuse; the entry is looked at once more instead.
        if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) fail("replace", errno);
        struct stat st;
        if (::fstatat(folder_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISLNK(st.st_mode) || st.st_uid != ::geteuid())) {
            discard();
            throw Error(err::PermissionDenied, "write " + target_ + ": a link or another user's file");
        }
    }
    if (::renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) fail("replace", errno);
}

void writeFileAtomic(const std::string& osPath, std::string_view bytes, AtomicFile::Target kind) {
    AtomicFile file(osPath, {}, kind);
    file.write(bytes.data(), bytes.size());
    file.commit();
}

}  // namespace vb
