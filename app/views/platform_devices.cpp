/*
 * Builds the page that lists a user's signed-in devices, with the quota, one row per device and a
 * button to remove another device. The page state watches the device and account providers; a
 * build copies the current state, the last removal's result and the callbacks into a section
 * object, which a lazy list then asks for its pieces by index. Layout picks one column or two from
 * the width it is given. A removal runs as a detached coroutine that asks for confirmation, calls
 * the provider and stores a result text for the next build. Callbacks and coroutines hold the page
 * state weakly, so they check it again whenever they resume.
 */
#include "app/views/platform_devices.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/common/shell/dialog.h"
#include "app/l10n/app_localizations_scope.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_devices.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/inline_message.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/views/screen_links.h"
#include "app/views/simple/style.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/edge_insets.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/linear_progress.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/surface.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// There are two labels only: a device for which desktop() is false counts as mobile, whatever its
// platform string says.
QString platformDeviceTypeLabel(const PlatformDevice& device, const AppLocalizations& l10n) {
    return device.desktop() ? l10n.platformDeviceTypeDesktop() : l10n.platformDeviceTypeMobile();
}

// An empty model falls back to the type label, so the result has text whenever the catalogue does.
// The row title and the message after a removal both use it, so they name the device alike.
QString platformDeviceName(const PlatformDevice& device, const AppLocalizations& l10n) {
    return device.model.empty() ? platformDeviceTypeLabel(device, l10n)
                                : QString::fromStdString(device.model);
}

// Empty versions are left out before joining, so no separator dangles. With osVersion "14.2" and
// appVersion "1.3" the line is the type, then "14.2", then "v1.3"; with both empty it is the type
// alone.
QString platformDeviceOsLine(const PlatformDevice& device, const AppLocalizations& l10n) {
    QStringList parts{platformDeviceTypeLabel(device, l10n)};
    if (!device.osVersion.empty())
        parts << QString::fromStdString(device.osVersion);
    if (!device.appVersion.empty())
        parts << QStringLiteral("v") + QString::fromStdString(device.appVersion);
    return parts.join(QStringLiteral(" · "));
}

// No summary gives a dash, which keeps an unknown quota apart from a real zero. Unlimited is
// tested before the numbers are used, so the limit of an unlimited account is never printed.
QString platformDeviceQuotaValue(const std::optional<PlatformDeviceSummary>& summary,
                                 const AppLocalizations& l10n) {
    if (!summary)
        return QStringLiteral("—");
    if (summary->unlimited)
        return l10n.platformDeviceUnlimited();
    return QString::number(summary->used) + QStringLiteral(" / ") + QString::number(summary->limit);
}

// Differs from platformDeviceQuotaValue in the unlimited case only: it gives the bare count,
// because the caller puts the quota label straight after it and needs a number there.
QString platformDeviceQuotaFigure(const std::optional<PlatformDeviceSummary>& summary,
                                  const AppLocalizations& l10n) {
    if (summary && summary->unlimited)
        return QString::number(summary->used);
    return platformDeviceQuotaValue(summary, l10n);
}

// Returns what goes between a number and its label, judged by the label's first character alone:
// "台のデバイス" gives nothing, so "2 / 5" joins it directly, while "devices" gives a space. The empty
// test has to come first, since front() needs at least one character.
QString numberLabelSeparator(const QString& label) {
    if (label.isEmpty())
        return {};
    // Scripts written without spaces begin such a label with the counter that binds to the
    // number ("台", "대"); the others are words after it.
    switch (label.front().script()) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
            return {};
        default:
            return QStringLiteral(" ");
    }
}

// The filled part of the quota bar, from 0 to 1, or nothing when a bar makes no sense. Used 2 of 5
// gives 0.4; used 6 of 5 is clamped to 1.0.
std::optional<double> platformDeviceQuotaShare(
    const std::optional<PlatformDeviceSummary>& summary) {
    // The limit test also guards the division below: a limit of zero or less yields no share.
    if (!summary || summary->unlimited || summary->limit < 1)
        return std::nullopt;
    return std::clamp(double(summary->used) / double(summary->limit), 0.0, 1.0);
}

