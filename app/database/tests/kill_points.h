/*
 * Counts file changes in one process-wide counter and kills the process when the count reaches a
 * chosen number. A wrapper for the program's own file operations and a shim over SQLite's VFS feed
 * the same counter, so steps are numbered across both in the order they happen. The parent starts
 * its own binary again with the step number in the environment. The test in the child has to put
 * that number into `killAt` and install the VFS before opening a database, since SQLite binds a
 * connection to its VFS on opening.
 */
#pragma once
// A process killed mid-write, for tests of what survives: every write, sync, rename and delete
// of the files and of SQLite counts as one step, and the process dies by SIGKILL just before
// step `killAt` (0: never). A test runs itself again as a child (one gtest filter) per step.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_ops.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace velquin::testing::kill_points {

// Atomic because steps may come from several threads. `killAt` is a plain int, so it has to be set
// before such work starts.
inline std::atomic<int> steps{0};
inline int killAt = 0;

// Counting starts at 1, so 0 never matches. With `killAt` 3, two operations are carried out and
// the third never begins. In a run that is not killed, `steps` ends up as the number of points to
// try.
inline void step() {
    if (++steps == killAt) {
        ::raise(SIGKILL);
    }
}

// Operations that count call step() before the real one, so a kill leaves that change undone.
// Reads and queries pass straight through, and so does creating directories.
class KillingFileOps final : public base::FileOps {
public:
    using path = std::filesystem::path;
    std::string readAll(const path& p) override { return real_.readAll(p); }
    void writeAll(const path& p, std::string_view data) override {
        step();
        real_.writeAll(p, data);
    }
    void rename(const path& from, const path& to) override {
        step();
        real_.rename(from, to);
    }
    bool remove(const path& p) override {
        step();
        return real_.remove(p);
    }
    bool exists(const path& p) override { return real_.exists(p); }
    void createDirectories(const path& p) override { real_.createDirectories(p); }
    std::vector<path> list(const path& dir) override { return real_.list(dir); }
    void sync(const path& p) override {
        step();
        real_.sync(p);
    }
    uint64_t fileSize(const path& p) override { return real_.fileSize(p); }

private:
    base::RealFileOps real_;
};

// SQLite's own writes, syncs, truncations and journal deletes go through this VFS, made the
// default over the platform's.
namespace detail {
inline sqlite3_vfs* realVfs = nullptr;
inline sqlite3_vfs killingVfs;
struct ShimFile {
    // Must stay the first member: SQLite holds only a pointer to the base, and inner() casts it
    // back to the whole struct.
    sqlite3_file base;
    sqlite3_file* real;
};
inline sqlite3_file* inner(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}
// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 announces
// the shared-memory and fetch entries. Each call passes on the inner file, because the real VFS
// expects its own structure.
inline const sqlite3_io_methods kShimMethods = {
    3,
    [](sqlite3_file* f) { return inner(f)->pMethods->xClose(inner(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return inner(f)->pMethods->xRead(inner(f), b, n, o);
    },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        step();
        return inner(f)->pMethods->xWrite(inner(f), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        step();
        return inner(f)->pMethods->xTruncate(inner(f), size);
    },
    [](sqlite3_file* f, int flags) {
        step();
        return inner(f)->pMethods->xSync(inner(f), flags);
    },
    [](sqlite3_file* f, sqlite3_int64* size) {
        return inner(f)->pMethods->xFileSize(inner(f), size);
    },
    [](sqlite3_file* f, int l) { return inner(f)->pMethods->xLock(inner(f), l); },
    [](sqlite3_file* f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); },
    [](sqlite3_file* f, int* out) { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); },
    [](sqlite3_file* f, int op, void* arg) {
        return inner(f)->pMethods->xFileControl(inner(f), op, arg);
    },
    [](sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); },
    [](sqlite3_file* f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); },
    [](sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
        // The WAL index is mapped memory that SQLite writes without a call, so changes to it are
        // not steps.
        return inner(f)->pMethods->xShmMap(inner(f), pg, sz, extend, p);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
    },
    [](sqlite3_file* f) { inner(f)->pMethods->xShmBarrier(inner(f)); },
    [](sqlite3_file* f, int deleteFlag) {
        return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag);
    },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
        return inner(f)->pMethods->xFetch(inner(f), o, n, p);
    },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) {
        return inner(f)->pMethods->xUnfetch(inner(f), o, p);
    },
};
}  // namespace detail

// Call it once, before any connection is opened. After a second call the default found here would
// be the shim itself, and it would forward to itself without end.
inline void installKillingVfs() {
    using namespace detail;
    realVfs = sqlite3_vfs_find(nullptr);
    // The copy keeps the platform's remaining functions and data; only opening and deleting are
    // replaced below.
    killingVfs = *realVfs;
    killingVfs.zName = "velquin-killing";
    // SQLite allocates this many bytes per file: the shim first, then room for the real VFS's
    // structure, which xOpen places right behind it.
    killingVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
    killingVfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags,
                          int* outFlags) {
        auto* shim = reinterpret_cast<ShimFile*>(f);
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
        // SQLite calls xClose whenever the methods are set, even after a failed open. So they are
        // set only if the real VFS set its own.
        shim->base.pMethods = shim->real->pMethods ? &kShimMethods : nullptr;
        return rc;
    };
    killingVfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        // In rollback-journal mode, deleting the journal is what commits a transaction, so a kill
        // here leaves it to be rolled back.
        step();
        return realVfs->xDelete(realVfs, name, syncDir);
    };
    // The 1 makes it the default, so connections that name no VFS go through it.
    sqlite3_vfs_register(&killingVfs, 1);
}

// Runs this test program again with only `filter`, VELQUIN_KILL_HOME = home and
// VELQUIN_KILL_AT = at; its wait status.
inline int runKilledChild(const std::string& filter, const std::filesystem::path& home, int at) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> env = {"VELQUIN_KILL_HOME=" + home.string(),
                                    "VELQUIN_KILL_AT=" + std::to_string(at)};
    for (char** e = environ; *e != nullptr; ++e) {
        // Drops inherited settings, or the child could find two values under one name. The prefix
        // is 13 characters long.
        if (std::strncmp(*e, "VELQUIN_KILL_", 13) != 0) {
            env.emplace_back(*e);
        }
    }
    // These pointers lead into the strings of `env`, which must not change until the child has
    // been spawned.
    std::vector<char*> envp;
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string arg0 = exe;
    std::string arg1 = "--gtest_filter=" + filter;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Silences the child's test report; its stderr stays visible.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // Tells a child that never started apart from one that ran.
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The raw wait status: ended by SIGKILL means step `at` was reached, while a normal exit means
    // the run had fewer steps than that.
    return status;
}

}  // namespace velquin::testing::kill_points
