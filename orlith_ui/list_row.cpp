/*
 * Turns the row's options into a small view tree and lays the result out as one line of up to four
 * boxes. The build step wraps each part in its text style, works out the padding and icon colours,
 * and hands the children on with flags saying which optional parts exist. Those flags and the
 * order of the child list must agree, since the render object finds its boxes by counting. Real
 * layout and dry layout share one measuring routine, and the offsets that layout stores in the
 * children are what hit testing and the baseline query read afterwards.
 */
#include "orlith_ui/list_row.h"

#include <algorithm>
#include <cmath>

#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::BoxConstraints;
using engine::Offset;
using engine::RenderBox;
using engine::Size;

namespace {

// Carries the built configuration to the render object. The children must already be in slot order
// and match the flags in parts, because nothing here checks them against each other.
class ListRowLayout final : public engine::MultiChildRenderObjectView {
public:
    ListRowLayout(std::vector<engine::ViewPtr> children, RenderListRow::Slots parts,
                  engine::EdgeInsets padding, VisualDensity density,
                  engine::TextDirection direction, double minVerticalPadding,
                  ListRowAlignment alignment, double gap)
        : MultiChildRenderObjectView(std::move(children)),
          parts(parts),
          padding(padding),
          density(density),
          direction(direction),
          minVerticalPadding(minVerticalPadding),
          alignment(alignment),
          gap(gap) {}
    RenderListRow::Slots parts;
    engine::EdgeInsets padding;
    VisualDensity density;
    engine::TextDirection direction;
    double minVerticalPadding;
    ListRowAlignment alignment;
    double gap;

    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        auto r = std::make_shared<RenderListRow>(parts, padding, density, direction,
                                                 minVerticalPadding, alignment);
        // The constructor takes no gap, so without this call a new row would keep its default of
        // 16 until the next update.
        r->setGap(gap);
        return r;
    }
    // Every setter compares before it stores, so a rebuild with unchanged values requests no
    // layout.
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        auto& r = static_cast<RenderListRow&>(ro);
        r.setSlots(parts);
        r.setPadding(padding);
        r.setTextDirection(direction);
        r.setVisualDensity(density);
        r.setMinVerticalPadding(minVerticalPadding);
        r.setAlignment(alignment);
        r.setGap(gap);
    }
};

}  // namespace

engine::ViewPtr ListRow::build(engine::BuildContext& context) const {
    const ColorScheme& scheme = BuildContextExtension::colorScheme(context);
    Color variant = scheme.onSurfaceVariant;
    engine::TextStyle sideStyle = textStyleOf(context, AppTextStyle::caption2, true);
    sideStyle.color = toEngineColor(variant);

    auto side = [&](const engine::ViewPtr& v) -> engine::ViewPtr {
        return engine::make<engine::DefaultTextStyle>(sideStyle, v);
    };
    std::vector<engine::ViewPtr> children;
    // Each flag is set together with its push below. Setting one without the other, or pushing in
    // another order, would make later slot lookups return the wrong box.
    RenderListRow::Slots parts;
    if (options.leading) {
        parts.leading = true;
        children.push_back(side(options.leading));
    }
    children.push_back(engine::make<engine::DefaultTextStyle>(
        BuildContextExtension::listTitleStyle(context), title));
    if (options.subtitle) {
        parts.subtitle = true;
        children.push_back(engine::make<engine::DefaultTextStyle>(
            BuildContextExtension::listSubtitleStyle(context), options.subtitle));
    }
    if (options.trailing) {
        parts.trailing = true;
        children.push_back(side(options.trailing));
    }

    engine::EdgeInsets safe;
    if (const MediaQueryData* media = MediaQuery::maybeOf(context, MediaQueryAspect::padding))
        safe = media->padding;
    const engine::EdgeInsets& p = options.padding;
    // Side insets take the larger of safe area and requested padding, not their sum: a safe inset
    // of 44 with a padding of 16 gives 44. Top and bottom ignore the safe area and only have
    // negative values raised to 0.
    engine::EdgeInsets padding{std::max(safe.left, p.left), std::max(p.top, 0.0),
                               std::max(safe.right, p.right), std::max(p.bottom, 0.0)};

    ThemeDataPtr theme = Theme::of(context);
    const ButtonThemeData& buttons = ButtonTheme::of(context);
    // Icon buttons in the row use the variant colour unless the surrounding button theme has an
    // icon foreground that resolves for the empty state set.
    Color iconColor = variant;
    if (buttons.icon && buttons.icon->foregroundColor)
        if (auto c = buttons.icon->foregroundColor->resolve({}))
            iconColor = *c;
    ButtonStyle iconStyle;
    iconStyle.foregroundColor = StateValue<Color>::all(iconColor);
    // Works on a copy, as the inherited theme is a const reference shared with the views outside
    // this row.
    ButtonThemeData rowButtons = buttons;
    rowButtons.icon = iconStyle.merge(buttons.icon);

    engine::ViewPtr layout =
        engine::make<ListRowLayout>(std::move(children), parts, padding, theme->visualDensity(),
                                    engine::Directionality::of(context), options.minVerticalPadding,
                                    options.alignment, options.gap);
    engine::IconThemeData icons;
    icons.color = toEngineColor(variant);
    return engine::make<engine::IconThemeMerge>(
        icons, engine::make<ButtonTheme>(std::move(rowButtons), std::move(layout)));
}