namespace {

using orlith::GlyphRole;

// The static is built on the first call and lives until the program ends, so handing out a
// reference is fine and later rows reuse the same glyph.
const orlith::GlyphPtr& laptopGlyph() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M5.5 5H18.5A1.5 1.5 0 0 1 20 6.5V15H4V6.5A1.5 1.5 0 0 1 5.5 5Z"},
        {GlyphRole::line, "M2 18H22L21 19.5H3Z"},
    });
    return g;
}

const orlith::GlyphPtr& phoneGlyph() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M8.5 2.5H15.5A2 2 0 0 1 17.5 4.5V19.5A2 2 0 0 1 15.5 21.5H8.5A2 2 0 0 "
         "1 6.5 19.5V4.5A2 2 0 0 1 8.5 2.5Z"},
        {GlyphRole::detail, "M10.5 18.5H13.5"},
    });
    return g;
}

// The comparison is exact and case-sensitive. Any other string, including an empty one, gets the
// general computer glyph, so a new platform still shows an icon.
const orlith::GlyphPtr& glyphForPlatform(const std::string& platform) {
    if (platform == "macos")
        return laptopGlyph();
    if (platform == "android" || platform == "ios")
        return phoneGlyph();
    return PlatformAuthGlyphs::computer();
}

const orlith::ColorScheme& schemeOf(engine::BuildContext& context) {
    return orlith::BuildContextExtension::colorScheme(context);
}

orlith::Color raisedOf(engine::BuildContext& context) {
    return orlith::SurfaceLevelExt::colorOf(orlith::SurfaceContext::raisedSurfaceLevel(context),
                                            schemeOf(context));
}

ViewPtr icon(const orlith::GlyphPtr& glyph, double size, orlith::Color color) {
    orlith::GlyphIcon::Options o;
    o.size = size;
    o.color = color;
    return make<orlith::GlyphIcon>(glyph, o);
}

// Takes only the height its children need, which lets it sit inside scrolling content. By default
// the children are stretched to the full width; callers with text or bars of their own width pass
// start instead.
ViewPtr column(std::vector<ViewPtr> children, double spacing,
               engine::CrossAxisAlignment cross = engine::CrossAxisAlignment::stretch) {
    return engine::column(std::move(children),
                          engine::columnConfig(engine::MainAxisAlignment::start, cross,
                                               engine::MainAxisSize::min, spacing));
}

// The ellipsis appears only if the parent limits the width, which is why DeviceRow wraps this text
// in a Flexible.
ViewPtr oneLine(QString text, engine::TextStyle style) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.maxLines = 1;
    o.overflow = engine::TextOverflow::ellipsis;
    return make<engine::Text>(std::move(text), o);
}

ViewPtr card(ViewPtr child,
             std::optional<engine::EdgeInsets> padding = engine::EdgeInsets::all(18)) {
    orlith::Card::Options o;
    o.passive = true;
    o.radius = 24;
    o.padding = padding;
    return make<orlith::Card>(o, std::move(child));
}

// The style is taken by value, so the caller's own style keeps its colour.
engine::TextStyle colored(engine::TextStyle style, orlith::Color color) {
    style.color = orlith::toEngineColor(color);
    return style;
}

// ---- pieces ----

class DeviceQuotaCard final : public engine::StatelessView {
public:
    // summary and loading are independent: a refresh may run while an earlier summary is still at
    // hand, and build then goes on showing the old numbers.
    DeviceQuotaCard(std::optional<PlatformDeviceSummary> summary, bool loading)
        : summary(std::move(summary)), loading(loading) {}
    std::optional<PlatformDeviceSummary> summary;
    bool loading;

