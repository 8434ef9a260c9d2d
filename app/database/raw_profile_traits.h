#pragma once
// ProfileStore traits for the row record itself.

#include <string>

#include "app/database/rows.h"

namespace velquin::db {

struct RawProfileTraits {
    static int64_t id(const RawProfile& p) { return p.id; }
    static const std::string& label(const RawProfile& p) { return p.label; }
    static std::optional<int64_t> order(const RawProfile& p) { return p.order; }
    static bool isCustom(const RawProfile& p) { return p.type == "custom"; }
    // The host of a web URL ("http", "https", "ftp"), else the id in decimal.
    static std::string defaultLabel(const RawProfile& p);
    // The label trimmed, else the default label trimmed.
    static std::string realLabel(const RawProfile& p);
    static RawProfile withLabel(RawProfile p, std::string label) {
        p.label = std::move(label);
        return p;
    }
    static RawProfile withOrder(RawProfile p, int64_t order) {
        p.order = order;
        return p;
    }
    // The overrides' proxy-provider option keyed by oldName moved to newName, in place.
    static RawProfile withRenamedProxyProvider(RawProfile p, const std::string& oldName,
                                               const std::string& newName);
    static Companion toCompanion(const RawProfile& p) { return p.toCompanion(); }
    static RawProfile fromRaw(const RawProfile& r) { return r; }
};

// The host of a web URL, or none.
std::optional<std::string> webUrlHost(const std::string& url);

}  // namespace velquin::db
