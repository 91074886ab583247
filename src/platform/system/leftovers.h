#pragma once
// Files a writer keeps while it works (a temporary file, a transfer's part file) are locked for as
// long as the writer lives; the kernel drops the lock when it dies, killed or not. A file of that
// kind that is not locked is one a dead writer left behind, and any later writer may remove it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

// Marks the file open as fd, just made as name in the folder dir (a descriptor, or AT_FDCWD for
// a path), as being written: locks it for as long as fd or a duplicate of it stays open. False
// when another has it locked, or the name no longer names it: a clean-up took it between its
// making and the lock, and the writer makes another. A file system without locks leaves it
// unlocked, and true: its files are then never removed as left behind.
bool lockAsInUse(int fd, int dir, const char* name);

// Removes from the folder dir the entries that isLeftover picks that are our own regular files,
// never through a link, and that nobody holds locked. Returns their names.
std::vector<std::string> removeLeftovers(int dir, const std::function<bool(std::string_view)>& isLeftover);

}  // namespace vb
