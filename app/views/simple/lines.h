#pragma once
// The Locations tab: the usable lines of the account's current group by country and delay,
// the group's automatic line, the catalog lines another plan unlocks, a search over names,
// labels, countries and types, region chips, a delay test of the group and a refresh of the
// plan. What the list shows is one pure function of the provider values and the page's own
// state (search text, chosen region, delay snapshot); the view only lays it out.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/common/platform_account_records.h"
#include "app/common/util/shared_value.h"
#include "app/enum/line_region.h"
#include "app/models/core_records.h"
#include "app/models/proxy_selection.h"
#include "app/views/simple/account.h"
#include "engine/views/framework.h"
#include "orlith_ui/icon_button_data.h"
#include "reactive/reactive.h"
#include "reactive/views/consumer.h"

namespace velquin {

// The catalog, indexed once per build: by name (a later line of a name replaces the earlier
// one in its place) and in that order.
class SimpleLineCatalogIndex {
public:
    explicit SimpleLineCatalogIndex(std::optional<PlatformLineCatalog> catalog);
    explicit SimpleLineCatalogIndex(SharedValue<PlatformLineCatalog> catalog);
    const PlatformLineCatalog* catalog() const { return catalog_.shared().get(); }
    const PlatformLine* find(const std::string& name) const;
    const std::vector<const PlatformLine*>& lines() const { return ordered_; }

private:
    SharedValue<PlatformLineCatalog> catalog_;
    // Keys into the catalogue's own names.
    std::unordered_map<std::string_view, std::size_t> position_;
    std::vector<const PlatformLine*> ordered_;
};

// One line of the list: a core proxy, or a catalog line that needs another plan.
struct SimpleLineItem {
    const Proxy* proxy = nullptr;
    const PlatformLine* locked = nullptr;
    const std::string& name() const { return proxy ? proxy->name : locked->name; }
};

struct SimpleLinesEntry {
    enum class Kind { autoLine, section, chunk };
    Kind kind = Kind::chunk;
    QString title;  // section
    int count = 0;  // section
    // chunk: as many as there are columns, fewer at the end; the model's own, valid while it is.
    std::span<const SimpleLineItem> items;
};

// Proxy name -> delay in milliseconds (none: not measured).
using SimpleDelaySnapshot = std::unordered_map<std::string, std::optional<int64_t>>;

struct SimpleLinesBase;

struct SimpleLinesInput {
    SimpleAccountStatus status = SimpleAccountStatus::guest;
    bool active = false;  // free or paid
    bool accountBusy = false;
    std::optional<int64_t> accountProfileId;
    std::optional<int64_t> currentProfileId;
    std::optional<Group> currentGroup;
    // Used in place of `currentGroup` when set: the group is then shared, not copied.
    std::shared_ptr<const Group> sharedGroup;
    const std::vector<Group>* groups = nullptr;
    // The index of *groups; made here when absent.
    std::shared_ptr<const GroupIndex> groupIndex;
    std::optional<PlatformLineCatalog> catalog;
    // Used in place of `catalog` when set.
    std::shared_ptr<const SimpleLineCatalogIndex> catalogIndex;
    bool initialized = false;
    QString searchText;
    std::optional<LineRegion> region;
    const SimpleDelaySnapshot* delays = nullptr;
    int columns = 1;
    // Texts of the section titles.
    QString freeTitle, allTitle, unlockTitle;
    // The last model's base: taken again when it was made from the same group, group index,
    // catalog index and search text, so that new delays only order the lines again.
    std::shared_ptr<const SimpleLinesBase> base;
};

struct SimpleLinesSection {
    QString title;
    std::vector<SimpleLineItem> items;
};

// What a build makes of the group, the catalog and the search text before the delays and the
// region order it: the lines that match the search with their countries and regions. Holds
// the group and the catalog, so the items stay valid for the list's lazy builds after the
// page's build has returned.
struct SimpleLinesBase {
    struct Line {
        SimpleLineItem item;
        const std::string* catalogCountry = nullptr;  // the catalog line's country code
        std::string countryFromName;                  // else a country read from the name
        LineRegion region = LineRegion::other;
        const std::string& country() const {
            return catalogCountry ? *catalogCountry : countryFromName;
        }
    };
    std::shared_ptr<const Group> group;
    std::shared_ptr<const GroupIndex> groupIndex;
    std::shared_ptr<const SimpleLineCatalogIndex> catalog;
    QString searchText;
    std::optional<Proxy> autoLine;
    bool hasLines = false;
    // In input order: the usable lines, then the catalog lines another plan unlocks.
    std::vector<Line> core, locked;
    // Of the lines above, by LineRegion.
    std::vector<int> regionCounts;
};

struct SimpleLinesModel {
    std::shared_ptr<const SimpleLinesBase> base;
    // The current group (in the base), none without one.
    const Group* group = nullptr;
    // The group without its members: what each row needs of it (a row copies it).
    std::optional<Group> rowGroup;
    std::shared_ptr<const SimpleLineCatalogIndex> catalog;
    std::optional<Proxy> autoLine;
    // There is a group with an automatic line and no search text.
    bool showsAutoLine = false;
    // Left out when empty: the usable lines, then the locked ones, each in the page's order.
    std::vector<SimpleLinesSection> sections;
    int visibleCount = 0;
    // In the order of LineRegion; only regions with a count.
    std::vector<std::pair<LineRegion, int>> regionCounts;
    std::optional<LineRegion> regionInEffect;
    bool hasLines = false;
    bool loading = false;

    // The automatic line, then each section's title and its lines cut into chunks of
    // `columns` (the last one may be shorter).
    std::vector<SimpleLinesEntry> entries(int columns) const;
    // The index among entries(columns) of the first chunk that holds the core proxy `name`.
    std::optional<std::size_t> indexOfProxy(const std::string& name, int columns) const;
};

std::shared_ptr<const SimpleLinesModel> buildSimpleLinesModel(SimpleLinesInput input);

// The index of platformLinesProvider's catalog, made once per value of the catalog.
extern const reactive::Provider<std::shared_ptr<const SimpleLineCatalogIndex>>
    simpleLineCatalogIndexProvider;

// The list's storage key: "platform_<profile id>_<group>", "null" for a missing part.
std::string simpleLinesStorageKey(std::optional<int64_t> profileId,
                                  const std::optional<std::string>& groupName);

// The bar action that refreshes the account's plan; busy while the account or its profile
// is being synced.
orlith::IconButtonData platformSubscriptionUpdateAction(engine::BuildContext& context,
                                                        reactive::ViewRef& ref);

class SimpleLinesView final : public engine::StatelessView {
public:
    explicit SimpleLinesView(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class SimpleLinesContent final : public engine::StatefulView {
public:
    explicit SimpleLinesContent(engine::KeyPtr key = nullptr) : StatefulView(std::move(key)) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
