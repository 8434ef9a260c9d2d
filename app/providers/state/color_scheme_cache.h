#pragma once
// The process-wide cache of generated colour schemes, least recently used first out, so that
// switching back and forth between themes or brightnesses does not regenerate them.

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <utility>

#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/theme_enums.h"

namespace velquin {

struct ColorSchemeKey {
    uint32_t seedArgb = 0;
    orlith::Brightness brightness = orlith::Brightness::light;
    orlith::ColorStyle style = orlith::ColorStyle::vivid;
    bool pureBlack = false;
    bool operator==(const ColorSchemeKey&) const = default;
};

class ColorSchemeCache {
public:
    static constexpr std::size_t kCapacity = 64;
    using Make = std::function<orlith::ColorSchemePtr(const ColorSchemeKey&)>;

    // The cached scheme of the key (now the most recent), else a new one from make().
    orlith::ColorSchemePtr get(const ColorSchemeKey& key, const Make& make);
    std::size_t size() const { return entries_.size(); }
    bool contains(const ColorSchemeKey& key) const;
    void clear() { entries_.clear(); }

private:
    std::list<std::pair<ColorSchemeKey, orlith::ColorSchemePtr>> entries_;  // oldest first
};

ColorSchemeCache& colorSchemeCache();

// The seeded scheme of the kit, with the pure-black variant applied when asked.
orlith::ColorSchemePtr makeColorScheme(const ColorSchemeKey& key);

}  // namespace velquin
