#include "tray/tray_spec.h"

namespace velquin {
namespace {

using base::Json;

std::string utf8(const QString& text) {
    return text.toStdString();
}

class IdAllocator {
public:
    int64_t next() { return next_++; }

private:
    int64_t next_ = TrayCodec::kFirstId;
};

void putDetail(Json& map, const std::optional<QString>& detail) {
    if (detail && !detail->isEmpty()) {
        map["detail"] = utf8(*detail);
    }
}

Json itemMap(int64_t id, const TrayMenuItem& item) {
    Json map = Json::object();
    map["id"] = id;
    if (std::holds_alternative<TrayMenuSeparator>(item)) {
        map["type"] = "separator";
    } else if (const auto* action = std::get_if<TrayMenuAction>(&item)) {
        map["type"] = "action";
        map["label"] = utf8(action->label);
        putDetail(map, action->detail);
        map["enabled"] = action->enabled;
    } else {
        const auto& box = std::get<TrayMenuCheckbox>(item);
        map["type"] = "checkbox";
        map["label"] = utf8(box.label);
        putDetail(map, box.detail);
        map["enabled"] = box.enabled;
        map["checked"] = box.checked;
    }
    return map;
}

}  // namespace

EncodedTray TrayCodec::encode(const TraySpec& spec) {
    EncodedTray out;
    out.toolTip = spec.toolTip;
    IdAllocator ids;
    for (const auto& item : spec.menu) {
        int64_t id = ids.next();
        out.items.emplace(id, item);
        out.menu.push_back(itemMap(id, item));
    }
    Json signature = Json::object();
    signature["icon"] = Json::object({{"asset", spec.icon.asset},
                                      {"isTemplate", spec.icon.isTemplate},
                                      {"size", spec.icon.size},
                                      {"position", "leading"}});
    signature["toolTip"] = utf8(spec.toolTip);
    signature["menu"] = out.menu;
    out.signature = base::dumpCompact(signature);
    return out;
}

}  // namespace velquin
