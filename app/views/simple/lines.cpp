/*
 * Turns the account's proxy group and the operator's catalog into the lines page, first as a model
 * and then as views. Each build of LinesState gathers its inputs from providers and calls
 * buildSimpleLinesModel, which reuses the searched lines of the last model (SimpleLinesBase) when
 * their sources are unchanged and applies region, delay order and titles anew. The layout then
 * asks the model for entries at a column count and builds a row for each. Items and entries point
 * into the base and the model instead of owning lines, so whoever uses them must keep the model
 * alive.
 */
#include "app/views/simple/lines.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/common/profile_ext.h"
#include "app/common/util/search.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/models/proxy_selection.h"
#include "app/providers/actions/proxies.h"
#include "app/providers/app.h"
#include "app/providers/config.h"
#include "app/providers/platform_account.h"
#include "app/providers/state/connection.h"
#include "app/providers/state/groups.h"
#include "app/state.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/common.h"
#include "app/views/simple/line_list.h"
#include "app/views/simple/line_order.h"
#include "app/views/simple/membership_card.h"
#include "app/views/simple/style.h"
#include "engine/scrolling/scroll_position.h"
#include "engine/scrolling/scrollable.h"
#include "engine/scrolling/single_child_scroll_view.h"
#include "engine/views/basic.h"
#include "engine/views/page_storage.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/input_decorator.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/text_field.h"

namespace velquin {

// ---- entries ----

SimpleLineCatalogIndex::SimpleLineCatalogIndex(std::optional<PlatformLineCatalog> catalog)
    : SimpleLineCatalogIndex(SharedValue<PlatformLineCatalog>(std::move(catalog))) {}

// Indexes the catalog's lines by name. The map's keys are views of the line names and ordered_
// holds pointers to the lines, so catalog_ must stay unchanged once this has run.
SimpleLineCatalogIndex::SimpleLineCatalogIndex(SharedValue<PlatformLineCatalog> catalog)
    : catalog_(std::move(catalog)) {
    // Without a catalog both containers stay empty, and find answers null for every name.
    if (!catalog_)
        return;
    position_.reserve(catalog_->lines.size());
    ordered_.reserve(catalog_->lines.size());
    for (const PlatformLine& line : catalog_->lines) {
        // A repeated name keeps the place of its first line but takes the data of its last: A, B,
        // A' gives A', B.
        auto [it, added] = position_.try_emplace(std::string_view(line.name), ordered_.size());
        if (added)
            ordered_.push_back(&line);
        else
            ordered_[it->second] = &line;
    }
}

// The pointer leads into the catalog that this index holds, so it must not be used after the index
// is gone.
const PlatformLine* SimpleLineCatalogIndex::find(const std::string& name) const {
    const auto it = position_.find(name);
    return it == position_.end() ? nullptr : ordered_[it->second];
}

namespace {

// Accepts both spellings of the type in any letter case, so "URLTest" and "url-test" count alike.
bool isAutoType(const std::string& type) {
    const QString t = QString::fromStdString(type).toLower();
    return t == QLatin1String("urltest") || t == QLatin1String("url-test");
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

// The index counts entries, not lines, so it holds only for the same column count as the list on
// screen. With two columns, the fourth line of a first section without an automatic line is at
// index 2: the section title is 0 and the first pair is 1.
std::optional<std::size_t> SimpleLinesModel::indexOfProxy(const std::string& name,
                                                          int columns) const {
    const std::vector<SimpleLinesEntry> list = entries(columns);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].kind != SimpleLinesEntry::Kind::chunk)
            continue;
        // A locked item has no proxy and can never be the selected one, so it is passed over.
        for (const SimpleLineItem& item : list[i].items)
            if (item.proxy && item.proxy->name == name)
                return i;
    }
    return std::nullopt;
}

// Flattens the sections into the rows of the list: the automatic line, then for each section a
// title followed by chunks of at most `columns` items.
std::vector<SimpleLinesEntry> SimpleLinesModel::entries(int columns) const {
    // A count of zero would divide by zero below and leave the chunk loop without a step.
    columns = std::max(columns, 1);
    std::vector<SimpleLinesEntry> out;
    std::size_t count = showsAutoLine ? 1 : 0;
    // One title plus the chunks, rounded up: five items in two columns need (5 + 2 - 1) / 2 = 3
    // chunks, so 4 entries.
    for (const SimpleLinesSection& section : sections)
        count += 1 + (section.items.size() + std::size_t(columns) - 1) / std::size_t(columns);
    out.reserve(count);
    if (showsAutoLine)
        out.push_back({SimpleLinesEntry::Kind::autoLine, {}, 0, {}});
    for (const SimpleLinesSection& section : sections) {
        // The number beside the title is that of the items, not of the chunks they fill.
        out.push_back(
            {SimpleLinesEntry::Kind::section, section.title, int(section.items.size()), {}});
        for (std::size_t i = 0; i < section.items.size(); i += std::size_t(columns)) {
            // The last chunk may be short: for five items in two columns the spans hold 2, 2 and 1
            // items.
            const std::size_t end = std::min(section.items.size(), i + std::size_t(columns));
            // A chunk is a span over the section's own items, so the entries are valid only while
            // this model exists and its sections are not changed.
            out.push_back({SimpleLinesEntry::Kind::chunk,
                           {},
                           0,
                           std::span<const SimpleLineItem>(section.items).subspan(i, end - i)});
        }
    }
    return out;
}

