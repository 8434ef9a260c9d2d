/*
 * Turns reward days, codes, links and tier rules into display text and builds the small view
 * pieces the invitation pages are put together from. Apart from the clipboard helper, the
 * functions work from their arguments and the build context and keep no page state. Three callers
 * share one split of days into a count and a unit, so the printed number, its unit word and the
 * full phrase agree. Glyphs are built on first use and then shared. One render object here settles
 * the common height of a row of tiles before laying them out.
 */
#include "app/views/simple/invite/invite_common.h"

#include <QTextBoundaryFinder>
#include <QUrl>

#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/ui/app_image.h"
#include "app/views/simple/style.h"
#include "engine/rendering/proxy_box.h"
#include "engine/services/clipboard.h"
#include "engine/views/basic.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

}  // namespace

// Zero divides evenly by 30, so the lower bound is what keeps it in days: 0 gives {0, false}, 45
// gives {45, false}, 30 gives {1, true} and 90 gives {3, true}. Negative values also stay in days.
std::pair<int64_t, bool> inviteDurationCount(int64_t days) {
    if (days < 30 || days % 30 != 0)
        return {days, false};
    return {days / 30, true};
}

QString inviteDuration(const AppLocalizations& l10n, int64_t days) {
    const auto [count, months] = inviteDurationCount(days);
    return months ? l10n.inviteMonths(count) : l10n.inviteDays(count);
}

// Takes the raw days, not a count that has already been split, so that the word fits the number
// printed beside it: 60 yields the month unit for 2.
QString inviteDurationUnit(const AppLocalizations& l10n, int64_t days) {
    const auto [count, months] = inviteDurationCount(days);
    return months ? l10n.inviteMonthsUnit(count) : l10n.inviteDaysUnit(count);
}

ViewPtr InviteDurationText::build(engine::BuildContext& context) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    // Only the number is kept, and the raw days go on to inviteDurationUnit below. Passing this
    // count instead would split twice: 90 days would become 3 and then be named in days.
    const auto count = inviteDurationCount(days).first;
    engine::TextSpan span{{}, {}, {}};
    span.children.push_back({QString::number(count), numberStyle, {}});
    span.children.push_back({QStringLiteral(" ") + inviteDurationUnit(l10n, days), unitStyle, {}});
    engine::Text::Options o;
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    o.align = align;
    // The number and the unit are two spans with a space between them, so the label carries the
    // whole phrase from inviteDuration as one text.
    engine::SemanticsConfiguration label;
    label.label = inviteDuration(l10n, days);
    label.mergesDescendants = true;
    return make<engine::Semantics>(label, make<engine::Text>(std::move(span), o));
}

ViewPtr InviteTag::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    const orlith::Color fill = inverted ? scheme.onPrimary : scheme.primary;
    const orlith::Color ink = inverted ? scheme.primary : scheme.onPrimary;
    engine::TextStyle style = simpleTextStyleOf(context, SimpleTextStyle::badge, false, true);
    style.color = orlith::toEngineColor(ink);
    engine::Text::Options o;
    o.style = style;
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    engine::BoxDecoration d;
    d.color = orlith::toEngineColor(fill);
    d.borderRadius = engine::Radius::circular(999);
    // A minimal row with a Flexible child lets the pill be as narrow as its label, yet still
    // shrink in a tight space, where the ellipsis takes over.
    engine::FlexConfig row = engine::rowConfig();
    row.mainAxisSize = engine::MainAxisSize::min;
    return engine::row({make<engine::Flexible>(make<engine::DecoratedBox>(
                           d, make<engine::Padding>(engine::EdgeInsets::symmetric(8, 3),
                                                    make<engine::Text>(label, o))))},
                       row);
}

ViewPtr InviteNumberMark::build(engine::BuildContext& context) const {
    engine::BoxDecoration d;
    // Only the shape is set here; the colour is left to RaisedBox.
    d.shape = engine::BoxShape::circle;
    SimpleTextOptions strong;
    strong.muted = true;
    strong.strong = true;
    return make<engine::SizedBox>(
        diameter, diameter,
        make<orlith::RaisedBox>(
            d, make<engine::Center>(
                   engine::text(QString::number(number),
                                simpleTextStyleOf(context, SimpleTextStyle::caption, strong)))));
}