    ViewPtr build(engine::BuildContext& context) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        std::vector<ViewPtr> items;
        // The spinner stands in only while there is nothing to show. Once loading has ended
        // without a summary, the other branch prints the dash with its label.
        if (loading && !summary) {
            items.push_back(make<engine::Center>(make<orlith::ActivityIndicator>()));
        } else {
            // The label follows its number, as the catalogue writes it ("2 / 5 devices signed
            // in", "2 / 5台のデバイスがログイン中").
            const QString label = l10n.platformDeviceQuotaLabel();
            // Number and label are one text with a nested span, so they wrap as a single paragraph
            // while keeping two styles. Separate views in a row would break that, and the
            // separator would have to become spacing.
            engine::TextSpan line{
                platformDeviceQuotaFigure(summary, l10n),
                simpleTextStyleOf(context, SimpleTextStyle::value, false, true),
                {engine::TextSpan{numberLabelSeparator(label) + label,
                                  simpleTextStyleOf(context, SimpleTextStyle::caption, true),
                                  {}}}};
            items.push_back(
                make<engine::Text>(std::move(line), engine::Text::Options{},
                                   engine::valueKey(QStringLiteral("device-quota-value"))));
        }
        // At most one of the bar and the unlimited hint is added. Without a summary, or with a
        // limited plan whose limit is below 1, neither is, and the card holds just its first item.
        if (const std::optional<double> share = platformDeviceQuotaShare(summary)) {
            items.push_back(make<orlith::LinearProgressIndicator>(
                *share, std::nullopt, 6, engine::valueKey(QStringLiteral("device-quota-bar"))));
        } else if (summary && summary->unlimited) {
            items.push_back(
                engine::text(l10n.platformDeviceUnlimitedHint(),
                             simpleTextStyleOf(context, SimpleTextStyle::caption, true)));
        }
        return card(column(std::move(items), 12));
    }
};

class DeviceStatus final : public engine::StatelessView {
public:
    explicit DeviceStatus(PlatformDevice device) : device(std::move(device)) {}
    PlatformDevice device;

    ViewPtr build(engine::BuildContext& context) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const orlith::ColorScheme& scheme = schemeOf(context);
        // Read once, so that the wording and the colour below always agree.
        const bool online = device.online();
        return engine::text(online ? l10n.platformDeviceOnline() : l10n.platformDeviceOffline(),
                            colored(simpleTextStyleOf(context, SimpleTextStyle::badge, false, true),
                                    online ? scheme.primary : scheme.onSurfaceVariant));
    }
};

// One device with its icon, its texts and, at the end, either the current-device mark or the
// remove button. It keeps its own copy of the device and changes nothing itself: a tap only calls
// onRemove, and the new state arrives with the next build.
class DeviceRow final : public engine::StatelessView {
public:
    DeviceRow(PlatformDevice device, bool revoking, bool anyRevoking,
              std::function<void(const PlatformDevice&)> onRemove, engine::KeyPtr key)
        : StatelessView(std::move(key)),
          device(std::move(device)),
          revoking(revoking),
          anyRevoking(anyRevoking),
          onRemove(std::move(onRemove)) {}
    PlatformDevice device;
    // True for the row whose own device is being revoked; it selects the spinner.
    bool revoking;
    // True in all rows while one revocation is running; it takes the tap action from their
    // buttons, so a second removal can't be started from the list meanwhile.
    bool anyRevoking;
    // May be empty; the button is then shown without a tap action.
    std::function<void(const PlatformDevice&)> onRemove;

    ViewPtr build(engine::BuildContext& context) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const orlith::ColorScheme& scheme = schemeOf(context);
        engine::FlexConfig nameRow = engine::rowConfig();
        nameRow.mainAxisSize = engine::MainAxisSize::min;
        nameRow.spacing = 8;
        // lastActiveAt counts seconds since the epoch. When it is absent the localized "unknown"
        // goes into the same sentence, so the line stays in place and the row keeps its shape.
        const QString lastActive =
            device.lastActiveAt ? getLastUpdateTimeDesc(
                                      QDateTime::fromSecsSinceEpoch(*device.lastActiveAt), context)
                                : l10n.unknown();
        // Only the name is flexible: a long model name is cut with an ellipsis while the status
        // beside it keeps its full width. The column's own spacing is 0 because the two gaps
        // differ, 5 and then 3, and are set by boxes.
        ViewPtr middle = column(
            {engine::row({make<engine::Flexible>(oneLine(
                              platformDeviceName(device, l10n),
                              simpleTextStyleOf(context, SimpleTextStyle::account, false, true))),
                          make<DeviceStatus>(device)},
                         nameRow),
             make<engine::SizedBox>(std::nullopt, 5.0),
             engine::text(platformDeviceOsLine(device, l10n),
                          simpleTextStyleOf(context, SimpleTextStyle::caption, true)),
             make<engine::SizedBox>(std::nullopt, 3.0),
             engine::text(l10n.platformDeviceLastActive(lastActive),
                          orlith::TextStyleExtension::toLight(
                              simpleTextStyleOf(context, SimpleTextStyle::caption)))},
            0, engine::CrossAxisAlignment::start);

