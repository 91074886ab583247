// The one writer for every file the program replaces (settings lines and the wallpaper bitmap):
// permission bits kept (set-id and sticky bits never), symbolic links written through where
// asked, never followed where not, taken temporary names retried.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <vector>

#include "harness.h"
#include "platform/base/error.h"
#include "platform/pictures/picture.h"
#include "platform/system/atomic_file.h"
#include "platform/system/fs.h"

using namespace vb;
using vantry::test::readFile;
using vantry::test::TempDir;
using vantry::test::writeFile;

namespace {

unsigned modeOf(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool isLink(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::size_t entries(const std::string& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
    return n;
}

Picture tiny() {
    Picture p;
    p.width = 2;
    p.height = 2;
    p.rgb.assign(12, 200);
    return p;
}

// Both writers the program uses: the settings lines and the wallpaper bitmap.
void writeBoth(const std::string& settings, const std::string& bitmap) {
    FileSystem().writeLines(settings, {"new"});
    savePictureBmp(tiny(), bitmap);
}

TEST(AtomicWriter, TheReplacedFileKeepsItsPermissionBits) {
    TempDir d;
    writeFile(d / "START.CFG", "old\r\n");
    writeFile(d / "vantry.bmp", "old");
    ::chmod((d / "START.CFG").c_str(), 0600);
    ::chmod((d / "vantry.bmp").c_str(), 0640);
    writeBoth(d / "START.CFG", d / "vantry.bmp");
    EXPECT_EQ(readFile(d / "START.CFG"), "new\r\n");
    EXPECT_EQ(modeOf(d / "START.CFG"), 0600u);
    EXPECT_EQ(modeOf(d / "vantry.bmp"), 0640u);
    EXPECT_EQ(loadPicture(d / "vantry.bmp").width, 2);
    // A new file gets what the umask leaves of read-write for all.
    const mode_t mask = ::umask(022);
    FileSystem().writeLines(d / "NEW.CFG", {"x"});
    ::umask(mask);
    EXPECT_EQ(modeOf(d / "NEW.CFG"), 0644u);
}

TEST(AtomicWriter, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    TempDir d;
    std::filesystem::create_directories(d / "real");
    writeFile(d / "real/start.cfg", "old\r\n");
    writeFile(d / "real/wall.bmp", "old");
    std::filesystem::create_symlink("real/start.cfg", d / "START.CFG");         // relative
    std::filesystem::create_symlink(d / "real/wall.bmp", d / "vantry.bmp");      // absolute
    std::filesystem::create_symlink("real/missing.cfg", d / "DANGLING.CFG");     // to nothing yet
    FileSystem().writeLines(d / "START.CFG", {"new"});
    FileSystem().writeLines(d / "DANGLING.CFG", {"made"});
    EXPECT_TRUE(isLink(d / "START.CFG"));
    EXPECT_TRUE(isLink(d / "DANGLING.CFG"));
    EXPECT_EQ(readFile(d / "real/start.cfg"), "new\r\n");
    EXPECT_EQ(readFile(d / "real/missing.cfg"), "made\r\n");
    // The wallpaper bitmap alone is never written through a link: the save fails, both stay.
    EXPECT_THROW(savePictureBmp(tiny(), d / "vantry.bmp"), Error);
    EXPECT_TRUE(isLink(d / "vantry.bmp"));
    EXPECT_EQ(readFile(d / "real/wall.bmp"), "old");
    EXPECT_EQ(entries(d.path()), 4u);       // the links and the folder: no temporary file left
    EXPECT_EQ(entries(d / "real"), 3u);
}

// A file the program writes never becomes set-user-ID, set-group-ID or sticky: the replaced
// file's permission bits are kept, those three are not, for either writer.
TEST(AtomicWriter, SetIdAndStickyBitsAreNeverKept) {
    TempDir d;
    writeFile(d / "START.CFG", "old\r\n");
    writeFile(d / "VANTRY.DIR", "old\r\n");
    ASSERT_EQ(::chmod((d / "START.CFG").c_str(), 07777), 0);
    ASSERT_EQ(::chmod((d / "VANTRY.DIR").c_str(), 06777), 0);
    if (modeOf(d / "VANTRY.DIR") != 06777u) GTEST_SKIP() << "this file system keeps no set-id bits";
    FileSystem().writeLines(d / "START.CFG", {"new"});
    FileSystem().writeOwnLines(d / "VANTRY.DIR", {"new"});
    EXPECT_EQ(readFile(d / "VANTRY.DIR"), "new\r\n");
    EXPECT_EQ(modeOf(d / "VANTRY.DIR"), 0777u);
    EXPECT_EQ(modeOf(d / "START.CFG"), 0777u);
}

// Where others may write (the location file at a drive's root), a link planted at the name after
// the writer looked at it is never followed: over our own file it is replaced as a name, the new
// file taking neither the mode of what the link points at nor its set-id bits; where the name
// stood empty, it is not replaced at all and the write fails. What it points at is kept as it was.
TEST(AtomicWriter, OwnFileOnlyNeverFollowsALinkPlantedAfterItsCheck) {
    TempDir d;
    writeFile(d / "theirs", "theirs\n");
    ASSERT_EQ(::chmod((d / "theirs").c_str(), 06777), 0);
    if (modeOf(d / "theirs") != 06777u) GTEST_SKIP() << "this file system keeps no set-id bits";
    for (const bool existed : {false, true}) {
        std::filesystem::remove(d / "VANTRY.DIR");
        if (existed) {
            writeFile(d / "VANTRY.DIR", "ours\r\n");
            ::chmod((d / "VANTRY.DIR").c_str(), 0640);
        }
        const auto plant = [&] {
            std::filesystem::remove(d / "VANTRY.DIR");
            std::filesystem::create_symlink(d / "theirs", d / "VANTRY.DIR");
        };
        AtomicFile f(d / "VANTRY.DIR", {}, AtomicFile::Target::OwnFileOnly, plant);
        f.write("new\r\n", 5);
        if (existed) {
            f.commit();
            EXPECT_FALSE(isLink(d / "VANTRY.DIR"));
            EXPECT_EQ(readFile(d / "VANTRY.DIR"), "new\r\n");
            EXPECT_EQ(modeOf(d / "VANTRY.DIR"), 0640u);
        } else {
            try {
                f.commit();
                ADD_FAILURE() << "the link made after the check was replaced";
            } catch (const Error& e) {
                EXPECT_EQ(e.number(), err::PermissionDenied);
            }
            EXPECT_TRUE(isLink(d / "VANTRY.DIR"));
        }
        EXPECT_EQ(readFile(d / "theirs"), "theirs\n") << existed;
        EXPECT_EQ(modeOf(d / "theirs"), 06777u) << existed;
        EXPECT_EQ(entries(d.path()), 2u) << existed;  // no temporary file left
    }
}

// Where the name stood empty when looked at, a file made there meanwhile is replaced only when it
// is our own (another of our writes, the later one winning); another user's stays, and the write
// fails as when the check finds it.
TEST(AtomicWriter, OwnFileOnlyReplacesAFileMadeAfterItsCheckOnlyWhenItIsOurOwn) {
    TempDir d;
    {
        AtomicFile f(d / "VANTRY.DIR", {}, AtomicFile::Target::OwnFileOnly,
                     [&] { writeFile(d / "VANTRY.DIR", "an earlier write\r\n"); });
        f.write("new\r\n", 5);
        f.commit();
    }
    EXPECT_EQ(readFile(d / "VANTRY.DIR"), "new\r\n");
    if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    std::filesystem::remove(d / "VANTRY.DIR");
    AtomicFile f(d / "VANTRY.DIR", {}, AtomicFile::Target::OwnFileOnly, [&] {
        writeFile(d / "VANTRY.DIR", "theirs\n");
        ASSERT_EQ(::chown((d / "VANTRY.DIR").c_str(), 65534, 65534), 0);
    });
    f.write("new\r\n", 5);
    EXPECT_THROW(f.commit(), Error);
    EXPECT_EQ(readFile(d / "VANTRY.DIR"), "theirs\n");
    EXPECT_EQ(entries(d.path()), 1u);  // no temporary file left
}

// Our own files only are written into a folder that is still ours alone when they are written,
// looked at as opened: the wallpaper's folder put back as a link (to the user's pictures, say),
// or opened to other users after the start, takes no bitmap, and what is there stays.
TEST(AtomicWriter, OwnFileOnlyWritesOnlyIntoAFolderStillOursAloneAtEveryWrite) {
    TempDir d;
    const std::string folder = d / "share/vantry", bitmap = folder + "/vantry.bmp";
    std::filesystem::create_directories(folder);
    writeFile(d / "Pictures/vantry.bmp", "a picture of the user's");
    savePictureBmp(tiny(), bitmap);
    const std::string written = readFile(bitmap);

    std::filesystem::rename(folder, d / "share/moved");
    std::filesystem::create_symlink(d / "Pictures", folder);
    EXPECT_THROW(savePictureBmp(tiny(), bitmap), Error);
    EXPECT_THROW(FileSystem().writeOwnLines(folder + "/VANTRY.DIR", {"x"}), Error);
    EXPECT_EQ(readFile(d / "Pictures/vantry.bmp"), "a picture of the user's");
    EXPECT_EQ(entries(d / "Pictures"), 1u);
    std::filesystem::remove(folder);
    std::filesystem::rename(d / "share/moved", folder);

    ::chmod(folder.c_str(), 0777);
    try {
        savePictureBmp(tiny(), bitmap);
        ADD_FAILURE() << "written into a folder every user may write to";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::PermissionDenied);
        EXPECT_NE(std::string(e.what()).find("every user may write to it"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readFile(bitmap), written);
    EXPECT_EQ(entries(folder), 1u);
    ::chmod(folder.c_str(), 0755);
    EXPECT_NO_THROW(savePictureBmp(tiny(), bitmap));

    if (::geteuid() != 0) GTEST_SKIP() << "making another user's folder needs root";
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_THROW(savePictureBmp(tiny(), bitmap), Error);
    EXPECT_EQ(readFile(bitmap), written);
    // A sticky folder of root's, as a world-writable drive root is: the location file goes there.
    ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
    ::chmod(folder.c_str(), 01777);
    EXPECT_NO_THROW(FileSystem().writeOwnLines(folder + "/VANTRY.DIR", {"x"}));
}

TEST(AtomicWriter, ATakenTemporaryNameIsRetriedWithAnother) {
    TempDir d;
    writeFile(d / "target", "old");
    writeFile(d / ".taken", "someone else's");
    int asked = 0;
    {
        AtomicFile f(d / "target", [&] { return ++asked <= 3 ? ".taken" : ".fresh"; });
        f.write("new", 3);
        f.commit();
    }
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(readFile(d / "target"), "new");
    EXPECT_EQ(readFile(d / ".taken"), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(d / ".fresh"));
    // When every name stays taken the write fails and loses nothing.
    try {
        AtomicFile f(d / "target", [] { return ".taken"; });
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::PathFileAccess);
    }
    EXPECT_EQ(readFile(d / "target"), "new");
    EXPECT_EQ(readFile(d / ".taken"), "someone else's");
    // Given up before commit: the temporary file goes, the target stays.
    {
        AtomicFile f(d / "target", [] { return ".abandoned"; });
        f.write("half", 4);
    }
    EXPECT_FALSE(std::filesystem::exists(d / ".abandoned"));
    EXPECT_EQ(readFile(d / "target"), "new");
}

// Starts a process that writes target and stops halfway, holding its temporary file; returns its id.
pid_t startWriter(const std::string& target) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        try {
            AtomicFile f(target);
            const std::string block(1 << 20, 'x');
            f.write(block.data(), block.size());
            const char c = 1;
            if (::write(ready[1], &c, 1) == 1)
                for (;;) ::pause();
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char c = 0;
    const bool writing = pid > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return writing ? pid : -1;
}

void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::set<std::string> temporaryFiles(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(".vantry-") && name.ends_with(".tmp")) names.insert(name);
    }
    return names;
}

// A writer killed halfway leaves its temporary file; the next write into that folder removes it,
// but not the one a live writer still holds, nor files merely named alike or not our own files.
TEST(AtomicWriter, ATemporaryFileAKilledWriterLeftGoesWithTheNextWriteIntoItsFolder) {
    TempDir d;
    writeFile(d / "picture.jpg", "old");
    const pid_t live = startWriter(d / "wallpaper.bmp");
    ASSERT_GT(live, 0);
    const std::set<std::string> held = temporaryFiles(d.path());
    const pid_t killed = startWriter(d / "picture.jpg");
    ASSERT_GT(killed, 0);
    stop(killed);
    ASSERT_EQ(temporaryFiles(d.path()).size(), 2u);
    const std::vector<std::string> alike = {".vantry-12ab.tmp", ".vantry-1.tmp.jpg", "vantry-1.tmp",
                                            ".vantry-123456789012345678901.tmp"};
    for (const std::string& name : alike) writeFile(d / name, "keep");
    std::filesystem::create_symlink(d / "picture.jpg", d / ".vantry-7.tmp");

    FileSystem().writeLines(d / "START.CFG", {"new"});
    stop(live);
    EXPECT_EQ(readFile(d / "picture.jpg"), "old");
    for (const std::string& name : alike) EXPECT_EQ(readFile(d / name), "keep") << name;
    EXPECT_TRUE(isLink(d / ".vantry-7.tmp"));
    std::filesystem::remove(d / ".vantry-7.tmp");
    for (const std::string& name : alike) std::filesystem::remove(d / name);
    EXPECT_EQ(temporaryFiles(d.path()), held);  // the live writer's alone
}

TEST(AtomicWriter, AMissingFolderIsPathNotFoundForBothWriters) {
    TempDir d;
    try {
        FileSystem().writeLines(d / "nowhere/START.CFG", {"x"});
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
    }
    try {
        savePictureBmp(tiny(), d / "nowhere/vantry.bmp");
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), err::PathNotFound);
    }
}

}  // namespace
