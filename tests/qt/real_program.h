#pragma once
// For the tests that start the real program on an X server of their own: whether another copy
// holds this user's lock, and starting one in a program folder with a display, a runtime folder
// and a data folder of the test's own.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../unit/harness.h"
#include "platform/posix/posix_services.h"

namespace vantry::test {

// Whether a copy of the program holds the lock of this user's copies, which would end the one a
// test starts at once.
inline bool anotherCopyRuns() {
    const std::string lock = "/tmp/vantry-" + std::to_string(::geteuid()) + "/vantry.lock";
    const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// The test's environment without its display, runtime and data folders and Qt settings, with
// the given ones; no GPU for the web engine, and as root no sandbox, which the user turns off.
inline std::vector<std::string> programEnvironment(const std::string& display, const std::string& runtimeDir,
                                                   const std::string& dataHome) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v(*e);
        const std::string name = v.substr(0, v.find('='));
        if (name != "DISPLAY" && name != "XDG_RUNTIME_DIR" && name != "XDG_DATA_HOME" &&
            name.rfind("QT", 0) != 0)
            env.push_back(v);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    env.push_back("XDG_DATA_HOME=" + dataHome);
    env.push_back("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu");
    if (::geteuid() == 0) env.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    return env;
}

// Starts program in folder with env, its standard error into errorsPath; the process id.
inline pid_t startProgramIn(const std::string& program, const std::string& folder,
                            std::vector<std::string> env, const std::string& errorsPath) {
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const int err = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0), ::dup2(null, 1), ::dup2(err, 2);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execve(program.c_str(), argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

// A program folder as installed, made at folder from the shipped data, with the updater beside
// the program, for a normal start: the first start's two questions already answered.
inline void makeProgramFolder(const std::string& folder, const std::string& data, const std::string& program) {
    namespace fsys = std::filesystem;
    fsys::copy(data, folder, fsys::copy_options::recursive);
    fsys::copy(fsys::path(program).parent_path() / "fresco.exe", folder + "/fresco.exe");
    fsys::remove(folder + "/START.1ST");
    fsys::remove(folder + "/CONNECT.TMP");
}

// The location file the real program writes at every start, at the root of the file system that
// holds its program folder (outside the test's folders: "/", or a temporary folder's own file
// system): put back as it stood once the test is done, or removed when there was none.
class LocationFileKept {
public:
    explicit LocationFileKept(const std::string& programFolder)
        : path_(vb::mountPointOf(programFolder) + "/VANTRY.DIR") {
        struct stat st;
        if (::lstat(path_.c_str(), &st) == 0) {
            existed_ = true;
            if (S_ISREG(st.st_mode)) old_ = readFile(path_);
        }
    }
    ~LocationFileKept() {
        struct stat st;
        // Only what the program wrote is undone: a regular file of ours; whatever else stands there stays.
        if (::lstat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
        if (existed_ && old_) {
            if (readFile(path_) != *old_) writeFile(path_, *old_);
        } else if (!existed_) {
            ::unlink(path_.c_str());
        }
    }

private:
    std::string path_;
    bool existed_ = false;
    std::optional<std::string> old_;
};

}  // namespace vantry::test