namespace InviteGlyphs {

namespace {

using orlith::GlyphRole;

orlith::GlyphShapePtr path(GlyphRole role, const char* d) {
    return std::make_shared<const orlith::GlyphPath>(role, false, QString::fromLatin1(d));
}
// The four numbers are edges, not a corner with a width and height: 14, 4, 20, 10 is a box 6 wide
// and 6 high.
orlith::GlyphShapePtr box(GlyphRole role, double l, double t, double r, double b, double radius) {
    return std::make_shared<const orlith::GlyphBox>(role, false, l, t, r, b, radius);
}
orlith::GlyphShapePtr circle(GlyphRole role, double x, double y, double r) {
    return std::make_shared<const orlith::GlyphCircle>(role, false, x, y, r);
}
orlith::GlyphPtr glyph(std::vector<orlith::GlyphShapePtr> shapes) {
    return std::make_shared<const orlith::Glyph>(std::move(shapes), false);
}

}  // namespace

// The static is built on the first call and lives until the program ends, so the returned
// reference stays valid and repeated builds share one glyph. The two functions below work the same
// way.
const orlith::GlyphPtr& download() {
    static const orlith::GlyphPtr g = glyph({path(GlyphRole::line, "M12 4V15"),
                                             path(GlyphRole::line, "M7.5 10.5L12 15L16.5 10.5"),
                                             path(GlyphRole::body, "M5 17V19.5H19V17")});
    return g;
}

// The joining lines stop at the rims of the dots: from the centre (6.5, 12) to the line's start at
// (8.7, 10.8) is about 2.5, the radius. Moving or resizing a dot means moving the line ends too.
const orlith::GlyphPtr& share() {
    static const orlith::GlyphPtr g =
        glyph({circle(GlyphRole::body, 17.5, 6, 2.5), circle(GlyphRole::body, 6.5, 12, 2.5),
               circle(GlyphRole::body, 17.5, 18, 2.5), path(GlyphRole::line, "M8.7 10.8L15.3 7.2"),
               path(GlyphRole::line, "M8.7 13.2L15.3 16.8")});
    return g;
}

const orlith::GlyphPtr& qrCode() {
    static const orlith::GlyphPtr g =
        glyph({box(GlyphRole::body, 4, 4, 10, 10, 1.5), box(GlyphRole::body, 14, 4, 20, 10, 1.5),
               box(GlyphRole::body, 4, 14, 10, 20, 1.5),
               path(GlyphRole::detail,
                    "M14 14H16.5V16.5H14ZM17.5 17.5H20V20H17.5ZM14 19H15.5M19 14V15.5")});
    return g;
}

}  // namespace InviteGlyphs

// These words are fixed identifiers and not display text, so they are not localised. They end up
// in keys such as "invite-tier-month", and changing one changes the key.
QString invitePeriodName(PlatformPlanPeriod period) {
    switch (period) {
        case PlatformPlanPeriod::month:
            return QStringLiteral("month");
        case PlatformPlanPeriod::quarter:
            return QStringLiteral("quarter");
        case PlatformPlanPeriod::halfYear:
            return QStringLiteral("halfYear");
        case PlatformPlanPeriod::year:
            return QStringLiteral("year");
        case PlatformPlanPeriod::twoYear:
            return QStringLiteral("twoYear");
        case PlatformPlanPeriod::threeYear:
            return QStringLiteral("threeYear");
        case PlatformPlanPeriod::onetime:
            return QStringLiteral("onetime");
        case PlatformPlanPeriod::resetTraffic:
            return QStringLiteral("resetTraffic");
    }
    // Reached only by a value outside the listed enumerators; the null string then adds nothing to
    // the key prefix.
    return {};
}

std::vector<std::vector<PlatformInviteRule>> inviteTierRows(
    const std::vector<PlatformInviteRule>& rules) {
    std::vector<std::vector<PlatformInviteRule>> rows;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // Opens a row before every third rule, starting with the first, so rows.back() below
        // always exists. Seven rules give rows of 3, 3 and 1; no rules give no rows.
        if (i % 3 == 0)
            rows.emplace_back();
        rows.back().push_back(rules[i]);
    }
    return rows;
}