namespace {

// Tells whether the last base can be used again. Both indexes must be given, so an input without
// them gets a new base each time. The group is also compared by value, since an equal group under
// a new pointer yields the same lines. Region, delays, status and titles are left out because they
// are applied after the base; anything new that makeBase reads has to be compared here too, or the
// page would show old lines.
bool servesFor(const SimpleLinesBase& base, const SimpleLinesInput& input,
               const std::shared_ptr<const Group>& group) {
    // The indexes are made once per value of their providers, so the same pointer is the same
    // groups and catalog.
    return input.catalogIndex && base.catalog == input.catalogIndex && input.groupIndex &&
           base.groupIndex == input.groupIndex && base.searchText == input.searchText &&
           (base.group == group || (base.group && group && *base.group == *group));
}

// Collects the usable lines and filters them by the search, the part of the model that does not
// depend on delays or the chosen region. It takes the input by reference because it moves the
// catalog out when no index was given.
std::shared_ptr<const SimpleLinesBase> makeBase(SimpleLinesInput& input,
                                                std::shared_ptr<const Group> group) {
    auto base = std::make_shared<SimpleLinesBase>();
    // The base owns the group, which keeps the proxy pointers of its items and the name views
    // below valid.
    base->group = std::move(group);
    base->searchText = input.searchText;
    base->catalog = input.catalogIndex
                        ? input.catalogIndex
                        : std::make_shared<const SimpleLineCatalogIndex>(std::move(input.catalog));
    const SimpleLineCatalogIndex& catalog = *base->catalog;
    static const std::vector<Group> noGroups;
    const std::vector<Group>& groups = input.groups ? *input.groups : noGroups;

    // Usable members, the automatic line and the core lines.
    std::vector<SimpleLineItem> coreLines;
    // Only a catalog with lines to unlock needs the names of the core lines.
    const bool anyLocked = std::any_of(catalog.lines().begin(), catalog.lines().end(),
                                       [](const PlatformLine* line) { return bool(line->unlock); });
    // Holds views of the proxies' names, not copies; they live in the group's member list.
    std::unordered_set<std::string_view> coreNames;
    if (base->group) {
        base->groupIndex =
            input.groupIndex ? input.groupIndex : std::make_shared<const GroupIndex>(groups);
        // Each usable member is sorted out here. The first url-test member becomes the automatic
        // line, and later ones are ignored; members with a group type never become core lines.
        for (const Proxy& proxy : base->group->all) {
            if (!platformProxyUsable(proxy, *base->groupIndex))
                continue;
            if (!base->autoLine && isAutoType(proxy.type))
                base->autoLine = proxy;
            if (!getGroupType(proxy.type)) {
                coreLines.push_back({&proxy, nullptr});
                if (anyLocked)
                    coreNames.insert(proxy.name);
            }
        }
    } else {
        // Kept even without a group, as servesFor compares it; left empty, it would force a new
        // base on every build until a group appears.
        base->groupIndex = input.groupIndex;
    }
    std::vector<SimpleLineItem> lockedLines;
    // A catalog line that needs unlocking is listed as locked only if the core has no line of that
    // name; otherwise the core's line stands and the name is not shown twice.
    for (const PlatformLine* line : catalog.lines())
        if (line->unlock && !coreNames.count(line->name))
            lockedLines.push_back({nullptr, line});
    // Taken before the search, so it stays true when the search matches nothing. The page relies
    // on this to keep its search field and to tell "no results" from "no lines".
    base->hasLines = !coreLines.empty() || !lockedLines.empty();

    // The lines the search matches, with their catalog line's country or one from the name.
    const SearchQuery query(input.searchText);
    // An empty query matches every line. Otherwise the query is given the raw name, the shown
    // label, the catalog's country name and, for a core line, the proxy's own search fields.
    const auto matches = [&](const SimpleLineItem& item, const PlatformLine* line) {
        if (!query.isNotEmpty())
            return true;
        const QString name = q(item.name());
        std::vector<std::optional<QString>> fields{name, simpleLineLabel(name, line)};
        if (line && line->countryName)
            fields.emplace_back(q(*line->countryName));
        if (item.proxy)
            for (const std::string& f : item.proxy->searchFields())
                fields.emplace_back(q(f));
        return query.matches(fields);
    };
    // One slot for each region up to `other`, indexed by the enum's value; a region added after
    // `other` would fall outside the vector.
    base->regionCounts.assign(std::size_t(LineRegion::other) + 1, 0);
    const auto visible = [&](const std::vector<SimpleLineItem>& items,
                             std::vector<SimpleLinesBase::Line>& out) {
        out.reserve(items.size());
        for (const SimpleLineItem& item : items) {
            // A locked item already carries its catalog line; a core item is looked up by name and
            // may have none.
            const PlatformLine* line = item.locked ? item.locked : catalog.find(item.name());
            if (!matches(item, line))
                continue;
            SimpleLinesBase::Line& l = out.emplace_back();
            l.item = item;
            // The catalog's country code wins and is kept as a pointer into the catalog that the
            // base holds. Only without one is the flag at the start of the name read, so a name
            // that starts with the flag of Japan gives "JP". With neither, both fields stay unset.
            if (line && line->countryCode) {
                l.catalogCountry = &*line->countryCode;
            } else if (const auto code = simpleLineCountry(q(item.name()))) {
                l.countryFromName = code->toStdString();
            }
            // Must follow the country fields set above, since country() supplies the code that
            // picks the region.
            l.region = lineRegionOf(l.country());
            // Core and locked lines add to the same counts, and only those that passed the search
            // are counted.
            ++base->regionCounts[std::size_t(l.region)];
        }
    };
    visible(coreLines, base->core);
    visible(lockedLines, base->locked);
    return base;
}

}  // namespace

