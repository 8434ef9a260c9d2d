/*
 * Builds the pieces from which an editing form is put together. FormRow divides its width between
 * the label and the input view it is given, and FormRowTextField suits that slot by dropping its
 * own border and padding. The secret field wraps FormRowTextField and keeps just a visibility flag
 * in its state, so a press on the eye rebuilds it with the opposite setting. ErrorBanner is
 * independent of them and animates its height between zero and the error block.
 */
#include "app/features/form/form_row.h"

#include "app/l10n/app_localizations.h"
#include "app/ui/inline_message.h"
#include "engine/views/animated_switcher.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/icon_theme.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/button_theme.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/input_border.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/measure.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tooltip.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::GlyphRole;

namespace {

// Both glyphs are built on the first call and shared from then on, so the returned reference stays
// valid. The struck one adds a diagonal line from (4, 4) to (20, 20).
const orlith::GlyphPtr& eyeGlyph(bool struck) {
    auto build = [](bool slash) {
        std::vector<orlith::GlyphShapePtr> shapes{
            std::make_shared<orlith::GlyphPolyline>(
                GlyphRole::body, false,
                std::vector<orlith::GlyphVertex>{
                    {2.5, 12, 0}, {12, 5.5, 9}, {21.5, 12, 0}, {12, 18.5, 9}},
                true),
            std::make_shared<orlith::GlyphCircle>(GlyphRole::detail, false, 12, 12, 3)};
        if (slash)
            shapes.push_back(std::make_shared<orlith::GlyphPolyline>(
                GlyphRole::line, false, std::vector<orlith::GlyphVertex>{{4, 4, 0}, {20, 20, 0}},
                false));
        return std::make_shared<const orlith::Glyph>(std::move(shapes));
    };
    static const orlith::GlyphPtr open = build(false), shut = build(true);
    return struck ? shut : open;
}

}  // namespace

// ---- row ----

ViewPtr FormRow::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const double rowHeight =
        orlith::Measure(context, orlith::MediaQuery::textScaleOf(context)).listRowHeight();
    const double iconSize = 16 * orlith::BuildContextExtension::adaptiveScale(context);
    engine::IconThemeData icons;
    icons.size = iconSize;
    icons.color = orlith::toEngineColor(scheme.onSurface.withAlpha(0.6f));
    const QString label = title;
    const ViewPtr input = make<engine::IconThemeMerge>(icons, field);
    // The label's cap depends on the width granted at layout, so the row is built inside a
    // LayoutBuilder. At 376 wide the cap is (376 - 16) / 2 = 180, which leaves 376 - 16 - 180 =
    // 180 for the input; a label of 100 leaves it 260. The lambda captures copies and not this
    // because it runs after build returns.
    ViewPtr content = make<engine::LayoutBuilder>(
        [label, input, rowHeight](engine::BuildContext&, const engine::BoxConstraints& c) {
            engine::FlexConfig r = engine::rowConfig(engine::MainAxisAlignment::spaceBetween);
            r.spacing = kGap;
            return engine::row(
                {make<engine::ConstrainedBox>(
                     engine::BoxConstraints(0, labelMaxWidth(c.maxWidth), 0, engine::kInfinity),
                     make<orlith::TooltipLabel>(label, 2)),
                 make<engine::Expanded>(make<engine::SizedBox>(
                     std::nullopt, rowHeight,
                     make<engine::Align>(engine::Alignment::centerRight(), input)))},
                r);
        });
    orlith::DecorationListItem::Options o;
    o.error = error;
    return make<orlith::DecorationListItem>(std::move(content), std::move(o));
}

// ---- text field ----

ViewPtr FormRowTextField::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    orlith::TextFormField::Options o;
    o.controller = options.controller;
    o.initialValue = options.initialValue;
    o.keyboardType = options.keyboardType;
    o.textInputAction = options.textInputAction;
    o.inputFormatters = options.inputFormatters;
    o.obscureText = options.obscureText;
    o.autocorrect = options.autocorrect;
    o.enableSuggestions = options.enableSuggestions;
    o.onChanged = options.onChanged;
    o.onSubmitted = options.onSubmitted;
    // The settings from here to isCollapsed are fixed by the row's look; FormRowTextFieldOptions
    // has no fields for them.
    o.textAlign = engine::TextAlign::end;
    o.enabled = true;
    o.decoration.border = orlith::NoInputBorder{};
    o.decoration.contentPadding = orlith::EdgeInsetsGeometry{};
    o.decoration.isCollapsed = true;
    if (!options.hint.isEmpty()) {
        engine::TextStyle hintStyle = orlith::textStyleOf(context, orlith::AppTextStyle::body);
        hintStyle.color = orlith::toEngineColor(scheme.onSurfaceVariant);
        engine::Text::Options t;
        t.style = hintStyle;
        t.align = engine::TextAlign::end;
        t.maxLines = 1;
        t.overflow = engine::TextOverflow::ellipsis;
        // The directional padding has to be resolved against the reading direction before
        // engine::Padding can take it. The 3 has the same value as kFieldShift but is written
        // separately.
        o.decoration.hint =
            make<engine::Padding>(orlith::EdgeInsetsGeometry::directionalOnly(0, 0, 3, 0)
                                      .resolve(engine::Directionality::of(context)),
                                  make<engine::Text>(options.hint, t));
    }
    // Positive x points right, so a shift toward the end is +3 in left-to-right text and -3 in
    // right-to-left.
    const bool rtl = engine::Directionality::of(context) == engine::TextDirection::rtl;
    return engine::Transform::translate(
        engine::Offset(rtl ? -FormRow::kFieldShift : FormRow::kFieldShift, 0),
        make<orlith::TextFormField>(std::move(o)));
}

