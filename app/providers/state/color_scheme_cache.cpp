#include "app/providers/state/color_scheme_cache.h"

#include <algorithm>

#include "orlith_ui/seeded_color_scheme.h"

namespace velquin {

orlith::ColorSchemePtr ColorSchemeCache::get(const ColorSchemeKey& key, const Make& make) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& e) { return e.first == key; });
    orlith::ColorSchemePtr scheme;
    if (it != entries_.end()) {
        scheme = it->second;
        entries_.erase(it);
    } else {
        scheme = make(key);
    }
    entries_.emplace_back(key, scheme);
    if (entries_.size() > kCapacity) {
        entries_.pop_front();
    }
    return scheme;
}

bool ColorSchemeCache::contains(const ColorSchemeKey& key) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const auto& e) { return e.first == key; });
}

ColorSchemeCache& colorSchemeCache() {
    static ColorSchemeCache cache;
    return cache;
}

orlith::ColorSchemePtr makeColorScheme(const ColorSchemeKey& key) {
    auto scheme = orlith::seededColorScheme(key.brightness, orlith::Color::fromArgb32(key.seedArgb),
                                            key.style);
    return orlith::ColorSchemeExtension::toPureBlack(scheme, key.pureBlack);
}

}  // namespace velquin
