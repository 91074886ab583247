#pragma once
// The names of a folder, for looking one up without regard to letter case. Reading a whole
// folder for every name not found as written made each file an import adds cost a read of the
// whole library: a folder once read is kept here instead, and kept up to date by the kernel's
// notices of what is added to it, removed from it and renamed in it, whoever does it. A folder
// whose changes are not all announced (one on another machine) is read every time.
#include <sys/stat.h>

#include <string>

namespace vb {

// Finds the entry of the folder dir ("" is the current one) whose name equals name without
// regard to letter case, setting found to its name as it is written there. Where several match,
// the first read from the folder. status, when given, is the folder's own, just taken.
bool findNameNoCase(const std::string& dir, const std::string& name, std::string& found,
                    const struct stat* status = nullptr);

}  // namespace vb
