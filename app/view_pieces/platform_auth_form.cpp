/*
 * Builds the parts of an account form: the page layout, the busy cover, the text fields, the
 * glyphs and the timing of a submission. The e-mail field is the most involved part. A change of
 * its text or focus leads to refresh(), which recomputes the suggestions, keeps the highlight in
 * range and opens or closes an overlay panel. Keys, taps and the field's own submit end in
 * choose(), which writes the address back into the controller and closes the panel. That state
 * lives on one thread of control in the field's state object, and the callbacks reach it through
 * weak references.
 */
#include "app/view_pieces/platform_auth_form.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

#include "app/l10n/app_localizations.h"
#include "app/l10n/l10n_labels.h"
#include "app/providers/platform_account.h"
#include "app/ui/brand_logo.h"
#include "app/ui/list_item.h"
#include "app/ui/pobbi_mascot.h"
#include "app/views/simple/style.h"
#include "base/completer.h"
#include "base/delay.h"
#include "engine/focus/focus_manager.h"
#include "engine/navigation/overlay.h"
#include "engine/scrolling/scrollable.h"
#include "engine/scrolling/single_child_scroll_view.h"
#include "engine/text/formatters.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "engine/views/wrap.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/icons/glyphs.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/pop_scope.h"
#include "orlith_ui/typography.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::AppTextStyle;

// ---- suggestions ----

const std::vector<QString>& platformMailDomains() {
    // The order is the order in which the completions are offered. Entries must be lower case,
    // since the typed domain is lowered and then compared case-sensitively.
    static const std::vector<QString> domains{
        QStringLiteral("gmail.com"), QStringLiteral("outlook.com"), QStringLiteral("hotmail.com"),
        QStringLiteral("yahoo.com"), QStringLiteral("icloud.com"),  QStringLiteral("qq.com"),
        QStringLiteral("163.com"),   QStringLiteral("126.com"),     QStringLiteral("foxmail.com"),
        QStringLiteral("proton.me"), QStringLiteral("live.com"),
    };
    return domains;
}

// Matching history entries come first, in their given order, then completions of the typed name
// with the known domains. Typing a name followed by "@1" completes it with 163.com and then
// 126.com, the two domains that start with 1.
std::vector<PlatformEmailSuggestion> platformEmailSuggestions(const QString& typed,
                                                              const std::vector<QString>& history) {
    const QString text = typed.trimmed();
    const QString key = text.toLower();
    // Lower-cased addresses already offered. History and completions share it, so an address from
    // the history is not offered a second time as a completion, whatever its letter case.
    std::vector<QString> seen;
    auto added = [&seen](const QString& lower) {
        return std::find(seen.begin(), seen.end(), lower) != seen.end();
    };
    std::vector<PlatformEmailSuggestion> out;
    // When the text is exactly the first history entry, the filter is lifted and the whole history
    // is listed. A field that already holds that address thus still offers the others, which would
    // not contain the text.
    const bool all = !history.empty() && key == history.front().toLower();
    for (const QString& entry : history) {
        const QString lower = entry.toLower();
        if ((!all && !lower.contains(key)) || added(lower)) {
            continue;
        }
        seen.push_back(lower);
        // The empty second member marks a history entry; the panel draws these as rows and the
        // ones with a domain label as chips.
        out.push_back({entry, std::nullopt});
    }
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    const QString name = at < 0 ? text : text.left(at);
    const bool blank = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    // Nothing can be completed without a name, with a second "@" or with white space inside the
    // text, so only the history matches are returned.
    if (text.count(QLatin1Char('@')) > 1 || name.isEmpty() || blank) {
        return out;
    }
    // Without an "@", or with nothing after it, this is empty; each domain starts with the empty
    // string, so all eleven pass the prefix test.
    const QString typedDomain = at < 0 ? QString() : text.mid(at + 1).toLower();
    for (const QString& domain : platformMailDomains()) {
        const QString candidate = name + QLatin1Char('@') + domain;
        const QString lower = candidate.toLower();
        // Comparing with the key drops the completion that equals what is already typed, so a
        // fully typed address does not suggest itself.
        if (!domain.startsWith(typedDomain) || lower == key || added(lower)) {
            continue;
        }
        seen.push_back(lower);
        out.push_back({candidate, QLatin1Char('@') + domain});
    }
    return out;
}

// Larger text needs more room, so the width is measured in units of the text scale: 1000 is wide
// at scale 1, but at scale 1.3 it counts as about 769 and is narrow. A scale of zero or below is
// taken as 1.
bool platformAuthLayoutWide(double width, double textScale) {
    return width / (textScale > 0 ? textScale : 1.0) >= 820;
}

// ---- submission ----

namespace {

// Ends 1500 ms after the given completer has completed. The completer comes by value, so the
// coroutine has its own handle for as long as it waits.
base::Task<void> holdAfter(base::Completer<> frameEnd) {
    co_await frameEnd;
    base::Task<void> wait = base::delay(base::Millis{1500});
    co_await std::move(wait);
}

}  // namespace