// Changing the flags changes which child index each slot maps to, so positions have to be computed
// again.
void RenderListRow::setSlots(Slots s) {
    if (s == parts_)
        return;
    parts_ = s;
    markNeedsLayout();
}
void RenderListRow::setPadding(engine::EdgeInsets p) {
    if (p == padding_)
        return;
    padding_ = p;
    markNeedsLayout();
}
void RenderListRow::setVisualDensity(VisualDensity d) {
    if (d == density_)
        return;
    density_ = d;
    markNeedsLayout();
}
// Direction swaps the leading and trailing sides only; the padding is stored as physical left and
// right and stays as it is.
void RenderListRow::setTextDirection(engine::TextDirection d) {
    if (d == direction_)
        return;
    direction_ = d;
    markNeedsLayout();
}
void RenderListRow::setMinVerticalPadding(double v) {
    if (v == minVerticalPadding_)
        return;
    minVerticalPadding_ = v;
    markNeedsLayout();
}
void RenderListRow::setAlignment(ListRowAlignment a) {
    if (a == alignment_)
        return;
    alignment_ = a;
    markNeedsLayout();
}

void RenderListRow::setGap(double gap) {
    if (gap == gap_)
        return;
    gap_ = gap;
    markNeedsLayout();
}

// Counts the present slots before the wanted one to get its child index. With no leading but a
// subtitle, trailing (3) has title and subtitle before it and is child 2. The title always counts
// as present. An absent part, or an index beyond the attached children, gives null, so callers
// check the result.
RenderBox* RenderListRow::slot(int which) const {
    bool present[4] = {parts_.leading, true, parts_.subtitle, parts_.trailing};
    if (!present[which])
        return nullptr;
    std::size_t at = 0;
    for (int i = 0; i < which; ++i)
        if (present[i])
            ++at;
    return at < children_.size() ? children_[at].get() : nullptr;
}