        ViewPtr end;
        // The current device gets a label in place of the button, so this page offers no way to
        // revoke the device it runs on.
        if (device.isCurrent) {
            end = engine::text(
                l10n.platformDeviceCurrent(),
                colored(simpleTextStyleOf(context, SimpleTextStyle::caption, false, true),
                        scheme.primary));
        } else {
            orlith::LabelButtonOptions o;
            // The lambda copies both the callback and the device, since a tap comes long after
            // this build and the row view may have been replaced by then.
            if (!anyRevoking && onRemove)
                o.onTap = [remove = onRemove, d = device] { remove(d); };
            ViewPtr label = revoking ? make<orlith::ActivityIndicator>(16.0)
                                     : engine::text(l10n.platformDeviceRemove());
            // The minimum of 37 by 34 keeps the button from collapsing when the 16-wide spinner
            // takes the place of the text.
            end = make<engine::ConstrainedBox>(
                engine::BoxConstraints(37, engine::kInfinity, 34, engine::kInfinity),
                make<orlith::TextButton>(
                    std::move(o), std::move(label),
                    engine::valueKey(QStringLiteral("device-remove-%1").arg(device.id))));
        }
        engine::FlexConfig r = engine::rowConfig();
        r.spacing = 13;
        return make<engine::Padding>(
            engine::EdgeInsets{16, 16, 16, 16},
            engine::row({icon(glyphForPlatform(device.platform), 28, scheme.onSurfaceVariant),
                         make<engine::Expanded>(std::move(middle)), std::move(end)},
                        r));
    }
};

// Placeholder for the first load: three grey rows with the same padding of 16 and spacing of 13 as
// DeviceRow, so the content shifts little when real rows replace them.
class DeviceSkeleton final : public engine::StatelessView {
public:
    ViewPtr build(engine::BuildContext& context) const override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const engine::Color fill = orlith::toEngineColor(raisedOf(context));
        // By value: the bars are built later, at layout, after this build has returned.
        auto block = [fill](std::optional<double> w, double h, double radius) {
            engine::Container::Options o;
            o.width = w;
            o.height = h;
            engine::BoxDecoration d;
            d.color = fill;
            d.borderRadius = engine::Radius::circular(radius);
            o.decoration = d;
            return make<engine::Container>(o);
        };
        std::vector<ViewPtr> rows;
        for (int i = 0; i < 3; ++i) {
            ViewPtr bars = make<engine::LayoutBuilder>(
                [block](engine::BuildContext&, const engine::BoxConstraints& c) -> ViewPtr {
                    // The bars are fractions of the width, and an unbounded width would make them
                    // infinite, so 200 is used then. A width of 300 gives bars of 195 and 135; the
                    // fallback gives 130 and 90.
                    const double w = std::isfinite(c.maxWidth) ? c.maxWidth : 200;
                    return column({block(w * 0.65, 12, 6), block(w * 0.45, 12, 6)}, 9,
                                  engine::CrossAxisAlignment::start);
                });
            engine::FlexConfig r = engine::rowConfig();
            r.spacing = 13;
            rows.push_back(make<engine::Padding>(
                engine::EdgeInsets{16, 16, 16, 16},
                engine::row({block(31, 40, 10), make<engine::Expanded>(std::move(bars))}, r)));
        }
        // The blocks carry no text, so this label is what tells a screen reader that the devices
        // are loading.
        engine::SemanticsConfiguration sem;
        sem.label = l10n.platformDeviceLoading();
        return make<engine::Semantics>(sem, column(std::move(rows), 0),
                                       engine::valueKey(QStringLiteral("device-skeleton")));
    }
};

struct SectionCallbacks {
    std::function<void()> scan;  // none: no scan row
    // Handed on to the device rows; if empty, their remove buttons have no tap action.
    std::function<void(const PlatformDevice&)> remove;
    std::function<void()> retry;
};