std::optional<std::size_t> inviteHighlightedTier(const PlatformInviteOverview& overview) {
    if (overview.rules.size() < 2)
        return std::nullopt;
    // The top rule comes back as a value, so its place has to be found by comparison. With equal
    // rules the first one wins, and without a top rule the loop ends at once.
    const std::optional<PlatformInviteRule> top = overview.topRule();
    for (std::size_t i = 0; top && i < overview.rules.size(); ++i)
        if (overview.rules[i] == *top)
            return i;
    return std::nullopt;
}

QString inviteShortLink(const QString& link) {
    // Strict parsing rejects malformed links, which are then returned as they came. Text without a
    // scheme parses as a path with no host and is also left alone.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return link;
    // Port, query and fragment are dropped along with the scheme. The path stays percent-encoded,
    // so characters escaped in the link are printed as escapes.
    const QString path = url.path(QUrl::FullyEncoded);
    return url.host() + (path == QStringLiteral("/") ? QString() : path);
}

QString inviteTimeText(const std::optional<QDateTime>& time, const QDateTime& now) {
    if (!time)
        return {};
    // Both times are turned local before their years are compared. Two hours ahead of UTC, 23:30
    // on 31 December is already 01:30 on 1 January and belongs to the new year.
    const QDateTime local = time->toLocalTime();
    const QString text = local.toString(QStringLiteral("MM-dd HH:mm"));
    if (local.date().year() == now.toLocalTime().date().year())
        return text;
    return QString::number(local.date().year()) + QLatin1Char('-') + text;
}

QString inviteInitial(const QString& email) {
    if (email.isEmpty())
        return QStringLiteral("?");
    // Cuts at a grapheme boundary, so a letter with combining marks or a surrogate pair stays
    // whole. Upper-casing may lengthen the result: "ß" becomes "SS".
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, email);
    const qsizetype end = graphemes.toNextBoundary();
    return email.left(end > 0 ? end : 1).toUpper();
}

QString invitePosterFileName(const std::string& code) {
    QString safe = QString::fromStdString(code);
    // Works on one UTF-16 unit at a time and swaps each refused one for a single "_", so the
    // length is kept: "a/b:c" becomes "a_b_c". The ranges cover the control characters below 0x20,
    // 0x7f and 0x80 to 0x9f. Full stops pass through.
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) ||
            QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    }
    return QStringLiteral("velquin-invite-") + safe + QStringLiteral(".png");
}

QString inviteShareText(const AppLocalizations& l10n, const PlatformInviteOverview& overview) {
    const QString code = QString::fromStdString(overview.code);
    const QString link = QString::fromStdString(overview.link);
    // Zero or negative bonus days use the plain wording, so the message never promises a gift of 0
    // days.
    if (overview.inviteeBonusDays < 1)
        return l10n.inviteShareTextPlain(code, link);
    return l10n.inviteShareText(code, inviteDuration(l10n, overview.inviteeBonusDays), link);
}

// The order is the order of the numbers on the sheet. A bonus gives five texts and no bonus gives
// four, with the later rules moving up one place, so number them from the result.
std::vector<QString> inviteRuleTexts(const AppLocalizations& l10n, int64_t inviteeBonusDays) {
    std::vector<QString> rules;
    if (inviteeBonusDays > 0)
        rules.push_back(l10n.inviteRuleBonus(inviteDuration(l10n, inviteeBonusDays)));
    rules.push_back(l10n.inviteRuleAuto());
    rules.push_back(l10n.inviteRulePending());
    rules.push_back(l10n.inviteRuleRefund());
    rules.push_back(l10n.inviteRuleSelf());
    return rules;
}

engine::TextSpan inviteRulesIntroSpan(const QString& intro, const QString& code,
                                      const engine::TextStyle& plain,
                                      const engine::TextStyle& emphasis) {
    engine::TextSpan span{{}, plain, {}};
    // An empty code would match at position 0 and add an empty emphasised piece, so it counts as
    // not found.
    const qsizetype at = code.isEmpty() ? -1 : intro.indexOf(code);
    if (at < 0) {
        span.children.push_back({intro, {}, {}});
        return span;
    }
    // Text before and after the code is added only when there is some, and the pieces joined again
    // always equal the intro. "Use AB12 now" with "AB12" becomes "Use ", "AB12" and " now"; a
    // later second "AB12" stays plain.
    if (at > 0)
        span.children.push_back({intro.left(at), {}, {}});
    span.children.push_back({code, emphasis, {}});
    if (at + code.size() < intro.size())
        span.children.push_back({intro.mid(at + code.size()), {}, {}});
    return span;
}