// Runs the action and finishes no sooner than the hold in holdAfter() allows, whether the action
// succeeds or throws. A progress cover shown for the submission therefore stays up long enough to
// be read instead of flashing by.
base::Task<void> runAuthSubmission(engine::Scheduler* scheduler,
                                   std::function<base::Task<void>()> action) {
    base::Completer<> frameEnd;
    if (scheduler != nullptr) {
        // Ties the start of the hold to the end of a drawn frame, so that time spent before the
        // cover is on screen does not count towards it.
        scheduler->addPostFrameCallback(
            [frameEnd](engine::Duration) mutable { frameEnd.complete(); });
        // Asks for a frame outright. The completer is completed only by the callback above, so
        // with no frame coming the hold would not end.
        scheduler->scheduleFrame();
    } else {
        // With no scheduler there is no frame to wait for, and the hold is just the delay.
        frameEnd.complete();
    }
    base::Task<void> minimum = holdAfter(frameEnd);
    std::exception_ptr failure;
    try {
        base::Task<void> run = action();
        co_await std::move(run);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is carried out of
        // it, the hold is awaited below, and only then is it thrown on to the caller.
        failure = std::current_exception();
    }
    co_await std::move(minimum);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

orlith::ButtonStyle platformAuthButtonStyle(engine::BuildContext& context) {
    orlith::ButtonStyle style;
    // A minimum width of 0 fixes only the height at 50 or more and leaves the width to the label
    // and the surrounding layout.
    style.minimumSize = engine::Size(0, 50);
    style.padding = orlith::EdgeInsetsGeometry::symmetric(20, 14);
    style.shape = orlith::RoundedSuperellipseBorder{orlith::BorderSide::none(),
                                                    orlith::BorderRadius::all(16)};
    style.textStyle = orlith::textStyleOf(context, AppTextStyle::callout, true);
    return style;
}

engine::TextStyle platformAuthMuted(engine::BuildContext& context, AppTextStyle role) {
    engine::TextStyle style = orlith::textStyleOf(context, role);
    style.color =
        orlith::toEngineColor(orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant);
    return style;
}

// Returns only the options, so that the caller can still set the focus node or the submit
// callbacks before it makes the field.
PlatformAuthField::Options platformEmailCodeField(engine::BuildContext& context,
                                                  engine::TextEditingControllerPtr controller,
                                                  ViewPtr trailing) {
    PlatformAuthField::Options code;
    code.controller = std::move(controller);
    code.hintText = AppLocalizations::of(context).platformEmailCode();
    code.keyboardType = orlith::TextInputType::number;
    code.textInputAction = orlith::TextInputAction::next;
    code.autofillHints = {QStringLiteral("oneTimeCode")};
    // The digit filter stands before the length limit. Pasting "12 34 56" then yields 123456;
    // cutting to six characters first would leave only 1234.
    code.inputFormatters = {
        std::make_shared<engine::DenyListFormatter>(QRegularExpression(QStringLiteral("[^0-9]"))),
        std::make_shared<engine::LengthLimitingFormatter>(6)};
    code.trailing = std::move(trailing);
    return code;
}

// ---- glyphs ----

namespace PlatformAuthGlyphs {

namespace {

using orlith::GlyphRole;

}  // namespace

// Like the other glyphs of this namespace, built on the first call and kept in a local static, so
// that callers share one object and the returned reference stays valid until the program ends.
const orlith::GlyphPtr& envelope() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M5 6H19A2 2 0 0 1 21 8V16A2 2 0 0 1 19 18H5A2 2 0 0 1 3 16V8A2 2 0 0 1 5 6Z"},
        {GlyphRole::line, "M4 8L12 13L20 8"},
    });
    return g;
}

const orlith::GlyphPtr& padlock() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M6.5 10.5H17.5A1.5 1.5 0 0 1 19 12V19A1.5 1.5 0 0 1 17.5 20.5H6.5A1.5 1.5 0 0 1 5 "
         "19V12A1.5 1.5 0 0 1 6.5 10.5Z"},
        {GlyphRole::line, "M8 10.5V7.5A4 4 0 0 1 16 7.5V10.5"},
    });
    return g;
}

const orlith::GlyphPtr& key() {
    // The ring's arc ends 0.01 above its start because an SVG arc whose two end points coincide is
    // not drawn at all; the Z closes the tiny gap.
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M8 11.5A3.5 3.5 0 1 1 8 11.49Z"},
        {GlyphRole::line, "M11 13H20.5M17.5 13V16M20 13V15.5"},
    });
    return g;
}

const orlith::GlyphPtr& qrCode() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M4 4H10V10H4ZM14 4H20V10H14ZM4 14H10V20H4Z"},
        {GlyphRole::detail,
         "M14 14H16V16H14ZM18 14H20V16H18ZM16 16H18V18H16ZM14 18H16V20H14ZM18 18H20V20H18Z"},
    });
    return g;
}

