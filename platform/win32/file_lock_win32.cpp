// LockFileEx over the whole file range: held per open handle, so a second open in the same
// process is refused as well as one in another process.
#include <windows.h>

#include <stdexcept>

#include "platform/file_lock.h"
#include "platform/win32/utf16.h"

namespace platform {
namespace {

class Win32FileLock final : public FileLock {
public:
    explicit Win32FileLock(HANDLE file) : file_(file) {}
    ~Win32FileLock() override { CloseHandle(file_); }

private:
    HANDLE file_;
};

}  // namespace

std::unique_ptr<FileLock> lockFileExclusively(const std::filesystem::path& path) {
    const auto fail = [&](DWORD error) {
        const std::u8string name = path.u8string();
        return std::runtime_error(std::string(name.begin(), name.end()) + ": " +
                                  win32::errorText(error));
    };
    // Shared opens stay possible, so the holder's lock, not a sharing clash, refuses them.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw fail(GetLastError());
    }
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &whole)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        throw fail(error);
    }
    SetEndOfFile(file);  // at offset 0: empties it
    return std::make_unique<Win32FileLock>(file);
}

}  // namespace platform