// Computes the row's size and all child offsets. With dry set it only asks the children for dry
// sizes; otherwise it really lays them out, which must happen before their offsets are stored.
RenderListRow::Placed RenderListRow::measure(const BoxConstraints& c, bool dry) {
    RenderBox* leading = slot(0);
    RenderBox* title = slot(1);
    RenderBox* subtitle = slot(2);
    RenderBox* trailing = slot(3);
    BoxConstraints content = c.deflate(padding_).loosen();
    double w = content.maxWidth;
    double dh = density_.horizontal, dv = density_.vertical;
    // Density widens or narrows the gap on both sides: 16 with a horizontal density of -2 becomes
    // 12.
    double gap = gap_ + 2 * dh;
    bool rtl = direction_ == engine::TextDirection::rtl;

    auto sizeOf = [&](RenderBox* box, const BoxConstraints& bc) {
        if (dry)
            return box->getDryLayout(bc);
        box->layout(bc, true);
        return box->size();
    };
    auto baselineOf = [&](RenderBox* box, Size size) {
        std::optional<double> b;
        // In a dry pass a box that has no size yet is not asked for its baseline; its full height
        // stands in, as if the baseline were at the bottom edge.
        if (!dry || box->hasSize())
            b = box->getDistanceToBaseline(engine::TextBaseline::alphabetic, true);
        return b.value_or(size.height());
    };

    BoxConstraints sideC = content;
    // Side parts are capped at the one-line height adjusted by density, for example 56 + 4 * -2 =
    // 48.
    sideC.maxHeight = std::min(sideC.maxHeight, kMinHeight + 4 * dv);
    sideC.minHeight = std::min(sideC.minHeight, sideC.maxHeight);
    Size leadingSize, trailingSize;
    if (leading)
        leadingSize = sizeOf(leading, sideC);
    if (trailing)
        trailingSize = sizeOf(trailing, sideC);
    // A narrow leading part still reserves 24, so titles line up across rows with small icons. The
    // trailing minimum of 32 already includes the gap. For w = 360, a leading width of 18 and a
    // trailing width of 10 with gap 16, the shares are 40 and 32, leaving 288 for the text.
    double leadingShare = leading ? std::max(leadingSize.width(), 24.0) + gap : 0;
    double trailingShare = trailing ? std::max(gap + trailingSize.width(), 32.0) : 0;

    double textWidth = std::max(w - leadingShare - trailingShare, 0.0);
    // Equal minimum and maximum width make both texts fill the space between the sides.
    BoxConstraints textC{textWidth, textWidth, 0, content.maxHeight};
    Size titleSize = title ? sizeOf(title, textC) : Size();
    Size subtitleSize = subtitle ? sizeOf(subtitle, textC) : Size();
    // In right-to-left rows the trailing part sits on the left, so the text starts after its
    // share.
    double textX = rtl ? trailingShare : leadingShare;

    double h = 0, titleY = 0, subtitleY = 0;
    double mvp = minVerticalPadding_;
    if (!subtitle) {
        h = std::max(2 * mvp + titleSize.height(), kMinHeight);
        titleY = (h - titleSize.height()) / 2;
    } else {
        // Aims for the title baseline at 32 and the subtitle baseline at 52 plus density, measured
        // from the content's top. A title 20 high with its baseline at 15 starts at 17.
        double titleY0 = 32 - (title ? baselineOf(title, titleSize) : 0);
        double subtitleY0 = 52 + 2 * dv - baselineOf(subtitle, subtitleSize);
        // Where the title's bottom would pass the subtitle's top, the two move apart by half the
        // overlap each, so they just touch.
        double overlap = std::max(titleY0 + titleSize.height() - subtitleY0, 0.0);
        titleY = titleY0 - overlap / 2;
        subtitleY = subtitleY0 + overlap / 2;
        // If the baseline placement breaks the vertical padding or runs past 56, the texts are
        // stacked directly instead. With padding 8 and heights 24 and 20, the title is at 8, the
        // subtitle at 32 and the height is 60.
        if (titleY < mvp || subtitleY + subtitleSize.height() + mvp > kMinHeight) {
            titleY = mvp;
            subtitleY = mvp + titleSize.height();
            h = 2 * mvp + titleSize.height() + subtitleSize.height();
        } else {
            h = kMinHeight;
        }
    }
    auto sideY = [&](Size s) {
        return alignment_ == ListRowAlignment::center ? (h - s.height()) / 2 : mvp;
    };
    Offset pad(padding_.left, padding_.top);
    Placed out;
    out.title = pad + Offset(textX, titleY);
    out.subtitle = pad + Offset(textX, subtitleY);
    out.leading = pad + Offset(rtl ? w - leadingSize.width() : 0, sideY(leadingSize));
    out.trailing = pad + Offset(rtl ? 0 : w - trailingSize.width(), sideY(trailingSize));
    // Constrains the content first without padding, then adds the padding back and constrains the
    // whole row.
    Size inner = c.deflate(padding_).constrain(Size(w, h));
    out.size = c.constrain(
        Size(inner.width() + padding_.horizontal(), inner.height() + padding_.vertical()));
    return out;
}

