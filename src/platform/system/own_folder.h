#pragma once
// Whether another user could change what a folder holds: the test the wallpaper folder, the
// folders above it and the folder of every own-file-only write are held to.
//
// Root may change anything; any other user who may write to the folder could remove, rename or
// replace what is ours in it. Writing counts as the kernel grants it: the "others" bits; the
// group bits for the folder's group; with an access list, each user and group it names, as far
// as its mask (the group bits) lets them. A group that is the user's own private group (it has
// the user's name, is the user's primary group, and no other user is a member of it or has it as
// primary group) is the user alone, so its write is ours.
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace vb {

// "user NAME (UID)", or "user UID" for a user the database does not know: for messages.
std::string nameOfUser(uid_t uid);

// Why someone other than us and root may write to the folder st describes, in words for the log
// ("group staff (50) may write to it"); "" when no one may. accessList is the folder's
// system.posix_acl_access attribute as the kernel gives it, "" when it has none.
std::string whyOthersMayWrite(const struct stat& st, std::string_view accessList);

// The same for the folder at path, links followed.
std::string whyOthersMayWrite(const std::string& path);

// Why another user could move or replace what is ours in the folder: it is neither ours nor
// root's, or others may write to it and it is not a sticky folder of root's (as /tmp is, where
// they cannot move what is ours); "" when they cannot. For the folder at path (links followed) or
// an open folder (not opened with O_PATH: its access list is read through it).
std::string whyOthersMayChange(const std::string& path);
std::string whyOthersMayChange(int folder);

}  // namespace vb