const orlith::GlyphPtr& eye() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::line,
         "M2.5 12C4.8 7.8 8.2 5.7 12 5.7S19.2 7.8 21.5 12C19.2 16.2 15.8 18.3 12 18.3S4.8 16.2 2.5 "
         "12Z"},
        {GlyphRole::body, "M12 9A3 3 0 1 1 12 15A3 3 0 1 1 12 9Z"},
    });
    return g;
}

// The outline is the same path as in eye(), with a diagonal stroke in place of the pupil. Change
// both together, or the icon will jump when the password toggle swaps them.
const orlith::GlyphPtr& eyeSlash() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::line,
         "M2.5 12C4.8 7.8 8.2 5.7 12 5.7S19.2 7.8 21.5 12C19.2 16.2 15.8 18.3 12 18.3S4.8 16.2 2.5 "
         "12Z"},
        {GlyphRole::line, "M4 4L20 20"},
    });
    return g;
}

const orlith::GlyphPtr& devices() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M3 6.5A1.5 1.5 0 0 1 4.5 5H15.5A1.5 1.5 0 0 1 17 6.5V8H14.5A1.5 1.5 0 0 0 13 "
         "9.5V15H4.5A1.5 1.5 0 0 1 3 13.5Z"},
        {GlyphRole::line,
         "M15 10H20A1 1 0 0 1 21 11V19A1 1 0 0 1 20 20H15A1 1 0 0 1 14 19V11A1 1 0 0 1 15 10ZM7 "
         "18H12"},
    });
    return g;
}

const orlith::GlyphPtr& computer() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M4.5 5H19.5A1.5 1.5 0 0 1 21 6.5V15A1.5 1.5 0 0 1 19.5 16.5H4.5A1.5 1.5 0 0 1 3 "
         "15V6.5A1.5 1.5 0 0 1 4.5 5Z"},
        {GlyphRole::line, "M8.5 19.5H15.5M12 16.5V19.5"},
    });
    return g;
}

}  // namespace PlatformAuthGlyphs

// ---- brand, layout, progress ----

namespace {

ViewPtr gap(double height) {
    return make<engine::SizedBox>(std::nullopt, height);
}

// Replaces only the colour, so the size and weight of the given style are kept.
engine::TextStyle secondary(engine::BuildContext& context, engine::TextStyle style) {
    style.color =
        orlith::toEngineColor(orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant);
    return style;
}

}  // namespace

ViewPtr PlatformAuthBrand::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    // The name may shrink and is held to one line, so that a narrow parent shortens it instead of
    // making the row overflow.
    return engine::row(
        {make<BrandLogo>(28), make<engine::SizedBox>(8.0, std::nullopt),
         make<engine::Flexible>(simpleText(
             l10n.brandName(), orlith::textStyleOf(context, AppTextStyle::subheadline, true), 1))},
        engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                          engine::MainAxisSize::min));
}