// Builds the whole model from one input, which it consumes. First it settles the group, then it
// reuses or makes the base, and last it applies what may change from build to build: region, delay
// order, titles and the loading state.
std::shared_ptr<const SimpleLinesModel> buildSimpleLinesModel(SimpleLinesInput input) {
    auto model = std::make_shared<SimpleLinesModel>();
    // The group counts only while the account is active and its profile is the current one. The
    // separate test of accountProfileId matters because two empty ids would compare equal.
    const bool hasCurrentGroup =
        input.active && input.accountProfileId && input.accountProfileId == input.currentProfileId;
    std::shared_ptr<const Group> group;
    if (hasCurrentGroup && input.sharedGroup)
        group = std::move(input.sharedGroup);
    else if (hasCurrentGroup && input.currentGroup)
        group = std::make_shared<const Group>(std::move(*input.currentGroup));
    // A reused base keeps its own group, even if the input brought an equal one under another
    // pointer, because its items point into that first one.
    model->base = input.base && servesFor(*input.base, input, group)
                      ? std::move(input.base)
                      : makeBase(input, std::move(group));
    const SimpleLinesBase& base = *model->base;
    // A plain pointer into the group owned by the base, so it is good for as long as the model
    // holds model->base.
    model->group = base.group.get();
    // The rows are handed this copy of the group's own fields, which leaves out the member list,
    // so making a row does not carry all the proxies along. A field that a row comes to need has
    // to be copied here as well.
    if (model->group) {
        Group head;
        head.type = model->group->type;
        head.now = model->group->now;
        head.hidden = model->group->hidden;
        head.testUrl = model->group->testUrl;
        head.icon = model->group->icon;
        head.name = model->group->name;
        model->rowGroup = std::move(head);
    }
    model->catalog = base.catalog;
    model->autoLine = base.autoLine;
    model->hasLines = base.hasLines;

    // Region counts over every visible line; the chosen region only while it has lines.
    for (std::size_t r = 0; r < base.regionCounts.size(); ++r)
        if (base.regionCounts[r] > 0)
            model->regionCounts.emplace_back(LineRegion(r), base.regionCounts[r]);
    // Counts the lines after the search but before the region filter, so it equals the sum of the
    // region counts.
    model->visibleCount = int(base.core.size() + base.locked.size());
    // A chosen region that the search has emptied is not applied, and the page shows the other
    // matches instead of nothing. The choice itself stays with the caller and takes effect again
    // once the region has lines.
    if (input.region && base.regionCounts[std::size_t(*input.region)] > 0)
        model->regionInEffect = input.region;

    static const SimpleDelaySnapshot noDelays;
    const SimpleDelaySnapshot& delays = input.delays ? *input.delays : noDelays;
    using Line = SimpleLinesBase::Line;
    // Filters one list by region and orders it with orderSimpleLines, moving only pointers about.
    // With Tokyo at 80 ms, Paris at 60 and Osaka at 40, the result is Osaka, Tokyo, Paris: Japan
    // leads by its 40 and its lines stay together.
    const auto ordered = [&](const std::vector<Line>& lines) {
        std::vector<const Line*> kept;
        kept.reserve(lines.size());
        for (const Line& line : lines)
            if (!model->regionInEffect || line.region == *model->regionInEffect)
                kept.push_back(&line);
        const std::vector<const Line*> order = orderSimpleLines(
            kept, [](const Line* line) { return std::string_view(line->country()); },
            [&](const Line* line) -> std::optional<int> {
                // No proxy, no entry or an empty entry all mean untested. A recorded value below 1
                // is passed on, and orderSimpleLines puts it among the failed lines.
                if (!line->item.proxy)
                    return std::nullopt;
                const auto it = delays.find(line->item.proxy->name);
                if (it == delays.end() || !it->second)
                    return std::nullopt;
                // The ordering works with int, so a wider value is held at the limit instead of
                // wrapping: 5000000000 becomes 2147483647.
                return int(std::clamp<int64_t>(*it->second, INT32_MIN, INT32_MAX));
            },
            [](const Line* line) { return line->item.locked != nullptr; });
        std::vector<SimpleLineItem> items;
        items.reserve(order.size());
        for (const Line* line : order)
            items.push_back(line->item);
        return items;
    };
    // Core and locked lines are ordered apart, so a locked line never stands between usable ones.
    // A section left empty is dropped together with its title.
    SimpleLinesSection core{
        input.status == SimpleAccountStatus::free ? input.freeTitle : input.allTitle,
        ordered(base.core)};
    if (!core.items.empty())
        model->sections.push_back(std::move(core));
    SimpleLinesSection locked{input.unlockTitle, ordered(base.locked)};
    if (!locked.items.empty())
        model->sections.push_back(std::move(locked));

    // The automatic line is hidden during a search but not by a chosen region. Its row reads both
    // rowGroup and autoLine, so this test also ensures that the two are set.
    model->showsAutoLine = model->group && model->autoLine && input.searchText.isEmpty();
    // An active account without a group is still loading while it is busy, before initialization
    // is done or while there are no groups at all. Once groups exist and nothing is pending, the
    // lack of a group is final and the page can show its empty state.
    if (input.status == SimpleAccountStatus::loading) {
        model->loading = true;
    } else if (input.active && !model->group) {
        model->loading =
            input.accountBusy || !input.initialized || !input.groups || input.groups->empty();
    }
    return model;
}

