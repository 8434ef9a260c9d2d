/*
 * Builds grouped sections, the pressable row and the lazy list out of smaller views.
 * generateSection puts a header or gap and a footer around generateGroup, which wraps each row in
 * an ItemPositionProvider. DecorationListItem reads that position to choose its card's corners and
 * whether it has a line below. The lazy list provides no position itself; it interleaves spacers
 * with the rows by child index, and its builder and its extent estimate must agree on that
 * numbering.
 */
#include "orlith_ui/list_view.h"

#include <algorithm>

#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_row.h"
#include "orlith_ui/list_row_separator.h"
#include "orlith_ui/sliver_list/super_sliver_list.h"
#include "orlith_ui/tonal_button.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

std::optional<ItemPosition> ItemPositionProvider::of(engine::BuildContext& context) {
    const auto* scope = context.dependOnInheritedViewOfExactType<ItemPositionProvider>();
    if (!scope)
        return std::nullopt;
    return scope->position;
}

BorderRadius listItemRadiusOf(std::optional<ItemPosition> position) {
    if (!position)
        return AppRadius::vertical(0, 0);
    // A lone row counts as both top and bottom: start gives 24 above and 0 below, startAndEnd
    // gives 24 at all corners, middle gives 0.
    bool top = *position == ItemPosition::start || *position == ItemPosition::startAndEnd;
    bool bottom = *position == ItemPosition::end || *position == ItemPosition::startAndEnd;
    return AppRadius::vertical(top ? 24 : 0, bottom ? 24 : 0);
}

// The title sits in a box at least as high as a section button, which leaves slack above and below
// one line of text. That slack is taken off the padding so the text keeps its intended distance.
// For example, a 40 high box with 24 high text has a slack of 8, so a top inset of 20 becomes 12.
// The top stops at 0 and the bottom at 6.
ViewPtr ListHeader::build(engine::BuildContext& context) const {
    engine::EdgeInsets insets = BuildContextExtension::listHeaderPaddingOf(context);
    double h = MeasureScope::of(context).textHeight(AppTextStyle::headline);
    double rowHeight = TonalButtonSizeExt::extent(TonalButtonSize::section);
    double slack = (rowHeight - h) / 2;
    engine::EdgeInsets padding{insets.left, std::max(insets.top - slack, 0.0), insets.right,
                               std::max(insets.bottom - slack, 6.0)};
    engine::TextStyle style = textStyleOf(context, AppTextStyle::headline);
    style.color = toEngineColor(BuildContextExtension::colorScheme(context).onSurfaceVariant);
    engine::Text::Options textOptions;
    textOptions.style = style;
    textOptions.maxLines = 2;
    textOptions.overflow = engine::TextOverflow::ellipsis;
    auto label = make<engine::Text>(title, textOptions);
    return make<engine::Padding>(
        padding, make<engine::ConstrainedBox>(
                     engine::BoxConstraints(0, engine::kInfinity, rowHeight, engine::kInfinity),
                     engine::row({make<engine::Expanded>(label)},
                                 engine::rowConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::center,
                                                   engine::MainAxisSize::max, 12))));
}

namespace {
engine::Text::Options captionOptions(engine::BuildContext& context) {
    engine::Text::Options o;
    o.style = BuildContextExtension::listCaptionStyle(context);
    return o;
}
}  // namespace

ViewPtr ListFooter::build(engine::BuildContext& context) const {
    double s = BuildContextExtension::mAp(context);
    return make<engine::Padding>(
        engine::EdgeInsets{16 * s, 8 * s, 16 * s, 0},
        make<engine::Align>(engine::Alignment::centerLeft(),
                            make<engine::Text>(footer, captionOptions(context))));
}

// Takes the header's full top inset, so a section without a title still stands apart from what
// precedes it.
ViewPtr ListSectionGap::build(engine::BuildContext& context) const {
    return make<engine::SizedBox>(std::nullopt,
                                  BuildContextExtension::listHeaderPaddingOf(context).top);
}

// A count of 1 is tested first, as row 0 would otherwise match end. With three rows, 0 is start, 1
// is middle and 2 is end. Comparing index + 1 avoids count - 1, which would wrap for a count of 0.
ItemPosition itemPositionAt(std::size_t index, std::size_t count) {
    return count == 1           ? ItemPosition::startAndEnd
           : index + 1 == count ? ItemPosition::end
           : index == 0         ? ItemPosition::start
                                : ItemPosition::middle;
}

// The rows are moved out one by one, and each position depends on the total, so adding or removing
// a row at the end also changes the place of its neighbour.
ViewPtr generateGroup(std::vector<ViewPtr> rows) {
    std::vector<ViewPtr> children;
    std::size_t n = rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        children.push_back(make<ItemPositionProvider>(itemPositionAt(i, n), std::move(rows[i])));
    }
    return engine::column(
        std::move(children),
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min));
}

ViewPtr generateSection(std::vector<ViewPtr> rows, std::optional<QString> title,
                        std::optional<QString> footer) {
    std::vector<ViewPtr> children;
    // Must be read before rows is moved into generateGroup; afterwards the vector no longer tells
    // whether there were any rows, and the footer depends on it.
    bool any = !rows.empty();
    if (any) {
        if (title)
            children.push_back(make<ListHeader>(*title));
        else
            children.push_back(make<ListSectionGap>());
    }
    children.push_back(generateGroup(std::move(rows)));
    if (any && footer)
        children.push_back(make<ListFooter>(*footer));
    return engine::column(
        std::move(children),
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::stretch,
                             engine::MainAxisSize::min));
}