// One scrolling page for both shapes: the title, subtitle and content form a column, which stands
// alone at the top when narrow and beside a brand card when wide. The choice is made inside the
// layout builder, because it depends on the width this view is given and not on the window's.
ViewPtr PlatformAuthLayout::build(engine::BuildContext& outer) const {
    const double scale = orlith::MediaQuery::textScaleOf(outer);
    const double barInset = orlith::BuildContextExtension::appBarInset(outer);
    const double bottomInset = orlith::BuildContextExtension::bottomInset(outer);
    // Copied into locals of the same names so that the [=] lambda captures these values. Using the
    // members there would capture the this pointer and tie the builder to the lifetime of this
    // view object.
    const QString title = this->title, subtitle = this->subtitle;
    const ViewPtr content = this->content;
    return make<engine::LayoutBuilder>([=](engine::BuildContext& context,
                                           const engine::BoxConstraints& constraints) -> ViewPtr {
        // An unbounded parent reports infinity, which would spoil the arithmetic below, so fixed
        // sizes stand in for it.
        const double width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : 1000;
        const double height = std::isfinite(constraints.maxHeight) ? constraints.maxHeight : 880;
        const bool wide = platformAuthLayoutWide(width, scale);
        const double top = barInset + (wide ? 20 : 16);
        const double bottom = bottomInset + 24;
        const double side = wide ? 32 : 24;
        const AppLocalizations l10n = AppLocalizations::of(context);

        engine::SemanticsConfiguration group;
        // The hint encloses the whole column, so the fields inside `content` all fall under the
        // same group.
        group.hint = QStringLiteral("autofill-group:platform-login");
        // At most 380 wide; within that, the stretched column gives its children the full width.
        ViewPtr column = make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, 380, 0, std::numeric_limits<double>::infinity()),
            make<engine::Semantics>(
                group,
                engine::column(
                    {simpleText(title, orlith::textStyleOf(context, AppTextStyle::title1, true)),
                     gap(8),
                     simpleText(subtitle,
                                secondary(context,
                                          orlith::textStyleOf(context, AppTextStyle::subheadline))),
                     gap(24), content},
                    engine::columnConfig(engine::MainAxisAlignment::start,
                                         engine::CrossAxisAlignment::stretch,
                                         engine::MainAxisSize::min))));
        // The height left between the paddings, used as a minimum so that short content still
        // fills the page. At height 800 without insets the wide form gives 800 - 20 - 24 = 756.
        // The floor of 0 keeps a very low window from producing a negative constraint.
        const double minHeight = std::max(0.0, height - top - bottom);
        ViewPtr body;
        if (!wide) {
            body = make<engine::Align>(engine::Alignment::topCenter(), column);
        } else {
            // Leaves 64 more than the page paddings, within bounds: without insets, a height of
            // 800 gives 692 and is cut to 496, while 450 gives 342 and is raised to 360.
            const double cardHeight = std::clamp(height - top - bottom - 64, 360.0, 496.0);
            orlith::Card::Options card;
            card.passive = true;
            card.radius = 28;
            card.padding = engine::EdgeInsets::all(32);
            ViewPtr brandCard = make<engine::SizedBox>(
                std::nullopt, cardHeight,
                make<orlith::Card>(
                    card,
                    engine::column(
                        {make<PlatformAuthBrand>(), engine::spacer(), make<BrandLogo>(88), gap(24),
                         simpleText(l10n.platformAuthTagline(),
                                    orlith::textStyleOf(context, AppTextStyle::largeTitle, true)),
                         gap(16),
                         simpleText(l10n.platformLoginRequired(),
                                    secondary(context, orlith::textStyleOf(
                                                           context, AppTextStyle::subheadline))),
                         engine::spacer()},
                        engine::columnConfig(engine::MainAxisAlignment::start,
                                             engine::CrossAxisAlignment::start))));
            // The two sides share what the gap of 48 leaves in the ratio 4 to 5: of the full 1000,
            // about 423 go to the card and 529 to the form.
            body = make<engine::Center>(engine::row(
                {make<engine::Expanded>(brandCard, 4), make<engine::SizedBox>(48.0, std::nullopt),
                 make<engine::Expanded>(make<engine::Center>(column), 5)},
                engine::rowConfig(engine::MainAxisAlignment::center,
                                  engine::CrossAxisAlignment::center)));
        }
        engine::Container::Options box;
        box.constraints =
            engine::BoxConstraints(0, 1000, minHeight, std::numeric_limits<double>::infinity());
        ViewPtr framed = make<engine::Center>(make<engine::Container>(box, body));
        // The insets are padding inside the scroll view, not around it, so content can scroll
        // through the area under the bars yet starts and ends clear of them.
        return make<engine::CustomScrollView>(std::vector<ViewPtr>{
            make<engine::SliverPadding>(engine::EdgeInsets{side, top, side, bottom},
                                        make<engine::SliverToBoxAdapter>(framed))});
    });
}

namespace {

// Answers every attempt to go back with false; it is installed only while the form is busy.
base::Task<bool> refuseBack(engine::BuildContext&) {
    co_return false;
}

}  // namespace

// Lays a scrim and a labelled card over the child while busy. The guard and the stack are there in
// both states and the child stays the first layer, so switching busy on and off does not move the
// child to another place in the tree.
ViewPtr PlatformAuthProgress::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    engine::SemanticsConfiguration covered;
    // The scrim only stops pointers; assistive technology would still reach the covered form if it
    // were not hidden here.
    covered.isHidden = busy;
    std::vector<ViewPtr> layers{make<engine::Semantics>(covered, child)};
    if (busy) {
        // The empty tap handler together with opaque hit testing makes the scrim swallow taps,
        // which would otherwise land on the form below.
        engine::GestureCallbacks absorb;
        absorb.onTap = [] {};
        layers.push_back(engine::Positioned::fill(make<engine::GestureDetector>(
            absorb,
            make<engine::ColoredBox>(
                orlith::toEngineColor(orlith::ColorSchemeExtension::alertScrim(scheme))),
            engine::HitTestBehavior::opaque)));
        orlith::Card::Options card;
        card.passive = true;
        card.radius = 28;
        card.padding = engine::EdgeInsets::all(24);
        engine::SemanticsConfiguration live;
        // The boundary makes the card a node of its own that carries the progress label.
        live.label = label;
        live.isSemanticBoundary = true;
        engine::Text::Options labelText;
        labelText.style = orlith::textStyleOf(context, AppTextStyle::callout, true);
        labelText.align = engine::TextAlign::center;
        layers.push_back(make<engine::Center>(make<engine::Semantics>(
            live,
            make<orlith::Card>(
                card, engine::column({make<PobbiMascot>(PobbiMascotState::connecting, 156,
                                                        scheme.isDark() ? PobbiMascotTheme::dark
                                                                        : PobbiMascotTheme::light,
                                                        PobbiMascotExpression::connecting),
                                      gap(12), make<engine::Text>(label, labelText)},
                                     engine::columnConfig(engine::MainAxisAlignment::start,
                                                          engine::CrossAxisAlignment::center,
                                                          engine::MainAxisSize::min))))));
    }
    return make<orlith::PopGuard>(
        make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                            engine::StackFit::expand),
        busy ? orlith::PopGuard::OnPop(refuseBack) : orlith::PopGuard::OnPop());
}

