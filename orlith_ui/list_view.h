#pragma once
// The kit's lists: a lazily built list with optional even spacing (SliverOrlithList, and
// OrlithListView, a scroll view of one), grouped sections in which each row learns its place
// and rounds its outer corners by it, and DecorationListItem, the pressable row on a card.

#include <functional>
#include <optional>
#include <vector>

#include "engine/scrolling/scrollable.h"
#include "engine/views/framework.h"
#include "orlith_ui/interaction_states.h"
#include "orlith_ui/shape.h"

namespace orlith {

enum class ItemPosition { start, middle, end, startAndEnd };

class ItemPositionProvider final : public engine::InheritedView {
public:
    ItemPositionProvider(ItemPosition position, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), position(position) {}
    ItemPosition position;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const ItemPositionProvider&>(old).position != position;
    }
    // Registers the dependency; none without a provider.
    static std::optional<ItemPosition> of(engine::BuildContext& context);
};

namespace AppRadius {
constexpr BorderRadius vertical(double top, double bottom) {
    return {top, top, bottom, bottom};
}
}  // namespace AppRadius

// 24 on the outer corners of a group (none outside a group).
BorderRadius listItemRadiusOf(std::optional<ItemPosition> position);

class ListHeader final : public engine::StatelessView {
public:
    explicit ListHeader(QString title, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), title(std::move(title)) {}
    QString title;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class ListFooter final : public engine::StatelessView {
public:
    explicit ListFooter(QString footer, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), footer(std::move(footer)) {}
    QString footer;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

class ListSectionGap final : public engine::StatelessView {
public:
    explicit ListSectionGap(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The place of row `index` in a group of `count` rows.
ItemPosition itemPositionAt(std::size_t index, std::size_t count);

// The rows, each told its place in the group, in a column stretched across its width.
engine::ViewPtr generateGroup(std::vector<engine::ViewPtr> rows);
// A header (or a gap without a title), the group and a footer; the empty group alone for no
// rows.
engine::ViewPtr generateSection(std::vector<engine::ViewPtr> rows,
                                std::optional<QString> title = {},
                                std::optional<QString> footer = {});

class DecorationListItem final : public engine::StatefulView {
public:
    struct Options {
        engine::ViewPtr subtitle, leading, trailing;
        std::optional<engine::EdgeInsets> padding;  // 16 left and right when absent
        std::function<void()> onTap;
        std::optional<double> minVerticalPadding;  // 10 when absent
        bool error = false;
    };
    explicit DecorationListItem(engine::ViewPtr title, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), title(std::move(title)) {}
    DecorationListItem(engine::ViewPtr title, Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), title(std::move(title)), options(std::move(options)) {}
    engine::ViewPtr title;
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class SliverOrlithList final : public engine::StatelessView {
public:
    struct Options {
        int itemCount = 0;
        std::function<engine::ViewPtr(engine::BuildContext&, int index)> itemBuilder;
        double spacing = 0;
        double estimatedItemExtent = 64;
    };
    explicit SliverOrlithList(Options options, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), options(std::move(options)) {}
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;
    // The extent assumed for child `index` (rows and spacers alike).
    static double estimateFor(const Options& options, std::optional<int> index);
};

class OrlithListView final : public engine::StatelessView {
public:
    OrlithListView(SliverOrlithList::Options list, std::optional<engine::EdgeInsets> padding = {},
                   engine::ScrollViewOptions scroll = {}, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          list(std::move(list)),
          padding(padding),
          scroll(std::move(scroll)) {}
    SliverOrlithList::Options list;
    std::optional<engine::EdgeInsets> padding;
    engine::ScrollViewOptions scroll;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
