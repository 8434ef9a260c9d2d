#pragma once
// Navigation entries of the home page and the stored IP reputation result.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/enum/enum.h"
#include "app/models/record_support.h"

namespace orlith {
struct Glyph;  // the kit's vector icon
}
namespace engine {
class View;
}

namespace velquin {

struct NavigationItem {
    using Builder = std::function<std::shared_ptr<const engine::View>()>;

    // Compared by identity: the same icon object and the same builder function.
    std::shared_ptr<const orlith::Glyph> glyph{};
    PageLabel label = PageLabel::simpleConnection;
    std::shared_ptr<const Builder> builder{};
    std::optional<std::string> path{};
    std::vector<NavigationItemMode> modes{};

    bool operator==(const NavigationItem&) const = default;
};
std::string toString(const NavigationItem& item);
VELQUIN_RECORD_HASH(NavigationItem, glyph, label, builder, path, modes)

struct IpQuality {
    std::string ip{};
    IpQualitySource source = IpQualitySource::ipapi;
    IpType type = IpType::residential;
    std::optional<std::string> organization{};
    std::optional<int64_t> asn{};
    bool isProxy = false;
    bool isVpn = false;
    bool isTor = false;
    bool isAbuser = false;

    static IpQuality fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const IpQuality&) const = default;
};
VELQUIN_RECORD(IpQuality, ip, source, type, organization, asn, isProxy, isVpn, isTor, isAbuser)

}  // namespace velquin