// ---- fields ----

namespace {

// Turns the options into a text field. The only state held here is whether a password is masked;
// text and focus belong to the controller and node in the options.
class PlatformAuthFieldState final : public engine::State<PlatformAuthField> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        const PlatformAuthField::Options& o = view().options;
        const AppLocalizations l10n = AppLocalizations::of(context);
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        orlith::InputDecoration d;
        d.hintText = o.hintText;
        d.filled = true;
        d.isDense = true;
        d.contentPadding = orlith::EdgeInsetsGeometry::all(16);
        d.constraints = engine::BoxConstraints(0, std::numeric_limits<double>::infinity(), 52,
                                               std::numeric_limits<double>::infinity());
        orlith::GlyphIcon::Options icon;
        icon.size = 18;
        icon.color = scheme.onSurfaceVariant;
        // A field without a glyph (the codes) keeps the glyph's area empty, so that every
        // field of a form starts its text at one edge.
        d.prefixIcon = o.glyph ? ViewPtr(make<orlith::GlyphIcon>(o.glyph, icon))
                               : ViewPtr(make<engine::SizedBox>(0.0, 0.0));
        d.prefixIconConstraints =
            engine::BoxConstraints(44, std::numeric_limits<double>::infinity(), 48,
                                   std::numeric_limits<double>::infinity());
        // A password field uses the suffix for its visibility toggle, so `trailing` has no effect
        // there; other fields show `trailing` in that place.
        if (o.password) {
            auto self = weak(this);
            // The button's callback can be called after this state is gone, hence the weak
            // reference and the test before setState().
            orlith::IconButton::Options toggle;
            // The icon and the tooltip name what a press will do, not the present state: the open
            // eye appears while the text is masked.
            toggle.icon = make<orlith::GlyphIcon>(
                hidden_ ? PlatformAuthGlyphs::eye() : PlatformAuthGlyphs::eyeSlash(), icon);
            toggle.tooltip = hidden_ ? l10n.showPassword() : l10n.hidePassword();
            toggle.onPressed = [self] {
                if (auto* s = self.get()) {
                    s->setState([s] { s->hidden_ = !s->hidden_; });
                }
            };
            d.suffixIcon = make<orlith::IconButton>(std::move(toggle));
        } else {
            d.suffixIcon = o.trailing;
        }
        orlith::TextFormField::Options f;
        f.controller = o.controller;
        f.focusNode = o.focusNode;
        f.decoration = std::move(d);
        f.enabled = true;
        f.style = orlith::textStyleOf(context, AppTextStyle::callout);
        f.keyboardType = o.keyboardType;
        f.textInputAction = o.textInputAction;
        f.autofillHints = o.autofillHints;
        f.inputFormatters = o.inputFormatters;
        f.onSubmitted = o.onSubmitted;
        f.onEditingComplete = o.onEditingComplete;
        f.obscureText = o.password && hidden_;
        // These three depend on the field being a password and not on hidden_, so the keyboard
        // neither suggests nor learns the text even while it is shown in the clear.
        f.enableSuggestions = !o.password;
        f.enableIMEPersonalizedLearning = !o.password;
        f.autocorrect = !o.password;
        return make<orlith::TextFormField>(std::move(f));
    }

private:
    // Masked at first, so a field that is created anew starts masked again.
    bool hidden_ = true;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformAuthField::createState() const {
    return std::make_shared<PlatformAuthFieldState>();
}

// ---- the e-mail field ----

namespace {

constexpr double kRowHeight = 48;
constexpr double kChipHeight = 40;
constexpr double kChipGap = 4;

// Joins three sources of events: the controller's text, the focus node and, only while focused, a
// key handler at the focus manager. The panel is open exactly when refresh() finds both focus and
// suggestions, and the other methods test portal_->isShowing() rather than keep a flag of their
// own.
class PlatformEmailFieldState final : public engine::State<PlatformEmailField> {
public:
    void initState() override {
        portal_ = std::make_shared<engine::OverlayPortalController>();
        if (view().options.focusNode == nullptr) {
            own_ = std::make_unique<engine::FocusNode>(QStringLiteral("platform-email"));
        }
        // Comes last because listen() ends in refresh(), which already needs the portal controller
        // and a focus node.
        listen();
    }
    void didUpdateView(const PlatformEmailField& old) override {
        // The new view is already in place here, so node() returns the new node; unlisten() works
        // on the remembered one. An own node made earlier is kept and used again if the options
        // later go back to none.
        if (old.options.controller != view().options.controller ||
            old.options.focusNode != view().options.focusNode) {
            unlisten();
            if (view().options.focusNode == nullptr && !own_) {
                own_ = std::make_unique<engine::FocusNode>(QStringLiteral("platform-email"));
            }
            listen();
        }
        // Runs even when nothing was rewired, because the new options may carry a different
        // history.
        refresh();
    }
    void dispose() override {
        // Must precede the reset of own_: the listened node may be that very node, and removing
        // the listener afterwards would touch a destroyed object.
        unlisten();
        dropKeys();
        own_.reset();
    }

