#pragma once
// Profile records and their rows: ProfilesCompanionExt.toCompanion and RawProfilExt.toProfile,
// and the ProfileStore traits of the app's profile list.

#include "app/database/rows.h"
#include "app/models/profile.h"

namespace velquin::db {

// Every column; an empty age key and the default overrides are stored as NULL, the update
// time in whole seconds, the interval in whole milliseconds.
RawProfile toRawProfile(const Profile& profile);
// NULL overrides read as the default; damaged ones are salvaged or replaced with a warning.
Profile toProfile(const RawProfile& row);

struct ProfileTraits {
    static int64_t id(const Profile& p) { return p.id; }
    static const std::string& label(const Profile& p) { return p.label; }
    static std::optional<int64_t> order(const Profile& p) { return p.order; }
    static bool isCustom(const Profile& p) { return p.type == ProfileType::custom; }
    static std::string defaultLabel(const Profile& p) { return velquin::defaultLabel(p); }
    static std::string realLabel(const Profile& p) { return velquin::realLabel(p); }
    static Profile withLabel(Profile p, std::string label) {
        p.label = std::move(label);
        return p;
    }
    static Profile withOrder(Profile p, int64_t order) {
        p.order = order;
        return p;
    }
    static Profile withRenamedProxyProvider(Profile p, const std::string& oldName,
                                            const std::string& newName);
    static Companion toCompanion(const Profile& p) { return toRawProfile(p).toCompanion(); }
    static Profile fromRaw(const RawProfile& r) { return toProfile(r); }
};

}  // namespace velquin::db