// The section in pieces for a lazy list: the heading (with the error and retry), the card's
// pieces (the scan row, then the skeleton, the empty space or one piece per device with the
// divider above it) and the tail (the only-device note, the result, the offline note). Each
// card piece draws its own part of the card, so only the rows on screen are built.
class DeviceSection {
public:
    DeviceSection(PlatformDevicesState state, std::optional<QString> result,
                  SectionCallbacks callbacks)
        : state_(std::move(state)), result_(std::move(result)), callbacks_(std::move(callbacks)) {
        // Reads the members, not the parameters, which were moved from in the initializer list.
        // The skeleton is for a first load only: with a summary present, a refresh leaves the rows
        // on screen.
        skeleton_ = state_.loading && !state_.summary;
        if (callbacks_.scan)
            lead_ = 1;
    }

    // Never less than 1, so the card always has a last piece to close it. With the scan row, three
    // devices give 4 pieces; a skeleton or an empty list gives 2.
    std::size_t pieceCount() const {
        if (skeleton_ || devices().empty())
            return lead_ + 1;
        return lead_ + devices().size();
    }

    ViewPtr head(engine::BuildContext& context) const {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const orlith::ColorScheme& scheme = schemeOf(context);
        std::vector<ViewPtr> items{
            engine::text(l10n.platformDeviceSignedIn(),
                         orlith::TextStyleExtension::toLight(colored(
                             orlith::textStyleOf(context, orlith::AppTextStyle::footnote, true),
                             scheme.onSurface)))};
        // With a summary the list below is still usable, so the text says only that the refresh
        // failed. Without one, the state's own message is shown.
        if (state_.message) {
            items.push_back(make<InlineMessage>(
                state_.summary ? l10n.platformDeviceRefreshFailed() : *state_.message,
                orlith::BannerLevel::error, engine::valueKey(QStringLiteral("device-error"))));
            orlith::LabelButtonOptions retry;
            // While loading, the button stays but has no action and shows a spinner, so repeated
            // taps can't start further refreshes from here.
            if (!state_.loading)
                retry.onTap = callbacks_.retry;
            ViewPtr label =
                state_.loading ? make<orlith::ActivityIndicator>(16.0) : engine::text(l10n.retry());
            // The column stretches its children, so without the Align the button would fill the
            // whole width. The side follows the reading direction, as these alignments are
            // absolute.
            items.push_back(make<engine::Align>(
                engine::Directionality::of(context) == engine::TextDirection::rtl
                    ? engine::Alignment::centerRight()
                    : engine::Alignment::centerLeft(),
                make<orlith::TextButton>(std::move(retry), std::move(label),
                                         engine::valueKey(QStringLiteral("device-retry")))));
        }
        return make<engine::Padding>(engine::EdgeInsets{0, 0, 0, 10}, column(std::move(items), 10));
    }