    ViewPtr build(engine::BuildContext&) override {
        const PlatformEmailField::Options& o = view().options;
        PlatformAuthField::Options f;
        f.controller = o.controller;
        f.hintText = AppLocalizations::of(context()).platformEmail();
        f.glyph = PlatformAuthGlyphs::envelope();
        f.focusNode = &node();
        f.keyboardType = orlith::TextInputType::emailAddress;
        f.textInputAction = orlith::TextInputAction::next;
        f.autofillHints = o.autofillHints;
        auto self = weak(this);
        // Submitting from the keyboard goes the same way as Enter in key(): it takes the
        // highlighted suggestion if the panel is open and moves on otherwise.
        f.onSubmitted = [self](const QString&) {
            if (auto* s = self.get()) {
                s->submit();
            }
        };
        // The key given to the field lets panel() find its render box and place itself below it.
        return make<engine::OverlayPortal>(
            portal_,
            [self](engine::BuildContext& overlay) -> ViewPtr {
                auto* s = self.get();
                return s ? s->panel(overlay) : make<engine::SizedBox>(0.0, 0.0);
            },
            make<PlatformAuthField>(std::move(f), fieldKey_));
    }

private:
    // Relies on own_ being set whenever the options have no node, which initState() and
    // didUpdateView() both see to before they call listen().
    engine::FocusNode& node() const {
        return view().options.focusNode ? *view().options.focusNode : *own_;
    }

    void listen() {
        auto self = weak(this);
        controller_ = view().options.controller;
        textListener_ = engine::ListenerHandle(controller_, [self] {
            if (auto* s = self.get()) {
                s->textChanged();
            }
        });
        // Remembered so that unlisten() takes the listener off the node that got it, even after
        // the options name another one.
        listenedNode_ = &node();
        focusListener_ = listenedNode_->addListener([self] {
            if (auto* s = self.get()) {
                s->focusChanged();
            }
        });
        // Starts from the present text, so a first notification that leaves the text as it was is
        // not mistaken for an edit.
        lastText_ = controller_ ? controller_->text() : QString();
        refresh();
    }
    void unlisten() {
        textListener_ = engine::ListenerHandle();
        if (listenedNode_ != nullptr) {
            listenedNode_->removeListener(focusListener_);
            listenedNode_ = nullptr;
        }
    }

    void textChanged() {
        const QString text = controller_ ? controller_->text() : QString();
        // A text controller also notifies when only the caret or selection moves. Without this
        // test such a move would throw the highlight back to the first suggestion.
        if (text == lastText_) {
            return;
        }
        lastText_ = text;
        highlight_ = 0;
        refresh();
    }
    void focusChanged() {
        if (node().hasFocus()) {
            takeKeys();
        } else {
            dropKeys();
        }
        refresh();
    }

    // What the panel offers for the text now; empty while the history loads or after a
    // suggestion was chosen until the text changes again.
    void refresh() {
        const PlatformEmailField::Options& o = view().options;
        const QString text = controller_ ? controller_->text() : QString();
        suggestions_.clear();
        // chosen_ holds the text for which the panel was closed by a choice or by Escape. While
        // the text still equals it the list stays empty, which hides the panel below.
        if (o.history && text != chosen_) {
            suggestions_ = platformEmailSuggestions(text, *o.history);
        }
        // The list may have become shorter: with three suggestions left, a highlight of 5 becomes
        // 2. The inner max gives an upper bound of 0 for an empty list, since std::clamp needs its
        // bounds in order.
        highlight_ = std::clamp(highlight_, 0, std::max(0, int(suggestions_.size()) - 1));
        const bool show = node().hasFocus() && !suggestions_.empty();
        if (show != portal_->isShowing()) {
            show ? portal_->show() : portal_->hide();
        }
        // Needed even if the panel was already open, because its rows may have changed; skipped
        // while the state is not mounted.
        if (mounted()) {
            setState();
        }
    }

    void takeKeys() {
        engine::FocusManager* manager = node().manager();
        if (manager == nullptr) {
            return;
        }
        // Kept so that dropKeys() removes the handler from the manager that has it, without asking
        // the node again.
        keysManager_ = manager;
        auto self = weak(this);
        manager->addKeyHandler(this, [self](const engine::KeyEvent& e) {
            auto* s = self.get();
            return s != nullptr && s->key(e);
        });
    }
    void dropKeys() {
        if (keysManager_ != nullptr) {
            keysManager_->removeKeyHandler(this);
            keysManager_ = nullptr;
        }
    }
    // Returning true consumes the event and false lets it travel on, so with the panel closed the
    // keys keep their usual meaning.
    bool key(const engine::KeyEvent& e) {
        if (e.type == engine::KeyEventType::up || !portal_->isShowing() || suggestions_.empty() ||
            !node().hasPrimaryFocus()) {
            return false;
        }
        const int n = int(suggestions_.size());
        switch (e.key) {
            case Qt::Key_Down:
                // Wraps round at both ends. With three suggestions, Down from 2 gives 0 and Up
                // from 0 gives (0 + 3 - 1) % 3 = 2; adding n first keeps the remainder from going
                // negative.
                setState([this, n] { highlight_ = (highlight_ + 1) % n; });
                return true;
            case Qt::Key_Up:
                setState([this, n] { highlight_ = (highlight_ + n - 1) % n; });
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Only the press itself submits. Repeats of a held key are consumed too, so they
                // cannot run on into the next step once the panel has been asked to submit.
                if (e.type == engine::KeyEventType::down) {
                    submit();
                }
                return true;
            case Qt::Key_Escape:
                // Treats the typed text as chosen, so refresh() closes the panel and it stays
                // closed until the text changes.
                chosen_ = controller_ ? controller_->text() : QString();
                refresh();
                return true;
            default:
                return false;
        }
    }