// Makes one index for each value of the catalog. That lets servesFor compare plain pointers; an
// index made in every build would defeat the reuse of the base.
const reactive::Provider<std::shared_ptr<const SimpleLineCatalogIndex>>
    simpleLineCatalogIndexProvider("simpleLineCatalogIndexProvider", [](reactive::Ref& ref) {
        return std::make_shared<const SimpleLineCatalogIndex>(ref.watch(platformLinesProvider));
    });

// Names the place where the list's scroll position is stored, one per profile and group: profile 7
// with the group "Main" gives "platform_7_Main", and neither gives "platform_null_null".
std::string simpleLinesStorageKey(std::optional<int64_t> profileId,
                                  const std::optional<std::string>& groupName) {
    return "platform_" + (profileId ? std::to_string(*profileId) : std::string("null")) + "_" +
           (groupName ? *groupName : std::string("null"));
}

// ---- bar actions ----

namespace {

using engine::make;
using engine::ViewPtr;
using S = SimpleTextStyle;

// Each path becomes a stroke of its own. The strings are read as Latin-1, so they must stay plain
// ASCII path data.
orlith::GlyphPtr lineGlyph(std::vector<const char*> paths) {
    std::vector<orlith::GlyphShapePtr> shapes;
    for (const char* p : paths)
        shapes.push_back(std::make_shared<orlith::GlyphPath>(orlith::GlyphRole::line, false,
                                                             QString::fromLatin1(p)));
    return std::make_shared<orlith::Glyph>(std::move(shapes));
}

// Made on first use and then shared, as are the two glyphs after it.
const orlith::GlyphPtr& gaugeGlyph() {
    static const orlith::GlyphPtr g =
        lineGlyph({"M4.5 17a8.5 8.5 0 1 1 15 0", "M12 13.5l4-4.5", "M12 14.5a1 1 0 1 0 0-2"});
    return g;
}

const orlith::GlyphPtr& refreshGlyph() {
    static const orlith::GlyphPtr g = lineGlyph({"M19 8.5A7.5 7.5 0 0 0 5.3 9", "M19 4.5v4h-4",
                                                 "M5 15.5A7.5 7.5 0 0 0 18.7 15", "M5 19.5v-4h4"});
    return g;
}

const orlith::GlyphPtr& crossGlyph() {
    static const orlith::GlyphPtr g = lineGlyph({"M7 7l10 10", "M17 7L7 17"});
    return g;
}

orlith::VoidCallback callback(std::function<void()> fn) {
    return std::make_shared<const std::function<void()>>(std::move(fn));
}

}  // namespace

// Builds the refresh button of the title bar. It spins and cannot be pressed while the account is
// busy or restoring, or while its profile is being updated.
orlith::IconButtonData platformSubscriptionUpdateAction(engine::BuildContext& context,
                                                        reactive::ViewRef& ref) {
    const PlatformAccountState& state = ref.watch(platformAccountProvider);
    bool busy = state.busy || state.restoring;
    // When the account is already busy, the update state is neither read nor watched in this
    // build. That is enough, since the account itself is watched and its next change builds the
    // button again.
    if (const std::optional<Profile>& profile = ref.watch(profileProvider(state.profileId)))
        busy = busy || ref.watch(isUpdatingProvider(ProfileExtension::updatingKey(*profile)));
    orlith::IconButtonData data;
    data.glyph = refreshGlyph();
    data.tooltip = AppLocalizations::of(context).platformUpdateSubscription();
    data.isLoading = busy;
    if (!busy) {
        // The callback shares ownership of the account, so a press does not depend on the provider
        // still holding the same one.
        std::shared_ptr<PlatformAccount> account =
            ref.notifier(platformAccountProvider).shared_from_this();
        data.onPressed = callback([account] { account->refresh().detach(); });
    }
    return data;
}

// ---- page ----

