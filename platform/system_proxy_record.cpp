/*
 * Keeps one JSON object in a file, which save replaces by way of a temporary beside it. With an
 * empty path nothing is stored, yet save still reports success.
 */
#include "platform/system_proxy_record.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

std::optional<base::Json> SystemProxyRecord::load() const {
    if (file_.empty()) {
        return std::nullopt;
    }
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto value = base::tryParseJson(text);
    // Text that does not parse, or parses to something other than an object, counts as no record.
    if (!value || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

bool SystemProxyRecord::save(const base::Json& setting) const {
    if (file_.empty()) {
        return true;
    }
    std::error_code ec;
    // The error is not checked here: without the folder, the temporary cannot be opened and save
    // returns false below.
    fs::create_directories(file_.parent_path(), ec);
    fs::path temporary = file_;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << base::dumpCompact(setting);
        // Closing flushes the buffer, so a write that fails only then is still caught by the check
        // before the rename.
        out.close();
        if (!out) {
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, file_, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

void SystemProxyRecord::remove() const {
    if (!file_.empty()) {
        std::error_code ec;
        fs::remove(file_, ec);
    }
}

}  // namespace platform
