#pragma once
// The MITM rule lists that the core's "mitm" section is built from: the app's host names
// joined with the lists of MITM modules.

#include <string>
#include <vector>

#include "app/models/record_support.h"
#include "base/json.h"

namespace velquin {

struct MitmRules {
    std::vector<std::string> hostname{};
    std::vector<std::string> urlRewrite{};
    std::vector<std::string> headerRewrite{};
    std::vector<std::string> bodyRewrite{};
    std::vector<std::string> mapLocal{};
    std::vector<std::string> script{};

    base::Json toJson() const;
    bool operator==(const MitmRules&) const = default;
};
VELQUIN_RECORD(MitmRules, hostname, urlRewrite, headerRewrite, bodyRewrite, mapLocal, script)

// What one module contributes, in module order.
struct MitmModuleContent {
    std::vector<std::string> hostname{};
    std::vector<std::string> extraHostname{};
    std::vector<std::string> urlRewrite{};
    std::vector<std::string> headerRewrite{};
    std::vector<std::string> bodyRewrite{};
    std::vector<std::string> mapLocal{};
    std::vector<std::string> script{};
    std::vector<std::string> rules{};
    bool operator==(const MitmModuleContent&) const = default;
};
VELQUIN_RECORD(MitmModuleContent, hostname, extraHostname, urlRewrite, headerRewrite, bodyRewrite,
               mapLocal, script, rules)

struct MergedMitm {
    MitmRules rules;
    std::vector<std::string> extraRules;
};

MergedMitm mergeMitmModules(const std::vector<std::string>& hostnames,
                            const std::vector<MitmModuleContent>& modules);

}  // namespace velquin