namespace {

// Tells the page which element shows the selected line (or the header), so that the reveal
// can find it. Every line row has one, so a change of selection moves no element between
// rows; no global key moves a subtree when the list is rebuilt under a new key.
class ElementMarker final : public engine::StatefulView {
public:
    // All rows of the list are given the same slot, and only the one built with `selected` writes
    // itself into it.
    ElementMarker(bool selected, std::shared_ptr<engine::Element*> slot, ViewPtr child,
                  engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          selected(selected),
          slot(std::move(slot)),
          child(std::move(child)) {}
    bool selected;
    std::shared_ptr<engine::Element*> slot;
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class ElementMarkerState final : public engine::State<ElementMarker> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        // A row that loses the selection clears the slot only if it still holds that row. The
        // newly selected row may have been built first, and its entry must not be wiped.
        if (view().selected)
            *view().slot = &context;
        else if (*view().slot == &context)
            *view().slot = nullptr;
        return view().child;
    }
    // Leaves no pointer to a removed element behind, with the same check, as another row may hold
    // the slot by now.
    void dispose() override {
        if (*view().slot == &context())
            *view().slot = nullptr;
    }
};

std::shared_ptr<engine::StateBase> ElementMarker::createState() const {
    return std::make_shared<ElementMarkerState>();
}

// Holds what outlasts a single build: the search text, the chosen region, the delays used for
// ordering, the last base and the scroll state.
class LinesState final : public reactive::ConsumerState<SimpleLinesContent> {
public:
    // Frame callbacks keep their own copy of alive_ and test it before they touch this object, so
    // it must turn false before the state goes away.
    void dispose() override {
        *alive_ = false;
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const SimpleAccountPresentation account = watchSimpleAccount(ref);
        const PlatformAccountState& st = account.state();
        const std::optional<int64_t> currentId = ref.watch(currentProfileIdProvider);
        // The same condition as in buildSimpleLinesModel; the group's provider is watched only
        // when the account's profile is the current one.
        const bool hasGroup = account.active() && st.profileId && st.profileId == currentId;
        SharedGroup group;
        if (hasGroup)
            group = ref.watch(simpleCurrentGroupProvider);
        const std::optional<Profile>& profile = ref.watch(profileProvider(st.profileId));
        std::optional<std::string> selectedName;
        if (group)
            selectedName = ref.watch(selectedProxyNameProvider(group->name));
        const std::vector<Group>& groups = ref.watch(groupsProvider);
        // While a test runs, the snapshot below is left as it is, so the lines keep their places
        // as results arrive. The end of the test triggers a build, in which the changed stamp
        // brings in the new delays.
        const bool testing = group && ref.watch(delayTestingGroupsProvider).count(group->name);
        if (group) {
            const std::string url = ref.watch(realTestUrlProvider(group->testUrl));
            // Watches only the stamp of this group's test URL, so the build learns of a change
            // without comparing the delays themselves.
            const uint64_t stamp =
                ref.watch(delayDataSourceProvider,
                          [url](const DelayMapView& view) { return view.stamp(url); });
            // Copied once per change of the URL's delays, not on every build.
            if (!testing && snapshotOf_ != std::make_pair(url, stamp)) {
                // Read, not watched: the stamp above already brings the build back when these
                // delays change.
                const DelayMap& map = ref.read(delayDataSourceProvider).map();
                const auto it = map.find(url);
                // Assigned from a map of the same type: its nodes are reused and the keys'
                // hashes are copied, not computed again.
                if (it == map.end())
                    snapshot_.clear();
                else
                    snapshot_ = it->second;
                // Recorded together with the copy; without it every build would copy the map
                // again.
                snapshotOf_ = std::make_pair(url, stamp);
            }
        }
        const bool connected = ref.watch(coreStatusProvider) == CoreStatus::connected;

        SimpleLinesInput input;
        input.status = account.status();
        input.active = account.active();
        input.accountBusy = st.busy;
        input.accountProfileId = st.profileId;
        input.currentProfileId = currentId;
        const std::optional<std::string> groupName =
            group ? std::optional<std::string>(group->name) : std::nullopt;
        // The shared group is passed on without copying its members, and the model's items point
        // into it.
        input.sharedGroup = group.shared();
        // Borrowed for the call only, like the delays below; the model keeps neither pointer.
        input.groups = &groups;
        input.groupIndex = ref.watch(groupIndexProvider);
        input.catalogIndex = ref.watch(simpleLineCatalogIndexProvider);
        input.initialized = ref.watch(initProvider);
        input.searchText = search_;
        input.region = region_;
        input.delays = &snapshot_;
        input.freeTitle = l10n.simpleFreeLines();
        input.allTitle = l10n.simpleAllLines();
        input.unlockTitle = l10n.simpleUnlockLines();
        // The base goes into the input and comes back through the new model, either the same or a
        // new one. base_ is empty in between, so the assignment after the call is needed for the
        // next build to reuse it.
        input.base = std::move(base_);
        std::shared_ptr<const SimpleLinesModel> model = buildSimpleLinesModel(std::move(input));
        base_ = model->base;
        const std::string storageKey = simpleLinesStorageKey(
            profile ? std::optional<int64_t>(profile->id) : std::nullopt, groupName);

        Scaffold::Options options;
        SimpleTextOptions strong;
        strong.strong = true;
        options.titleView =
            engine::text(l10n.simpleLines(), simpleTextStyleOf(context, S::pageTitle, strong));
        // The delay test acts on a group, so the button is absent without one. It can be pressed
        // only while the core is connected and no test of this group is running.
        if (groupName) {
            orlith::IconButtonData test;
            test.glyph = gaugeGlyph();
            test.tooltip = l10n.delayTest();
            test.isLoading = testing;
            reactive::Container* container = &ref.container();
            // The press comes after this build has ended, so the callback takes the container and
            // a copy of the name and holds on to neither `ref` nor the optional.
            if (!testing && connected)
                test.onPressed = callback([container, name = *groupName] {
                    globalState()
                        .safeRunVoid([container, name]() -> base::Task<void> {
                            return container->notifier(proxiesActionProvider)
                                .delayTestPageGroup(name);
                        })
                        .detach();
                });
            options.primaryAction = std::move(test);
        }
        if (ref.notifier(platformAccountProvider).token())
            options.actions.push_back(platformSubscriptionUpdateAction(context, ref));

        const bool wide = ref.watch(platformOnlyProvider);
        // The builder runs once the size is known, after the locals here are gone, so it captures
        // them by value; the shared pointer keeps the model alive until then.
        ViewPtr body = make<SimplePageFrame>(
            wide, [this, model, selectedName, storageKey](engine::BuildContext& c,
                                                          const engine::BoxConstraints& box) {
                return layout(c, box, model, selectedName, storageKey);
            });
        return make<Scaffold>(std::move(body), l10n.simpleLines(), std::move(options));
    }

private:
    ViewPtr layout(engine::BuildContext& context, const engine::BoxConstraints& box,
                   const std::shared_ptr<const SimpleLinesModel>& model,
                   const std::optional<std::string>& selectedName, const std::string& storageKey) {
        // The floor keeps the division below away from zero.
        const double scale = std::max(orlith::MediaQuery::textScaleOf(context), 0.01);
        const bool wide = SimplePageFrame::isWide(context, box);
        // The width is measured in units of the text size, so larger text falls back to one column
        // sooner: 1000 gives two columns at a scale of 1, but 1000 / 1.25 = 800 gives one.
        const int columns = box.maxWidth / scale >= 900 ? 2 : 1;
        const double side = wide ? 32 : 16;
        const double top = orlith::BuildContextExtension::appBarInset(context) + (wide ? 18 : 6);
        const double bottom = orlith::BuildContextExtension::bottomInset(context);
        // Shared so that the item builder can hold the entries after this call. Their spans point
        // into the model, which is why the builder captures both.
        auto entries =
            std::make_shared<const std::vector<SimpleLinesEntry>>(model->entries(columns));

        std::vector<ViewPtr> headerParts;
        // hasLines ignores the search, so the field stays in place when nothing matches and the
        // user can still change the text.
        if (model->hasLines)
            headerParts.push_back(searchField(context));
        // With fewer than two regions among the matches there is nothing to choose between.
        if (model->regionCounts.size() >= 2)
            headerParts.push_back(regionFilter(context, *model));
        engine::FlexConfig column = engine::columnConfig();
        column.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
        column.mainAxisSize = engine::MainAxisSize::min;
        column.spacing = 12;
        ViewPtr header =
            make<engine::Padding>(engine::EdgeInsets{0, 0, 0, headerParts.empty() ? 0.0 : 14.0},
                                  engine::column(std::move(headerParts), column));
        // Always marked, since reveal needs the height of the header to work out where the rows
        // begin.
        header = make<ElementMarker>(true, header_, std::move(header));

        engine::ScrollViewOptions scroll;
        scroll.controller = scroll_;
        scroll.physics = std::make_shared<const engine::AlwaysScrollableScrollPhysics>();
        // The header keeps its place in both forms, so the search field is not rebuilt from
        // scratch while the user types.
        const auto page = [&](ViewPtr rest) -> ViewPtr {
            return make<engine::CustomScrollView>(
                std::vector<ViewPtr>{
                    make<engine::SliverPadding>(engine::EdgeInsets{side, top, side, 0},
                                                make<engine::SliverToBoxAdapter>(header)),
                    std::move(rest)},
                scroll, engine::pageStorageKey(QString::fromStdString(storageKey)));
        };
        if (!model->loading && !entries->empty()) {
            // Scrolls to the selected line once in the life of this state, on the first layout
            // that has entries. The flag is set even if there is no selection or it is not in the
            // list, so a later change of selection never moves the page.
            if (!revealed_) {
                revealed_ = true;
                if (selectedName)
                    if (const auto index = model->indexOfProxy(*selectedName, columns)) {
                        const int count = int(entries->size());
                        // The rows do not exist yet during this layout, so the scrolling has to
                        // wait until the frame is done.
                        context.addPostFrameCallback(
                            [this, alive = alive_, i = int(*index), count] {
                                if (*alive)
                                    reveal(i, count);
                            });
                    }
            }
            orlith::SliverOrlithList::Options list;
            list.itemCount = int(entries->size());
            list.spacing = 10;
            list.estimatedItemExtent = 64;
            list.itemBuilder = [this, model, entries, columns, selectedName](
                                   engine::BuildContext& c, int index) -> ViewPtr {
                return entryView(c, *model, (*entries)[std::size_t(index)], columns, selectedName);
            };
            return page(
                make<engine::SliverPadding>(engine::EdgeInsets{side, 0, side, bottom + 24},
                                            make<orlith::SliverOrlithList>(std::move(list))));
        }

        ViewPtr content;
        SimpleTextOptions muted;
        muted.muted = true;
        // Loading comes first, even if some lines are known. If lines exist but no entry is left,
        // the search is the cause, because a region without lines is never in effect. What remains
        // is an account without lines.
        if (model->loading) {
            engine::FlexConfig c = engine::columnConfig();
            c.mainAxisSize = engine::MainAxisSize::min;
            c.spacing = 12;
            content =
                engine::column({make<orlith::ActivityIndicator>(24.0),
                                engine::text(AppLocalizations::of(context).simpleLinesLoading(),
                                             simpleTextStyleOf(context, S::caption, muted))},
                               c, engine::valueKey("simple-lines-loading"));
        } else if (model->hasLines) {
            engine::Text::Options o;
            o.style = simpleTextStyleOf(context, S::body);
            o.align = engine::TextAlign::center;
            content = make<engine::Text>(AppLocalizations::of(context).noSearchResults(), o);
        } else {
            content = make<SimpleAccountEmptyState>(false, true);
        }
        // The rest of the viewport below the header, centring the content.
        const double rest = std::max(240.0, box.maxHeight - top - bottom - 140);
        return page(
            make<engine::SliverPadding>(engine::EdgeInsets{side, 0, side, bottom},
                                        make<engine::SliverToBoxAdapter>(make<engine::SizedBox>(
                                            std::nullopt, rest, make<engine::Center>(content)))));
    }

