/*
 * Converts profiles to database rows and back. ProfileStore uses both directions through the
 * traits: toCompanion when it writes, fromRaw for watched rows and rereads. The two functions must
 * cover the same fields, because one handled on a single side would be lost when the row is read
 * back.
 */
#include "app/database/profile_traits.h"

#include "app/models/references.h"

#include "app/common/util/converter.h"

namespace velquin::db {

RawProfile toRawProfile(const Profile& p) {
    RawProfile r;
    r.id = p.id;
    r.type = std::string(enumWord(p.type));
    r.label = p.label;
    r.currentGroupName = p.currentGroupName;
    r.url = p.url;
    if (!p.ageSecretKey.empty()) {
        r.ageSecretKey = p.ageSecretKey;
    }
    // Fractions of a second are dropped: 12:00:00.750 reads back as 12:00:00. A missing date stays
    // missing.
    if (p.lastUpdateDate) {
        r.lastUpdateDate = p.lastUpdateDate->toSecsSinceEpoch();
    }
    r.extendType = std::string(enumWord(p.extendType));
    r.scriptId = p.scriptId;
    r.matchTarget = p.matchTarget;
    // An interval of 90 minutes is stored as 5400000.
    r.autoUpdateDurationMillis =
        std::chrono::duration_cast<std::chrono::milliseconds>(p.autoUpdateDuration).count();
    r.subscriptionInfo = p.subscriptionInfo;
    r.autoUpdate = p.autoUpdate;
    for (const auto& [k, v] : p.selectedMap) {
        r.selectedMap.emplace_back(k, v);
    }
    r.unfoldSet = p.unfoldSet.items();
    r.order = p.order;
    // Because defaults are not written out, a change to the defaults of ProfileOverrides also
    // changes what these rows read as.
    if (!(p.overrides == ProfileOverrides{})) {
        r.overrides = base::dumpCompact(p.overrides.toJson());
    }
    return r;
}

Profile toProfile(const RawProfile& r) {
    Profile p;
    p.id = r.id;
    p.type = enumFromWord<ProfileType>(r.type);
    p.label = r.label;
    p.currentGroupName = r.currentGroupName;
    p.url = r.url;
    p.ageSecretKey = r.ageSecretKey.value_or("");
    if (r.lastUpdateDate) {
        p.lastUpdateDate = QDateTime::fromSecsSinceEpoch(*r.lastUpdateDate);
    }
    p.autoUpdateDuration = std::chrono::milliseconds(r.autoUpdateDurationMillis);
    p.subscriptionInfo = r.subscriptionInfo;
    p.autoUpdate = r.autoUpdate;
    for (const auto& [k, v] : r.selectedMap) {
        p.selectedMap.set(k, v);
    }
    p.unfoldSet = OrderedSet<std::string>(r.unfoldSet.begin(), r.unfoldSet.end());
    p.extendType = enumFromWord<ExtendType>(r.extendType);
    p.scriptId = r.scriptId;
    p.matchTarget = r.matchTarget;
    p.order = r.order;
    if (r.overrides) {
        p.overrides = velquin::decodeOrRestoreDefault(
            "profile overrides",
            [&] {
                Json j = base::parseJson(*r.overrides);
                // Text such as [] parses as JSON but holds no overrides; throwing hands it to the
                // fallback.
                if (!j.is_object()) {
                    throw JsonReadError("expected a JSON object, got " +
                                        std::string(j.type_name()));
                }
                return ProfileOverrides::safeFromJson(j);
            },
            [] { return ProfileOverrides{}; });
    }
    return p;
}

Profile ProfileTraits::withRenamedProxyProvider(Profile p, const std::string& oldName,
                                                const std::string& newName) {
    // Only the overrides change. ProfileStore compares the result with the original to decide
    // whether the row needs writing.
    p.overrides =
        ProfileOverridesReferences::renamedProxyProviders(p.overrides, {{oldName, newName}});
    return p;
}

}  // namespace velquin::db