// The minimal main axis makes the column as tall as its children, so it can sit in a scroll view.
// Without stretch the children keep their own width, centred.
ViewPtr inviteColumn(std::vector<ViewPtr> children, double spacing, bool stretch) {
    return engine::column(std::move(children),
                          engine::columnConfig(engine::MainAxisAlignment::start,
                                               stretch ? engine::CrossAxisAlignment::stretch
                                                       : engine::CrossAxisAlignment::center,
                                               engine::MainAxisSize::min, spacing));
}

ViewPtr inviteRow(std::vector<ViewPtr> children, double spacing) {
    return engine::row(std::move(children), engine::rowConfig(engine::MainAxisAlignment::start,
                                                              engine::CrossAxisAlignment::center,
                                                              engine::MainAxisSize::max, spacing));
}

namespace {

// Gives a stretched row a definite height where its parent sets none, as inside a scroll view. It
// asks the child how tall it wants to be at this width, then lays it out at exactly that height.
// The question walks the child's subtree an extra time, so keep it to small content.
class RenderIntrinsicHeight final : public engine::RenderProxyBox {
public:
    void performLayout() override {
        const engine::BoxConstraints c = constraints();
        if (!child()) {
            setSize(c.constrain(engine::Size()));
            return;
        }
        const double width = c.hasBoundedWidth() ? c.maxWidth : engine::kInfinity;
        const double height = c.constrainHeight(child()->getMaxIntrinsicHeight(width));
        // Width limits pass through unchanged while the least and greatest height are equal. If
        // tiles want 96 and 112, the row asks for 112 and every cell gets 112. The last argument
        // is set because the child's size is read on the next line.
        child()->layout(engine::BoxConstraints(c.minWidth, c.maxWidth, height, height), true);
        setSize(child()->size());
    }
};

}  // namespace

engine::RenderObjectPtr InviteIntrinsicHeight::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderIntrinsicHeight>();
}

ViewPtr inviteCard(ViewPtr child, engine::KeyPtr key) {
    orlith::Card::Options o;
    o.passive = true;
    o.padding = engine::EdgeInsets::all(16);
    return make<orlith::Card>(o, std::move(child), std::move(key));
}

ViewPtr inviteRaisedBox(engine::BuildContext&, double radius, engine::EdgeInsets padding,
                        ViewPtr child) {
    engine::BoxDecoration d;
    d.borderRadius = engine::Radius::circular(radius);
    return make<orlith::RaisedBox>(d, make<engine::Padding>(padding, std::move(child)));
}

ViewPtr inviteArtwork(const char* asset, double width, double height) {
    AppImageOptions o;
    o.height = height;
    o.fit = ImageFit::contain;
    o.fallback = make<engine::SizedBox>(width, height);
    engine::SemanticsConfiguration hidden;
    hidden.isHidden = true;
    return make<engine::Semantics>(
        hidden, make<engine::SizedBox>(
                    width, height,
                    make<AppImage>(ImageSource::asset(QString::fromLatin1(asset)), width, o)));
}

ViewPtr inviteGlyph(const orlith::GlyphPtr& glyph, double size,
                    std::optional<orlith::Color> color) {
    orlith::GlyphIcon::Options o;
    o.size = size;
    if (color)
        o.color = *color;
    return make<orlith::GlyphIcon>(glyph, o);
}

engine::TextStyle withColor(engine::TextStyle style, orlith::Color color) {
    style.color = orlith::toEngineColor(color);
    return style;
}

// Takes the texts and the shell from the current globals instead of a build context, so a stored
// callback needs to hold nothing but the string.
void copyInviteText(const QString& text) {
    engine::Clipboard::current().setText(text);
    commandShell().showBanner(currentAppLocalizations().copySuccess(), BannerLevel::info);
}

}  // namespace velquin