    ViewPtr entryView(engine::BuildContext& context, const SimpleLinesModel& model,
                      const SimpleLinesEntry& entry, int columns,
                      const std::optional<std::string>& selectedName) {
        switch (entry.kind) {
            case SimpleLinesEntry::Kind::autoLine:
                // rowGroup and autoLine are both set here, because this entry is only made when
                // showsAutoLine is true.
                return make<engine::KeyedSubtree>(
                    make<SimpleAutoLineRow>(*model.rowGroup, *model.autoLine, model.catalog),
                    engine::valueKey("simple-lines-auto"));
            case SimpleLinesEntry::Kind::section: {
                SimpleTextOptions muted;
                muted.muted = true;
                const engine::TextStyle caption = simpleTextStyleOf(context, S::caption, muted);
                return make<engine::Padding>(
                    engine::EdgeInsets{4, 8, 4, 0},
                    engine::row({make<engine::Expanded>(engine::text(entry.title, caption)),
                                 engine::text(QString::number(entry.count), caption)}),
                    engine::valueKey("simple-lines-section:" + entry.title));
            }
            case SimpleLinesEntry::Kind::chunk:
                break;
        }
        std::vector<ViewPtr> rows;
        for (const SimpleLineItem& item : entry.items)
            rows.push_back(lineAt(item, model, selectedName));
        // In one column the row stands by itself and keeps its own key.
        if (columns == 1 && rows.size() == 1)
            return rows.front();
        // Keyed by their lines, so a reorder moves the built rows instead of building new ones.
        std::vector<ViewPtr> cells;
        // Missing cells are filled with empty ones of equal share, so the last of three lines in
        // two columns keeps half the width instead of stretching across the page.
        for (int i = 0; i < columns; ++i)
            cells.push_back(
                std::size_t(i) < rows.size()
                    ? make<engine::Expanded>(rows[std::size_t(i)], 1, rows[std::size_t(i)]->key())
                    : make<engine::Expanded>(make<engine::SizedBox>(0.0, 0.0)));
        engine::FlexConfig r = engine::rowConfig();
        r.crossAxisAlignment = engine::CrossAxisAlignment::start;
        r.spacing = 12;
        return engine::row(std::move(cells), r, rows.empty() ? nullptr : rows.front()->key());
    }