    // The index must be below pieceCount(), because the device lookup is unchecked. The order of
    // the tests matters too: the scan row comes first, and the skeleton and empty cases must be
    // ruled out before a device is read.
    ViewPtr piece(engine::BuildContext& context, std::size_t index) const {
        const orlith::ColorScheme& scheme = schemeOf(context);
        ViewPtr content;
        if (index < lead_) {
            const AppLocalizations l10n = AppLocalizations::of(context);
            ListItem::Parts parts;
            parts.leading = icon(PlatformAuthGlyphs::qrCode(), 22, scheme.onSurfaceVariant);
            parts.subtitle =
                engine::text(l10n.platformScanDeviceDescription(),
                             simpleTextStyleOf(context, SimpleTextStyle::caption, true));
            parts.trailing = icon(AppGlyphs::chevronForward(), 18, scheme.onSurfaceVariant);
            content = column(
                {ListItem::plain(engine::text(l10n.platformLoginQrTab(),
                                              simpleTextStyleOf(context, SimpleTextStyle::body)),
                                 std::move(parts), callbacks_.scan,
                                 engine::valueKey(QStringLiteral("device-scan-login"))),
                 make<orlith::Divider>()},
                0);
        } else if (skeleton_) {
            content = make<DeviceSkeleton>();
        } else if (devices().empty()) {
            // Reached when the summary lists no devices and also when loading ended without a
            // summary. The small space gives the card a last piece to draw its bottom corners on.
            content = make<engine::SizedBox>(std::nullopt, 8.0);
        } else {
            // Shifts past the scan row: with lead_ at 1, piece 3 is device 2.
            const std::size_t i = index - lead_;
            const PlatformDevice& d = devices()[i];
            // An empty revokingId equals no id, so with no removal running both flags are false.
            content = make<DeviceRow>(d, state_.revokingId == d.id, state_.revokingId.has_value(),
                                      callbacks_.remove,
                                      engine::valueKey(QStringLiteral("device-%1").arg(d.id)));
            // The first device needs no divider of its own, since the scan row already ends with
            // one. The inset is resolved by reading direction, so it falls on the right in
            // right-to-left text.
            if (i > 0)
                content = column(
                    {make<engine::Padding>(orlith::EdgeInsetsGeometry::directionalOnly(41, 0, 0, 0)
                                               .resolve(engine::Directionality::of(context)),
                                           make<orlith::Divider>()),
                     std::move(content)},
                    0);
        }
        orlith::Card::Options o;
        o.passive = true;
        // Only the outer corners are rounded, so stacked pieces look like one card. Of 4 pieces, 0
        // has round top corners, 3 round bottom ones, and 1 and 2 are square; a single piece gets
        // both.
        o.shape = orlith::AppShape::of(orlith::AppRadius::vertical(
            index == 0 ? 24.0 : 0.0, index + 1 == pieceCount() ? 24.0 : 0.0));
        return make<orlith::Card>(o, std::move(content));
    }

    // The offline note is added in all cases, so the tail is never empty. The only-device note
    // needs a list of exactly one and does not appear for an empty list.
    ViewPtr tail(engine::BuildContext& context) const {
        const AppLocalizations l10n = AppLocalizations::of(context);
        std::vector<ViewPtr> items;
        if (!skeleton_ && devices().size() == 1)
            items.push_back(
                make<InlineMessage>(l10n.platformDeviceOnlyCurrent(), orlith::BannerLevel::info));
        if (result_)
            items.push_back(make<InlineMessage>(*result_, orlith::BannerLevel::info,
                                                engine::valueKey(QStringLiteral("device-result"))));
        items.push_back(engine::text(l10n.platformDeviceOfflineNote(),
                                     simpleTextStyleOf(context, SimpleTextStyle::caption, true)));
        return make<engine::Padding>(engine::EdgeInsets{0, 10, 0, 0}, column(std::move(items), 10));
    }

private:
    // Returns a reference in both cases: the static empty vector outlives the call, so callers may
    // index or count without first testing for a summary.
    const std::vector<PlatformDevice>& devices() const {
        static const std::vector<PlatformDevice> none;
        return state_.summary ? state_.summary->devices : none;
    }

    PlatformDevicesState state_;
    std::optional<QString> result_;
    SectionCallbacks callbacks_;
    bool skeleton_ = false;
    std::size_t lead_ = 0;  // the scan row's piece
};

// Builds its content at once as a single box, unlike devicesList; the signed-out page uses it for
// one short message.
ViewPtr scrolling(engine::EdgeInsets insets, double maxWidth, ViewPtr content) {
    return make<engine::CustomScrollView>(std::vector<ViewPtr>{make<engine::SliverPadding>(
        insets,
        make<engine::SliverToBoxAdapter>(make<engine::Align>(
            engine::Alignment::topCenter(),
            make<engine::ConstrainedBox>(engine::BoxConstraints(0, maxWidth, 0, engine::kInfinity),
                                         std::move(content)))))});
}

