#include "app/database/legacy_rule_line.h"

#include <algorithm>
#include <vector>

namespace velquin::db {
namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
        return "";
    }
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::optional<std::string> part(const std::vector<std::string>& parts, size_t i) {
    if (i >= parts.size() || parts[i].empty()) {
        return std::nullopt;
    }
    return parts[i];
}

}  // namespace

LegacyRuleColumns parseLegacyRuleLine(const std::string& line, int64_t) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const auto comma = line.find(',', start);
        parts.push_back(trim(
            line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    LegacyRuleColumns r;
    bool flagsDone = false;
    while (!flagsDone && parts.size() > 1) {
        if (parts.back() == "no-resolve") {
            r.noResolve = true;
            parts.pop_back();
        } else if (parts.back() == "src") {
            r.src = true;
            parts.pop_back();
        } else {
            flagsDone = true;
        }
    }
    std::string word = parts[0];
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    if (word.empty()) {
        r.ruleAction = "DOMAIN";
        r.ruleTarget = "DIRECT";
        return r;
    }
    std::replace(word.begin(), word.end(), '-', '_');
    r.ruleAction = word;
    if (word == "MATCH") {
        r.ruleTarget = part(parts, 1);
    } else if (word == "RULE_SET") {
        r.ruleProvider = part(parts, 1);
        r.ruleTarget = part(parts, 2);
    } else if (word == "SUB_RULE") {
        r.content = part(parts, 1);
        r.subRule = part(parts, 2);
    } else {
        r.content = part(parts, 1);
        r.ruleTarget = part(parts, 2);
    }
    return r;
}

}  // namespace velquin::db