    // Makes the row for one item. A locked item has to be handled first, as its proxy is null; an
    // item with a proxy comes from a group, so rowGroup is set for it.
    ViewPtr lineAt(const SimpleLineItem& item, const SimpleLinesModel& model,
                   const std::optional<std::string>& selectedName) {
        const PlatformLineCatalog* catalog = model.catalog->catalog();
        if (item.locked)
            return make<SimpleLockedLineRow>(*item.locked, catalog && catalog->renews(),
                                             engine::valueKey(q(item.locked->name)));
        const PlatformLine* line = model.catalog->find(item.proxy->name);
        std::optional<QString> extraTag;
        // A catalog is needed to decide on the tag, so a core line that the catalog does not know
        // gets none.
        if (line && catalog && catalog->showsTag(*line))
            extraTag = q(line->tag);
        // With no selected name the comparison is false for every row, and the slot stays empty.
        return make<ElementMarker>(
            selectedName == item.proxy->name, selectedRow_,
            make<SimpleLineRow>(*model.rowGroup, *item.proxy,
                                line ? std::optional<PlatformLine>(*line) : std::nullopt,
                                std::move(extraTag)),
            engine::valueKey(q(item.proxy->name)));
    }

    ViewPtr searchField(engine::BuildContext& context) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        SimpleTextOptions muted;
        muted.muted = true;
        orlith::InputDecoration decoration;
        decoration.hintText = l10n.simpleSearchLines();
        decoration.hintStyle = simpleTextStyleOf(context, S::body, muted);
        if (!search_.isEmpty()) {
            orlith::IconButton::Options clear;
            clear.icon =
                make<orlith::GlyphIcon>(crossGlyph(), orlith::GlyphIcon::Options{{}, 18.0, {}});
            clear.tooltip = l10n.clearSearch();
            // The text on screen lives in the controller and the filter in search_, so both have
            // to be cleared. The setState then rebuilds the list with all its lines.
            clear.onPressed = [this] {
                controller_->clear();
                setState([this] { search_.clear(); });
            };
            decoration.suffixIcon =
                make<orlith::IconButton>(std::move(clear), engine::valueKey("simple-line-clear"));
        }
        orlith::TextField::Options o;
        o.controller = controller_;
        o.maxLines = 1;
        o.style = simpleTextStyleOf(context, S::body);
        o.decoration = std::move(decoration);
        // Each edit rebuilds the page, and the changed text makes servesFor refuse the last base,
        // so the lines are searched anew.
        o.onChanged = [this](const QString& text) { setState([this, text] { search_ = text; }); };
        return make<orlith::FilledInputTheme>(
            orlith::EdgeInsetsGeometry::symmetric(16, 12),
            make<orlith::TextField>(std::move(o), engine::valueKey("simple-line-search")));
    }