// ---- secret field ----

namespace {

// The flag lives in the state and not in the view, so a parent's rebuild with a new hint or
// callback keeps the chosen visibility; build reads those values through view() each time.
class SecretFieldState final : public engine::State<FormRowSecretTextField> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        // The result may be null where no localizations are in scope; the button then works
        // without a tooltip.
        const auto texts = AppLocalizations::maybeOf(static_cast<engine::Element&>(context));
        FormRowTextField::Options o;
        o.controller = view().controller;
        o.hint = view().hint;
        o.textInputAction = orlith::TextInputAction::done;
        o.obscureText = obscured_;
        // Correction and suggestions stay off even while the text is shown.
        o.autocorrect = false;
        o.enableSuggestions = false;
        o.onChanged = view().onChanged;
        o.onSubmitted = view().onSubmitted;
        orlith::IconButton::Options b;
        // The glyph shows what a press will do, in step with the tooltip: an open eye while
        // hidden, a struck eye while shown.
        b.icon = make<orlith::GlyphIcon>(eyeGlyph(!obscured_));
        if (texts)
            b.tooltip = obscured_ ? texts->showPassword() : texts->hidePassword();
        // The flag must change inside setState, which brings about the rebuild that carries the
        // new obscureText, glyph and tooltip.
        b.onPressed = [this] { setState([this] { obscured_ = !obscured_; }); };
        engine::FlexConfig r = engine::rowConfig();
        return engine::row({make<engine::Expanded>(make<FormRowTextField>(std::move(o))),
                            make<orlith::MinIconButtonTheme>(make<orlith::IconButton>(b))},
                           r);
    }
    bool obscured() const { return obscured_; }

private:
    bool obscured_ = true;
};

}  // namespace

std::shared_ptr<engine::StateBase> FormRowSecretTextField::createState() const {
    return std::make_shared<SecretFieldState>();
}

// ---- error banner ----

ViewPtr ErrorBanner::build(engine::BuildContext& context) const {
    ViewPtr content;
    if (!text) {
        // Without a text the content is still a view, full width and zero high, so the
        // AnimatedSize below stays in place and has a height to animate from and to.
        content = make<engine::SizedBox>(engine::kInfinity, 0.0);
    } else {
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        const orlith::Color ink = scheme.onErrorContainer;
        engine::TextStyle style = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
        style.color = orlith::toEngineColor(ink);
        orlith::GlyphIcon::Options g;
        g.size = 20 * orlith::BuildContextExtension::adaptiveScale(context);
        g.color = ink;
        engine::FlexConfig r = engine::rowConfig();
        // Start alignment keeps the glyph at the top when the expanded text wraps onto further
        // lines.
        r.crossAxisAlignment = engine::CrossAxisAlignment::start;
        r.spacing = 8;
        orlith::Surface::Options s;
        s.color = scheme.errorContainer;
        s.shape = orlith::AppShape::all(24);
        // The spacing above and the 16 below belong to the animated content, so they vanish with
        // the error and leave no gap over the first row.
        const double top = orlith::BuildContextExtension::listHeaderPaddingOf(context).top;
        content = make<engine::Padding>(
            engine::EdgeInsets{0, top, 0, 16},
            make<orlith::Surface>(
                s, make<engine::Padding>(
                       engine::EdgeInsets::all(16),
                       engine::row({make<orlith::GlyphIcon>(
                                        InlineMessage::glyphOf(orlith::BannerLevel::error), g),
                                    make<engine::Expanded>(engine::text(*text, style))},
                                   r))));
    }
    // The top alignment pins the upper edge, so the block unrolls downward. With the linear curve
    // about half of the height change is done after 150 of the 300 ms.
    return make<engine::AnimatedSize>(content, kMotion, engine::curves::linear,
                                      engine::Alignment::topCenter());
}

}  // namespace velquin
