#pragma once
// File operations behind an interface, so that code which must survive a failing disk
// (atomic saves, migrations) can be tested against injected faults. Every failure is a
// FileError carrying the OS error code and the path.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace base {

class FileError : public std::system_error {
public:
    FileError(std::error_code code, const std::string& operation, std::filesystem::path path);
    const std::filesystem::path& path() const { return path_; }
    const std::string& operation() const { return operation_; }

private:
    std::string operation_;
    std::filesystem::path path_;
};

class FileOps {
public:
    virtual ~FileOps() = default;

    virtual std::string readAll(const std::filesystem::path& path) = 0;
    // Creates or truncates the file and writes `data`; not atomic (see writeAtomic).
    virtual void writeAll(const std::filesystem::path& path, std::string_view data) = 0;
    // Replaces `to` if it exists, atomically on one file system.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // False when there was nothing to remove.
    virtual bool remove(const std::filesystem::path& path) = 0;
    virtual bool exists(const std::filesystem::path& path) = 0;
    virtual void createDirectories(const std::filesystem::path& path) = 0;
    // The entries of a folder (files and folders), sorted by name.
    virtual std::vector<std::filesystem::path> list(const std::filesystem::path& dir) = 0;
    // Flushes a file's (or a folder's) data to the disk.
    virtual void sync(const std::filesystem::path& path) = 0;
    virtual uint64_t fileSize(const std::filesystem::path& path) = 0;

    // nullopt when the file does not exist; other failures throw.
    std::optional<std::string> readIfExists(const std::filesystem::path& path);
    // Writes `path + ".tmp"`, syncs it and renames it over `path`: readers see the old or
    // the new content, never a torn file. The temporary is removed when a step fails.
    void writeAtomic(const std::filesystem::path& path, std::string_view data);
};

// The machine's file system.
class RealFileOps final : public FileOps {
public:
    std::string readAll(const std::filesystem::path& path) override;
    void writeAll(const std::filesystem::path& path, std::string_view data) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool remove(const std::filesystem::path& path) override;
    bool exists(const std::filesystem::path& path) override;
    void createDirectories(const std::filesystem::path& path) override;
    std::vector<std::filesystem::path> list(const std::filesystem::path& dir) override;
    void sync(const std::filesystem::path& path) override;
    uint64_t fileSize(const std::filesystem::path& path) override;

    static RealFileOps& instance();
};

// Wraps another FileOps and injects faults. Thread-safe (workers save files).
class FaultyFileOps final : public FileOps {
public:
    explicit FaultyFileOps(FileOps& inner);

    // The next `times` renames fail with `code` (a locked target on Windows: access denied).
    void failRenames(int times, std::errc code = std::errc::permission_denied);
    // The next `times` reads fail with `code`.
    void failReads(int times, std::errc code = std::errc::io_error);
    // A full disk: writes fail with "no space" once `freeBytes` more bytes would be passed;
    // the bytes that fit are written first, as a real disk leaves a torn file.
    void setDiskFull(uint64_t freeBytes = 0);
    void clearDiskFull();
    void clearFaults();

    int renameCalls() const;
    int writeCalls() const;

    std::string readAll(const std::filesystem::path& path) override;
    void writeAll(const std::filesystem::path& path, std::string_view data) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
    bool remove(const std::filesystem::path& path) override;
    bool exists(const std::filesystem::path& path) override;
    void createDirectories(const std::filesystem::path& path) override;
    std::vector<std::filesystem::path> list(const std::filesystem::path& dir) override;
    void sync(const std::filesystem::path& path) override;
    uint64_t fileSize(const std::filesystem::path& path) override;

private:
    FileOps& inner_;
    mutable std::mutex mutex_;
    int renameFailures_ = 0;
    std::errc renameCode_ = std::errc::permission_denied;
    int readFailures_ = 0;
    std::errc readCode_ = std::errc::io_error;
    std::optional<uint64_t> freeBytes_;
    int renameCalls_ = 0;
    int writeCalls_ = 0;
};

}  // namespace base