    // With the panel open this only takes the highlighted entry. As choose() closes the panel, a
    // second submit is what reaches onSubmitted or, without that callback, the next field.
    void submit() {
        if (portal_->isShowing() && !suggestions_.empty()) {
            choose(suggestions_[size_t(highlight_)]);
            return;
        }
        if (view().options.onSubmitted) {
            view().options.onSubmitted();
        } else {
            node().nextFocus();
        }
    }

    void choose(const PlatformEmailSuggestion& suggestion) {
        // Copied first because submit() passes a reference into suggestions_, which refresh()
        // clears; `suggestion` must not be read after that.
        const QString email = suggestion.email;
        // Has to be set before the controller changes: the change can come back through
        // textChanged() to refresh(), which would otherwise offer suggestions for the address just
        // chosen.
        chosen_ = email;
        if (controller_) {
            // A collapsed selection at the text's length puts the caret behind the address.
            controller_->setValue({email, engine::TextSelection::collapsed(int(email.size())), {}});
        }
        // Called explicitly because textChanged() returns early when the field already held this
        // very text, and the panel would then stay open.
        refresh();
        if (view().options.onChosen) {
            view().options.onChosen(email);
        }
    }

    // Draws the suggestions in a card as wide as the field and 4 below it. Entries from the
    // history become rows, completions become chips beneath them.
    ViewPtr panel(engine::BuildContext& overlay) {
        engine::Rect field;
        if (engine::BuildContext* at = fieldKey_->currentContext()) {
            if (auto* box = dynamic_cast<engine::RenderBox*>(at->findRenderObject())) {
                field = engine::Rect(box->localToGlobal(engine::Offset(0, 0)), box->size());
            }
        }
        // Without a laid-out field there is nothing to align with, so nothing is drawn.
        if (suggestions_.empty() || field.width() <= 0) {
            return make<engine::SizedBox>(0.0, 0.0);
        }
        // The field is measured in global coordinates but the card is placed in the overlay's own.
        // For a field 52 high at y 200 in an overlay that starts at y 40, the local top is 160 and
        // the card goes to 160 + 52 + 4 = 216.
        engine::Offset origin = field.topLeft();
        if (engine::OverlayState* state = engine::Overlay::of(overlay)) {
            if (auto* box = dynamic_cast<engine::RenderBox*>(state->context().findRenderObject())) {
                origin = box->globalToLocal(origin);
            }
        }
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(overlay);
        std::vector<ViewPtr> rows;
        // Holds indexes into suggestions_, not positions among the chips, so they compare directly
        // with highlight_. Since the history comes first in that list, the arrow keys run through
        // the rows and then the chips, as drawn.
        std::vector<int> chips;
        for (int i = 0; i < int(suggestions_.size()); ++i) {
            if (suggestions_[size_t(i)].domainLabel) {
                chips.push_back(i);
            } else {
                rows.push_back(historyRow(overlay, i, scheme));
            }
        }
        const double width = field.width();
        std::vector<ViewPtr> content = std::move(rows);
        // The divider is drawn only between two groups, not above or below a single one.
        if (!content.empty() && !chips.empty()) {
            content.push_back(make<orlith::Divider>());
        }
        if (!chips.empty()) {
            std::vector<ViewPtr> buttons;
            for (const int i : chips) {
                buttons.push_back(chip(overlay, i, scheme));
            }
            engine::WrapConfig wrap;
            wrap.spacing = kChipGap;
            wrap.runSpacing = kChipGap;
            content.push_back(make<engine::Padding>(engine::EdgeInsets::all(8),
                                                    make<engine::Wrap>(wrap, std::move(buttons))));
        }
        orlith::Card::Options card;
        card.passive = true;
        card.radius = 16;
        // As high as the suggestions, up to the panel's most, and scrolling beyond it.
        ViewPtr list = make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, engine::kInfinity, 0, PlatformEmailField::kPanelMaxHeight),
            make<engine::SingleChildScrollView>(engine::column(
                std::move(content), engine::columnConfig(engine::MainAxisAlignment::start,
                                                         engine::CrossAxisAlignment::stretch,
                                                         engine::MainAxisSize::min))));
        // Its own stack, so that only the panel takes pointers.
        return make<engine::Stack>(
            std::vector<ViewPtr>{make<engine::Positioned>(
                engine::Positioned::Insets{
                    origin.x(), origin.y() + field.height() + 4, {}, {}, width, {}},
                make<orlith::Card>(card, list, engine::valueKey("email-suggestions")))},
            engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::none);
    }

    ViewPtr historyRow(engine::BuildContext& context, int i, const orlith::ColorScheme& scheme) {
        const PlatformEmailSuggestion& s = suggestions_[size_t(i)];
        orlith::GlyphIcon::Options icon;
        icon.size = 18;
        icon.color = scheme.onSurfaceVariant;
        ListItem::Parts parts;
        parts.leading = make<orlith::GlyphIcon>(PlatformAuthGlyphs::envelope(), icon);
        if (i == highlight_) {
            orlith::GlyphIcon::Options check;
            check.size = 18;
            check.color = scheme.primary;
            parts.trailing = make<orlith::GlyphIcon>(orlith::Glyphs::check(), check);
        }
        auto self = weak(this);
        // The tap handler gets a copy of the entry. The list may be refilled before the tap, and
        // an index would then pick a different address.
        const PlatformEmailSuggestion pick = s;
        return make<engine::SizedBox>(
            std::nullopt, kRowHeight,
            ListItem::plain(
                simpleText(s.email, orlith::textStyleOf(context, AppTextStyle::callout), 1),
                std::move(parts), [self, pick] {
                    if (auto* st = self.get()) {
                        st->choose(pick);
                    }
                }));
    }

    ViewPtr chip(engine::BuildContext& context, int i, const orlith::ColorScheme& scheme) {
        // Requires an entry with a domain label, which is dereferenced below; panel() passes only
        // such indexes.
        const PlatformEmailSuggestion& s = suggestions_[size_t(i)];
        const bool on = i == highlight_;
        auto self = weak(this);
        const PlatformEmailSuggestion pick = s;
        orlith::LabelButtonOptions b;
        b.onTap = [self, pick] {
            if (auto* st = self.get()) {
                st->choose(pick);
            }
        };
        if (on) {
            orlith::GlyphIcon::Options check;
            check.size = 14;
            check.color = scheme.primary;
            b.icon = make<orlith::GlyphIcon>(orlith::Glyphs::check(), check);
        }
        orlith::ButtonStyle style;
        style.minimumSize = engine::Size(0, kChipHeight);
        style.padding = orlith::EdgeInsetsGeometry::symmetric(8, 6);
        style.textStyle = orlith::textStyleOf(context, AppTextStyle::footnote, on);
        b.style = style;
        engine::SemanticsConfiguration sem;
        // The button shows just the domain, so the full address is given here for assistive
        // technology, merged with the button into one node.
        sem.label = s.email;
        sem.isSelected = on;
        sem.mergesDescendants = true;
        return make<engine::SizedBox>(
            std::nullopt, kChipHeight,
            make<engine::Semantics>(
                sem, make<orlith::TextButton>(std::move(b), simpleText(*s.domainLabel, {}, 1))));
    }

    // Used only when the options bring no focus node; it may stay allocated unused after they
    // start to bring one.
    std::unique_ptr<engine::FocusNode> own_;
    std::shared_ptr<const engine::GlobalKey<>> fieldKey_ = engine::globalKey<>();
    engine::OverlayPortalControllerPtr portal_;
    engine::TextEditingControllerPtr controller_;
    engine::ListenerHandle textListener_;
    // Not owned: points at own_ or at the node from the options, and is null while nothing is
    // listened to.
    engine::FocusNode* listenedNode_ = nullptr;
    engine::ListenerId focusListener_ = 0;
    engine::FocusManager* keysManager_ = nullptr;
    std::vector<PlatformEmailSuggestion> suggestions_;
    // Index into suggestions_, kept within its range by refresh() and 0 when the list is empty.
    int highlight_ = 0;
    QString lastText_;
    QString chosen_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformEmailField::createState() const {
    return std::make_shared<PlatformEmailFieldState>();
}

// ---- sync progress ----

ViewPtr PlatformSyncProgress::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    // Watches only the step, so that changes to other parts of the account state are not what this
    // view follows.
    const std::optional<PlatformSyncStep> step =
        ref.watch(platformAccountProvider, [](const PlatformAccountState& s) { return s.step; });
    std::vector<ViewPtr> items{make<orlith::ActivityIndicator>(14.0)};
    // Without a current step only the indicator is shown; the label is held to one line and may
    // shrink, so a long one does not push the row past its parent.
    if (step) {
        engine::TextStyle style =
            secondary(context, orlith::textStyleOf(context, AppTextStyle::caption1));
        items.push_back(
            make<engine::Flexible>(simpleText(PlatformSyncStepL10n::label(*step), style, 1)));
    }
    return make<engine::Align>(
        alignment,
        engine::row(std::move(items), engine::rowConfig(engine::MainAxisAlignment::start,
                                                        engine::CrossAxisAlignment::center,
                                                        engine::MainAxisSize::min, 10)));
}

}  // namespace velquin
