/*
 * Adds to a client's options what a folder on disk holds for it, reading its text files whole.
 * Each function looks the folder up anew and reads from disk again, so nothing is cached. Without
 * the folder the options stay as they were.
 */
#include "app/common/net/developer_trust.h"

#ifdef VELQUIN_EMBEDDED_DEFAULT

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/json.h"

namespace velquin {

namespace {

std::optional<std::string> readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    // An empty file only sets the failbit of `text`, so it gives an empty string, not nullopt.
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<std::filesystem::path> developerOperatorDir() {
    const char* dir = std::getenv("VELQUIN_OPERATOR_DIR");
    if (dir == nullptr || *dir == '\0') {
        return std::nullopt;
    }
    std::filesystem::path path(dir);
    if (!std::filesystem::exists(path / "operator.json")) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> developerBuiltInPlatformConfig() {
    auto dir = developerOperatorDir();
    return dir ? readText(*dir / "builtin.json") : std::nullopt;
}

void applyDeveloperTrust(net::CurlClientOptions& options) {
    auto dir = developerOperatorDir();
    if (!dir) {
        return;
    }
    if (auto ca = readText(*dir / "ca.pem")) {
        // Appended, so roots already in the options stay.
        options.extraRootsPem += *ca;
    }
    if (auto info = readText(*dir / "operator.json")) {
        // Text that does not parse, or a "resolve" that is no array, adds no entries but leaves
        // the CA added above in place.
        auto json = base::tryParseJson(*info);
        if (json && json->is_object() && json->contains("resolve") &&
            (*json)["resolve"].is_array()) {
            for (const auto& entry : (*json)["resolve"]) {
                if (entry.is_string()) {
                    options.resolve.push_back(entry.get<std::string>());
                }
            }
        }
    }
}

}  // namespace velquin

#endif