// The page as one lazy list of bands, each centred at most `maxWidth` wide. Side by side, the
// quota card shares the first band with the heading and the first card pieces (enough to be
// taller than the quota card), and every later band leaves the quota's column empty.
ViewPtr devicesList(engine::EdgeInsets insets, bool wide, ViewPtr quota,
                    std::shared_ptr<const DeviceSection> section) {
    constexpr std::size_t kFirstBand = 3;
    const double maxWidth = wide ? 940 : 560;
    const std::size_t pieces = section->pieceCount();
    // Limited by the pieces there are: with 2 pieces in the wide layout, both go into the first
    // band and no middle bands remain.
    const std::size_t inFirst = wide ? std::min(kFirstBand, pieces) : 0;
    // Wide: the first band, the other pieces, the tail; narrow: the quota, the heading, the
    // pieces, the tail.
    const int count = int(wide ? 1 + (pieces - inFirst) + 1 : 2 + pieces + 1);
    const auto band = [maxWidth, wide](ViewPtr left, ViewPtr right) -> ViewPtr {
        ViewPtr content = std::move(right);
        if (wide) {
            engine::FlexConfig r = engine::rowConfig();
            r.crossAxisAlignment = engine::CrossAxisAlignment::start;
            r.spacing = 24;
            // Both columns are present in each wide band, an empty box filling a missing left
            // side; otherwise the right column would widen and lose its alignment. At the full
            // 940, less the gap of 24, the shares 77 and 140 come to about 325 and 591. When
            // narrow, the left view is ignored.
            content =
                engine::row({make<engine::Expanded>(
                                 left ? std::move(left) : make<engine::SizedBox>(0.0, 0.0), 77),
                             make<engine::Expanded>(std::move(content), 140)},
                            r);
        }
        return make<engine::Align>(
            engine::Alignment::topCenter(),
            make<engine::ConstrainedBox>(engine::BoxConstraints(0, maxWidth, 0, engine::kInfinity),
                                         std::move(content)));
    };
    orlith::SliverOrlithList::Options list;
    list.itemCount = count;
    list.estimatedItemExtent = 80;
    // Runs after this function has returned, as items scroll into view, so it captures by value;
    // the shared pointer keeps the section alive for as long as the list may ask for pieces.
    list.itemBuilder = [=](engine::BuildContext& c, int index) -> ViewPtr {
        const std::size_t i = std::size_t(index);
        // The tail is tested first because its index depends on the piece count; the formulas
        // below would otherwise ask for a piece one past the end.
        if (index == count - 1)
            return band(nullptr, section->tail(c));
        if (wide) {
            if (i == 0) {
                std::vector<ViewPtr> first{section->head(c)};
                for (std::size_t k = 0; k < inFirst; ++k)
                    first.push_back(section->piece(c, k));
                return band(quota, column(std::move(first), 0));
            }
            // With three pieces in the first band, item 1 is piece 3 and item 2 is piece 4, so
            // none is repeated or skipped.
            return band(nullptr, section->piece(c, inFirst + i - 1));
        }
        if (i == 0)
            return band(nullptr, make<engine::Padding>(engine::EdgeInsets{0, 0, 0, 20}, quota));
        if (i == 1)
            return band(nullptr, section->head(c));
        return band(nullptr, section->piece(c, i - 2));
    };
    return make<engine::CustomScrollView>(
        std::vector<ViewPtr>{
            make<engine::SliverPadding>(insets, make<orlith::SliverOrlithList>(std::move(list)))},
        engine::ScrollViewOptions{},
        wide ? engine::valueKey(QStringLiteral("devices-wide")) : nullptr);
}

