#pragma once
// A fresh folder for one test, removed with everything in it when the object goes, after a
// failed assertion or an exception too, so a failing test leaves nothing for the next run; the
// folders of its prefix that a killed run left go when the next one makes its own.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "base/ended_processes.h"

namespace base {

class ScopedTempDir {
public:
    // Under the system's temporary folder: `prefix`, the process id and a random part, so
    // tests running at once never share one.
    explicit ScopedTempDir(std::string_view prefix = "velquin-test") {
        static std::atomic<unsigned> counter{0};
        std::random_device random;
        const auto root = std::filesystem::temp_directory_path();
        removeLeftByEndedProcesses(root, std::string(prefix) + "-", 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto candidate = root / (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" +
                                     std::to_string(++counter) + "-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                path_ = std::move(candidate);
                return;
            }
        }
        throw std::runtime_error("ScopedTempDir: no fresh folder under " + root.string());
    }
    ~ScopedTempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const {
        return path_ / child;
    }

private:
    std::filesystem::path path_;
};

}  // namespace base
