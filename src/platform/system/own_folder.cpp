#include "platform/system/own_folder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace vb {

std::string nameOfUser(uid_t uid) {
    std::vector<char> buf(16384);
    passwd pw, *found = nullptr;
    const std::string id = std::to_string(uid);
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found) return "user " + id;
    return std::string("user ") + found->pw_name + " (" + id + ")";
}

namespace {

std::string groupName(gid_t gid) {
    std::vector<char> buf(65536);
    group gr, *found = nullptr;
    const std::string id = std::to_string(gid);
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) != 0 || !found) return "group " + id;
    return std::string("group ") + found->gr_name + " (" + id + ")";
}

// The user's own private group, if they have one. Looked up once per user: the group database
// may be large (a directory service) and does not change under a running program.
std::optional<gid_t> privateGroup() {
    static std::mutex mutex;
    static std::optional<uid_t> askedFor;
    static std::optional<gid_t> answer;
    const uid_t uid = ::geteuid();
    std::lock_guard lock(mutex);
    if (askedFor == uid) return answer;
    askedFor = uid;
    answer.reset();

    std::vector<char> pbuf(16384), gbuf(65536);
    passwd pw, *me = nullptr;
    group gr, *grp = nullptr;
    if (::getpwuid_r(uid, &pw, pbuf.data(), pbuf.size(), &me) != 0 || !me) return answer;
    if (::getgrgid_r(me->pw_gid, &gr, gbuf.data(), gbuf.size(), &grp) != 0 || !grp) return answer;
    const std::string name = me->pw_name;
    if (name != grp->gr_name) return answer;
    for (char** m = grp->gr_mem; m && *m; ++m)
        if (name != *m) return answer;
    // Nobody else has it as primary group. The enumeration's position is shared by the process;
    // nothing else in the program walks the user database.
    bool alone = true;
    ::setpwent();
    while (const passwd* other = ::getpwent())
        if (other->pw_gid == me->pw_gid && other->pw_uid != uid) {
            alone = false;
            break;
        }
    ::endpwent();
    if (alone) answer = me->pw_gid;
    return answer;
}

bool ourGroup(gid_t gid) {
    const std::optional<gid_t> own = privateGroup();
    return own && *own == gid;
}

bool ourUser(uid_t uid) {
    return uid == 0 || uid == ::geteuid();
}

// The entries of a Linux access list attribute: a four-byte version (2), then eight-byte
// entries of tag, permissions and id, little-endian.
constexpr unsigned kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kWrite = 2;

unsigned little(std::string_view b, std::size_t at, std::size_t n) {
    unsigned v = 0;
    for (std::size_t i = n; i-- > 0;) v = v << 8 | std::uint8_t(b[at + i]);
    return v;
}

std::string accessListOf(const std::string* path, int fd, bool& unreadable) {
    std::string acl(1024, '\0');
    for (;;) {
        const ssize_t n = path ? ::getxattr(path->c_str(), "system.posix_acl_access", acl.data(), acl.size())
                               : ::fgetxattr(fd, "system.posix_acl_access", acl.data(), acl.size());
        if (n >= 0) {
            acl.resize(std::size_t(n));
            return acl;
        }
        if (errno == ERANGE && acl.size() < (1u << 20)) {
            acl.resize(acl.size() * 4);
            continue;
        }
        // No list, or a file system that keeps none: the mode says it all.
        unreadable = errno != ENODATA && errno != ENOTSUP;
        return {};
    }
}

std::string judge(const struct stat& st, const std::string& acl, bool unreadable) {
    if (!ourUser(st.st_uid)) return "it belongs to " + nameOfUser(st.st_uid);
    const std::string why = unreadable ? "its access list cannot be read" : whyOthersMayWrite(st, acl);
    if (why.empty() || ((st.st_mode & S_ISVTX) && st.st_uid == 0)) return {};
    return why;
}

}  // namespace

std::string whyOthersMayWrite(const struct stat& st, std::string_view acl) {
    if (st.st_mode & S_IWOTH) return "every user may write to it";
    // The group bits: with an access list, its mask, which bounds every entry but the owner's
    // and the others'. Without write there, no group and no named user may write.
    if (!(st.st_mode & S_IWGRP)) return {};
    if (acl.empty()) return ourGroup(st.st_gid) ? std::string() : groupName(st.st_gid) + " may write to it";
    if (acl.size() < 4 || (acl.size() - 4) % 8 != 0 || little(acl, 0, 4) != 2)
        return "its access list cannot be read";
    for (std::size_t at = 4; at < acl.size(); at += 8) {
        const unsigned tag = little(acl, at, 2), perm = little(acl, at + 2, 2), id = little(acl, at + 4, 4);
        if (!(perm & kWrite)) continue;
        if (tag == kUser && !ourUser(id)) return "its access list lets " + nameOfUser(id) + " write to it";
        if (tag == kGroup && !ourGroup(id)) return "its access list lets " + groupName(id) + " write to it";
        if (tag == kGroupObj && !ourGroup(st.st_gid)) return groupName(st.st_gid) + " may write to it";
    }
    return {};
}

std::string whyOthersMayWrite(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "it cannot be looked at";
    bool unreadable = false;
    const std::string acl = accessListOf(&path, -1, unreadable);
    return unreadable ? "its access list cannot be read" : whyOthersMayWrite(st, acl);
}

std::string whyOthersMayChange(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "it cannot be looked at";
    bool unreadable = false;
    const std::string acl = accessListOf(&path, -1, unreadable);
    return judge(st, acl, unreadable);
}

std::string whyOthersMayChange(int folder) {
    struct stat st;
    if (::fstat(folder, &st) != 0) return "it cannot be looked at";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder";
    bool unreadable = false;
    const std::string acl = accessListOf(nullptr, folder, unreadable);
    return judge(st, acl, unreadable);
}

}  // namespace vb