class DevicesPageState final : public reactive::ConsumerState<PlatformDevicesPage> {
public:
    void initState() override {
        auto self = weak(this);
        // Waits for the first frame, so the provider isn't changed while this page is still being
        // built. The page may have closed by then, hence the weak reference and the mounted test.
        context().addPostFrameCallback([self] {
            if (auto* s = self.get(); s && s->mounted())
                s->ref().notifier(platformDevicesProvider).refresh().detach();
        });
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformDevicesState& state = ref.watch(platformDevicesProvider);
        // The watched value itself is not used: the watch makes the page rebuild when the account
        // changes, and the token is then read from the notifier.
        ref.watch(platformAccountProvider);
        const bool signedIn = ref.notifier(platformAccountProvider).token().has_value();
        const double top = orlith::BuildContextExtension::contentTopPadding(context) + 12;
        const double bottom = orlith::BuildContextExtension::bottomInset(context) + 32;
        ViewPtr body;
        if (!signedIn) {
            engine::Text::Options o;
            o.style = simpleTextStyleOf(context, SimpleTextStyle::body, true);
            o.align = engine::TextAlign::center;
            body = scrolling(engine::EdgeInsets{24, top, 24, bottom}, 560,
                             make<engine::Center>(make<engine::Text>(
                                 l10n.platformDevicesLoginRequired(), o,
                                 engine::valueKey(QStringLiteral("devices-signed-out")))));
        } else {
            auto self = weak(this);
            SectionCallbacks callbacks;
            // The opener is copied out of ScreenLinks during the build, and the tap uses the
            // state's current context. This callback is always set, so on this page the section
            // always has its scan row.
            callbacks.scan = [self, open = ScreenLinks::of(context).signIn.openScanLogin] {
                if (auto* s = self.get(); s && s->mounted())
                    open(s->context());
            };
            // No mounted test is needed here, as removeRun makes it before touching the context.
            callbacks.remove = [self](const PlatformDevice& d) {
                if (auto* s = self.get())
                    s->remove(d);
            };
            callbacks.retry = [self] {
                if (auto* s = self.get(); s && s->mounted())
                    s->ref().notifier(platformDevicesProvider).refresh().detach();
            };
            ViewPtr quota = make<DeviceQuotaCard>(state.summary, state.loading);
            // Takes copies of the state and result_, so a change in either shows up only through a
            // new build. It is shared because the layout and list callbacks use it after this
            // function has returned.
            auto section =
                std::make_shared<const DeviceSection>(state, result_, std::move(callbacks));
            body = make<engine::LayoutBuilder>(
                [quota, section, top, bottom](engine::BuildContext&,
                                              const engine::BoxConstraints& c) -> ViewPtr {
                    // Decided by the width the page is given at layout, not by the window, so it
                    // also holds when the page fills only part of the window.
                    const bool wide = c.maxWidth >= PlatformDevicesPage::kWideWidth;
                    const double side = wide ? 28 : 20;
                    return devicesList(engine::EdgeInsets{side, top, side, bottom}, wide, quota,
                                       section);
                });
        }
        return make<Scaffold>(std::move(body), l10n.platformDevices());
    }

private:
    void remove(PlatformDevice device) { removeRun(weak(this), std::move(device)).detach(); }

    // Static, with a weak reference and the device by value, because the page can close during
    // either wait. After each co_await the pointer must be fetched and tested again; the old one
    // may dangle.
    static base::Task<void> removeRun(engine::WeakRef<DevicesPageState> self,
                                      PlatformDevice device) {
        DevicesPageState* s = self.get();
        if (s == nullptr || !s->mounted())
            co_return;
        const AppLocalizations l10n = AppLocalizations::of(s->context());
        // Taken before the waits, so the result can still name the device after it has left the
        // list.
        const QString name = platformDeviceName(device, l10n);
        // Owning the notifier here keeps it alive across the dialog and the revoke call, even if
        // nothing else holds it by then.
        std::shared_ptr<PlatformDevices> devices =
            s->ref().notifier(platformDevicesProvider).shared_from_this();
        MessageOptions options;
        options.title = l10n.platformDeviceRemoveTitle();
        options.confirmText = l10n.platformDeviceRemove();
        options.cancelText = l10n.cancel();
        options.destructive = true;
        const std::optional<bool> answer = co_await dialogs().showMessage(
            plainMessage(l10n.platformDeviceRemoveMessage()), options);
        s = self.get();
        // Only an explicit yes goes on: a dialog closed without an answer gives an empty optional,
        // which differs from true just as false does.
        if (answer != true || s == nullptr || !s->mounted())
            co_return;
        const PlatformDeviceRemoval outcome = co_await devices->revoke(device.id);
        s = self.get();
        if (s == nullptr || !s->mounted())
            co_return;
        // removed and gone both replace the result text, but only removed names the device. failed
        // leaves result_ as it was.
        switch (outcome) {
            case PlatformDeviceRemoval::removed:
                s->setState([&] { s->result_ = l10n.platformDeviceRemoved(name); });
                break;
            case PlatformDeviceRemoval::gone:
                s->setState([&] { s->result_ = l10n.platformDeviceGone(); });
                break;
            case PlatformDeviceRemoval::failed:
                break;
        }
    }

    // Text of the latest finished removal, empty until there is one. It belongs to the page state,
    // so it survives rebuilds and refreshes and goes away with the page.
    std::optional<QString> result_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformDevicesPage::createState() const {
    return std::make_shared<DevicesPageState>();
}

}  // namespace velquin