// Offsets of absent parts are computed too but dropped here, since their slot is null.
void RenderListRow::performLayout() {
    Placed p = measure(constraints(), false);
    auto place = [](RenderBox* box, Offset at) {
        if (box)
            box->parentDataAs<engine::BoxParentData>()->offset = at;
    };
    place(slot(0), p.leading);
    place(slot(1), p.title);
    place(slot(2), p.subtitle);
    place(slot(3), p.trailing);
    setSize(p.size);
    // Kept for hitTestSelf, so touches on the padding do not count as hits on the row itself.
    content_ = padding_.deflateRect(engine::Rect(Offset(), p.size));
}

Size RenderListRow::computeDryLayout(const BoxConstraints& c) {
    return measure(c, true).size;
}

// Tests in child order and stops at the first child that accepts the position; the offsets come
// from the last layout.
bool RenderListRow::hitTestChildren(engine::HitTestResult& result, Offset position) {
    for (auto& child : children_)
        if (RenderBox::hitTestChildAt(*child, result, position,
                                      child->parentDataAs<engine::BoxParentData>()->offset))
            return true;
    return false;
}

// The row reports the title's baseline, shifted by the title's offset into row coordinates, and
// none when the title has none.
std::optional<double> RenderListRow::computeDistanceToActualBaseline(engine::TextBaseline b) {
    RenderBox* title = slot(1);
    if (!title)
        return std::nullopt;
    auto base = title->getDistanceToActualBaseline(b);
    if (!base)
        return std::nullopt;
    return *base + title->parentDataAs<engine::BoxParentData>()->offset.y();
}

// Title and subtitle share a column, so the wider one counts: leading 18, title 100 and subtitle
// 140 with gap 16 give 24 + 16 + 140 = 180 before padding. The trailing part counts at its maximum
// width even when the minimum is asked for.
double RenderListRow::intrinsicWidth(double height, bool min) {
    double h = std::max(height - padding_.vertical(), 0.0);
    double gap = gap_ + 2 * density_.horizontal;
    auto width = [&](RenderBox* box, bool useMin) {
        if (!box)
            return 0.0;
        return useMin ? box->getMinIntrinsicWidth(h) : box->getMaxIntrinsicWidth(h);
    };
    double leading = slot(0) ? std::max(width(slot(0), min), 24.0) + gap : 0;
    double text = std::max(width(slot(1), min), width(slot(2), min));
    double trailing = width(slot(3), false);
    return leading + text + trailing + padding_.horizontal();
}

// Only the texts and their vertical padding raise the height above 56: 24 + 20 + 2 * 8 gives 60,
// to which the outer padding is added. The maximum intrinsic height uses this result too.
double RenderListRow::computeMinIntrinsicHeight(double width) {
    double w = std::max(width - padding_.horizontal(), 0.0);
    double title = slot(1) ? slot(1)->getMinIntrinsicHeight(w) : 0;
    double subtitle = slot(2) ? slot(2)->getMinIntrinsicHeight(w) : 0;
    return std::max(title + subtitle + 2 * minVerticalPadding_, kMinHeight) + padding_.vertical();
}

}  // namespace orlith
