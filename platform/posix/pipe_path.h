#pragma once
// Where a Windows pipe name lives on Linux, and how messages are framed on it.
//
// The app serves "\\.\pipe\NAME"; on Linux that is a Unix stream socket named NAME in a
// per-user runtime folder of mode 0700. Message boundaries, which a message-mode pipe keeps
// on Windows, are kept by a 4-byte little-endian length before every message.
// Header-only so that the stand-in core can share it without the platform library.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

inline constexpr std::string_view kPipePrefix = R"(\\.\pipe\)";
inline constexpr uint32_t kMaxPipeFrameBytes = 64u * 1024u * 1024u;

// The final name of a pipe name, or nothing when the name is not a plain pipe name
// (only letters, digits, '_', '-' and '.' may follow the prefix, so it can never name a
// path outside the runtime folder).
inline std::optional<std::string> pipeFinalName(std::string_view pipeName) {
    if (!pipeName.starts_with(kPipePrefix)) {
        return std::nullopt;
    }
    std::string_view rest = pipeName.substr(kPipePrefix.size());
    if (rest.empty() || rest.size() > 100 || rest == "." || rest == "..") {
        return std::nullopt;
    }
    for (char c : rest) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '.';
        if (!ok) {
            return std::nullopt;
        }
    }
    return std::string(rest);
}

// The runtime folder of this user's pipes: $VELQUIN_IPC_DIR, else $XDG_RUNTIME_DIR/velquin-ipc,
// else /tmp/velquin-ipc-<uid>. The server creates it with mode 0700.
inline std::filesystem::path pipeRuntimeDir() {
    if (const char* dir = std::getenv("VELQUIN_IPC_DIR"); dir != nullptr && *dir != '\0') {
        return dir;
    }
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "velquin-ipc";
    }
    return std::filesystem::path("/tmp") / ("velquin-ipc-" + std::to_string(::getuid()));
}

inline std::optional<std::filesystem::path> pipeSocketPath(std::string_view pipeName) {
    auto name = pipeFinalName(pipeName);
    if (!name) {
        return std::nullopt;
    }
    return pipeRuntimeDir() / *name;
}

inline std::string encodeFrameHeader(uint32_t size) {
    std::string header(4, '\0');
    for (int i = 0; i < 4; ++i) {
        header[static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFFu);
    }
    return header;
}

inline uint32_t decodeFrameHeader(const unsigned char* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace platform::posix