namespace {

// The row fills a card with a height limit and takes its own height otherwise. A layout rule
// rather than a layout-time build, so that a rebuilt row is not laid out again.
class RenderFillBoundedHeight final : public engine::RenderProxyBox {
public:
    // With a height limit of 80 the child gets exactly 80 as minimum and maximum. Without a limit
    // the constraints pass through and the child chooses its height. The result is fitted to the
    // incoming constraints, and without a child the box takes the smallest size they allow.
    void performLayout() override {
        engine::BoxConstraints c = constraints();
        if (c.hasBoundedHeight())
            c = engine::BoxConstraints{c.minWidth, c.maxWidth, c.maxHeight, c.maxHeight};
        if (engine::RenderBox* ch = child()) {
            ch->layout(c, true);
            setSize(constraints().constrain(ch->size()));
        } else {
            setSize(constraints().smallest());
        }
    }
};

// Has no settings of its own, so there is nothing to copy into the render object on an update.
class FillBoundedHeight final : public engine::SingleChildRenderObjectView {
public:
    explicit FillBoundedHeight(ViewPtr child) : SingleChildRenderObjectView(std::move(child)) {}
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderFillBoundedHeight>();
    }
};

// Owns the one interaction controller that the card and the separator share, which is how a press
// on the card reaches the lines around it. Keeping it in the state preserves it across rebuilds,
// so the separator sees the same pointer and does not have to listen again.
class DecorationListItemState final : public engine::State<DecorationListItem> {
public:
    void initState() override { states_ = std::make_shared<InteractionStatesController>(); }
    void dispose() override { states_.reset(); }

    ViewPtr build(engine::BuildContext& context) override {
        const auto& v = view();
        std::optional<ItemPosition> position = ItemPositionProvider::of(context);
        // The last row of a group has no line below it, so three rows show at most two. A row
        // outside a group counts as separated.
        bool separated =
            !position || (*position != ItemPosition::end && *position != ItemPosition::startAndEnd);
        Card::Options card;
        card.onTap = v.options.onTap;
        // The card adds no padding, since the row below brings its own.
        card.padding = engine::EdgeInsets{};
        card.shape = AppShape::of(listItemRadiusOf(position));
        card.error = v.options.error;
        card.statesController = states_;

        ListRow::Options row;
        row.leading = v.options.leading;
        row.subtitle = v.options.subtitle;
        row.trailing = v.options.trailing;
        row.padding = v.options.padding.value_or(engine::EdgeInsets{16, 0, 16, 0});
        row.minVerticalPadding = v.options.minVerticalPadding.value_or(10);
        // Only the title is wrapped in the marker, so the line starts at the title's edge and not
        // under the leading view.
        ViewPtr content = make<ListRow>(make<ListRowSeparatorStart>(v.title), std::move(row));
        // Its own layer, so that a row that changes (a switch flipped) repaints alone.
        return make<engine::RepaintBoundary>(
            make<ListRowSeparator>(separated, v.options.error, states_,
                                   make<Card>(std::move(card), make<FillBoundedHeight>(content))));
    }

private:
    InteractionStatesControllerPtr states_;
};

}  // namespace

std::shared_ptr<engine::StateBase> DecorationListItem::createState() const {
    return std::make_shared<DecorationListItemState>();
}

// With spacing, odd children are spacers and even ones rows: for spacing 8 and an estimate of 64,
// children 0, 1 and 2 give 64, 8 and 64. Without an index there is then no single extent to
// report, so the result is 0. Without spacing every child gets the same estimate.
double SliverOrlithList::estimateFor(const Options& options, std::optional<int> index) {
    double base = options.estimatedItemExtent;
    if (options.spacing == 0)
        return base;
    if (!index)
        return 0;
    return *index % 2 == 1 ? options.spacing : base;
}

ViewPtr SliverOrlithList::build(engine::BuildContext&) const {
    // The lambdas below capture this copy by value, so they do not depend on the view staying
    // alive.
    Options o = options;
    engine::SliverChildBuilderDelegate delegate;
    if (o.spacing != 0) {
        // Spacers go between rows and not after the last: 3 items make 5 children. No items would
        // give -1, hence the floor of 0.
        delegate.childCount = std::max(2 * o.itemCount - 1, 0);
        delegate.builder = [o](engine::BuildContext& c, int k) -> ViewPtr {
            // Odd children are spacers and even child k is item k / 2, so child 4 is item 2. The
            // spacer is square, so it gives the same gap along either axis.
            if (k % 2 == 1)
                return make<engine::SizedBox>(o.spacing, o.spacing);
            // An unset itemBuilder yields null instead of calling an empty function, which would
            // throw.
            return o.itemBuilder ? o.itemBuilder(c, k / 2) : nullptr;
        };
    } else {
        delegate.childCount = std::max(o.itemCount, 0);
        delegate.builder = [o](engine::BuildContext& c, int k) -> ViewPtr {
            return o.itemBuilder ? o.itemBuilder(c, k) : nullptr;
        };
    }
    // The estimate uses the child index, spacers included, and ignores the second argument.
    return make<SuperSliverList>(std::move(delegate), [o](std::optional<int> index, double) {
        return estimateFor(o, index);
    });
}

// The padding is a sliver inside the scroll view, so it scrolls with the rows instead of shrinking
// the viewport.
ViewPtr OrlithListView::build(engine::BuildContext&) const {
    ViewPtr sliver = make<SliverOrlithList>(list);
    if (padding)
        sliver = make<engine::SliverPadding>(*padding, std::move(sliver));
    return make<engine::CustomScrollView>(std::vector<ViewPtr>{std::move(sliver)}, scroll);
}

}  // namespace orlith