    ViewPtr regionFilter(engine::BuildContext& context, const SimpleLinesModel& model) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        std::vector<ViewPtr> chips;
        // The chips show the region in effect, not the one last pressed. If a search empties the
        // chosen region, "all" is marked, in agreement with the list below.
        chips.push_back(make<orlith::Chip>(
            l10n.simpleRegionAll() + QLatin1Char(' ') + QString::number(model.visibleCount),
            [this] { setState([this] { region_.reset(); }); }, !model.regionInEffect));
        for (const auto& [region, count] : model.regionCounts)
            chips.push_back(make<orlith::Chip>(
                LineRegionL10n::label(region) + QLatin1Char(' ') + QString::number(count),
                [this, r = region] { setState([this, r] { region_ = r; }); },
                model.regionInEffect == region, engine::valueKey(region)));
        engine::FlexConfig row = engine::rowConfig();
        row.spacing = 8;
        // Scrolls sideways, so chips that do not fit the width can still be reached.
        return make<engine::SingleChildScrollView>(
            engine::row(std::move(chips), row), engine::ScrollAxis::horizontal,
            engine::ScrollViewOptions{}, engine::valueKey("simple-region-filter"));
    }

    // Scrolls the selected row into view; while it is not built yet, jumps to where the
    // estimated extents place it and looks again after the next frame.
    void reveal(int index, int count, int attempts = 3) {
        // This can run a frame or more after it was asked for, when the view may already be gone.
        if (!mounted())
            return;
        // The slot is filled only once the selected row has been built; from then on its real
        // position is used and the search ends.
        if (engine::BuildContext* row = *selectedRow_; row && row->mounted()) {
            engine::Scrollable::ensureVisible(*row, 0.4);
            return;
        }
        engine::BuildContext* header = *header_ && (*header_)->mounted() ? *header_ : nullptr;
        engine::ScrollPosition* position = scroll_->position();
        // Gives up when the attempts are used up or there is nothing to measure by. Starting from
        // 3, at most three jumps are made, with a last look for the row after the third.
        if (attempts == 0 || header == nullptr || position == nullptr || count <= 0)
            return;
        const std::optional<engine::Size> size = header->size();
        const double h = size ? size->height() : 0;
        const double v = position->viewportDimension();
        const double m = position->maxScrollExtent();
        // The content is m + v long; less the header and divided by the count, it gives the mean
        // extent of an entry. The row is aimed at 40% of the viewport, as in ensureVisible above.
        // With h 100, v 600, m 2500 and 30 entries, each takes 100, and entry 12 gives 100 + 1200
        // - 240 = 1060. The clamp keeps the first and last rows within the scroll range.
        position->jumpTo(std::clamp(h + (m + v - h) / count * index - 0.4 * v, 0.0, m));
        // The jump makes the list build the rows around the new offset, so the selected one may be
        // found after the next frame.
        context().addPostFrameCallback([this, alive = alive_, index, count, attempts] {
            if (*alive)
                reveal(index, count, attempts - 1);
        });
    }

    QString search_;
    // The region last pressed, which may not be in effect; empty means all regions.
    std::optional<LineRegion> region_;
    // The delays that the order is based on, which lag behind the live ones while a test runs.
    SimpleDelaySnapshot snapshot_;
    // The test URL and its delays' stamp that snapshot_ holds.
    std::optional<std::pair<std::string, uint64_t>> snapshotOf_;
    // The last model's lines before the delays ordered them, for the next build.
    std::shared_ptr<const SimpleLinesBase> base_;
    engine::TextEditingControllerPtr controller_ =
        std::make_shared<engine::TextEditingController>();
    // The header's element while it is built.
    std::shared_ptr<engine::Element*> header_ = std::make_shared<engine::Element*>(nullptr);
    // The element of the selected line's row while it is built.
    std::shared_ptr<engine::Element*> selectedRow_ = std::make_shared<engine::Element*>(nullptr);
    // Used by both the list and the form without entries, so reveal finds the position through it
    // in either case.
    engine::ScrollControllerPtr scroll_ = std::make_shared<engine::ScrollController>();
    bool revealed_ = false;
    // Shared with pending frame callbacks, which may outlive this state.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::shared_ptr<engine::StateBase> SimpleLinesContent::createState() const {
    return std::make_shared<LinesState>();
}

ViewPtr SimpleLinesView::build(engine::BuildContext&) const {
    return make<SimpleLinesContent>();
}

}  // namespace velquin
