/*
 * Builds the about page as one scrolling column: the mark with version and update button, the
 * update status, the operator's channels and the support links. The running check is shared
 * through the checkUpdate loading flag, which the page and the button watch and which
 * checkUpdate() reads before it starts. Taps on the mark go through a TapStreak, whose callback
 * writes developer mode into the app settings. The channel section holds its own state and watches
 * its provider itself; its retry has to stop watching, let a frame pass and wait for the provider
 * to go before it watches again.
 */
#include "app/views/about.h"

#include <memory>
#include <vector>

#include "app/common/shell/dialog.h"
#include "app/common/util/message_exception.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/actions/common.h"
#include "app/providers/config.h"
#include "app/providers/platform_public.h"
#include "app/state.h"
#include "app/ui/brand_logo.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/link_badge.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/views/screen_links.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/update_status.h"
#include "base/executor.h"
#include "engine/scrolling/scrollable.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/tonal_button.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

// Each tap restarts the timer, so the limit is on the gap between taps and not on the whole
// streak: taps at 0, 900, 1800, 2700 and 3600 ms still reach five, while a gap of more than 1000
// ms sets the count back to 0 and the next tap counts as the first.
void TapStreak::tap() {
    ++count_;
    if (count_ >= kTaps) {
        // The timer and the count are cleared before the callback runs, so whatever the callback
        // does, even another tap, meets a fresh streak.
        reset_.stop();
        count_ = 0;
        if (onEnough_)
            onEnough_();
        return;
    }
    reset_.stop();
    // The callback holds a bare this, which is sound only because the timer is a member and ends
    // with the streak.
    reset_.start(kPause, [this] { count_ = 0; });
}

namespace {

using orlith::GlyphRole;

// Like the glyph functions below, it builds its glyph on the first call and keeps it in a static,
// so the returned reference stays valid and later builds share one object.
const orlith::GlyphPtr& xMark() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::line, "M5 4.5L19 19.5"},
        {GlyphRole::line, "M19 4.5L5 19.5"},
    });
    return g;
}

const orlith::GlyphPtr& paperPlane() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body, "M3 11.2L20.5 3.5L16.8 20.5L11.3 14.6Z"},
        {GlyphRole::line, "M11.3 14.6L20.5 3.5"},
    });
    return g;
}

const orlith::GlyphPtr& documentGlyph() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::body,
         "M6.5 3H14L19 8V19.5A1.5 1.5 0 0 1 17.5 21H6.5A1.5 1.5 0 0 1 5 19.5V4.5A1.5 "
         "1.5 0 0 1 6.5 3Z"},
        {GlyphRole::detail, "M8.5 12.5H15.5M8.5 16.5H13.5"},
    });
    return g;
}

// The arc starts at the right of a circle of radius 7.5 round (12, 12), runs clockwise the long
// way and stops at the upper right, which leaves a gap there; the second path puts the arrowhead
// on that end.
const orlith::GlyphPtr& refreshGlyph() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::line, "M19.5 12A7.5 7.5 0 1 1 17 6.4"},
        {GlyphRole::line, "M17.5 2.8V6.9H13.4"},
    });
    return g;
}

// The box outline is left open at its upper right, from (11, 5) to (19, 13), so that the arrow can
// leave through the gap.
const orlith::GlyphPtr& outwardBox() {
    static const orlith::GlyphPtr g = orlith::glyphOfPaths({
        {GlyphRole::line,
         "M11 5H6.5A1.5 1.5 0 0 0 5 6.5V17.5A1.5 1.5 0 0 0 6.5 19H17.5A1.5 1.5 0 0 "
         "0 19 17.5V13"},
        {GlyphRole::line, "M14 4H20V10M20 4L11.5 12.5"},
    });
    return g;
}

const orlith::ColorScheme& schemeOf(engine::BuildContext& context) {
    return orlith::BuildContextExtension::colorScheme(context);
}

ViewPtr icon(const orlith::GlyphPtr& glyph, double size, orlith::Color color) {
    orlith::GlyphIcon::Options o;
    o.size = size;
    o.color = color;
    return make<orlith::GlyphIcon>(glyph, o);
}

ViewPtr rounded(double radius, engine::EdgeInsets padding, ViewPtr child) {
    engine::BoxDecoration d;
    d.borderRadius = engine::Radius::circular(radius);
    return make<orlith::RaisedBox>(d, make<engine::Padding>(padding, std::move(child)));
}

// ---- developer mode ----

class DeveloperModeDetector final : public engine::StatefulView {
public:
    // The key is constant, so a rebuild of the page matches this view to its existing state and a
    // streak in progress is not lost.
    DeveloperModeDetector(std::function<void()> onEnabled, ViewPtr child)
        : StatefulView(engine::valueKey(QStringLiteral("about-mark"))),
          onEnabled(std::move(onEnabled)),
          child(std::move(child)) {}
    std::function<void()> onEnabled;
    ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class DeveloperModeDetectorState final : public engine::State<DeveloperModeDetector> {
public:
    ViewPtr build(engine::BuildContext&) override {
        engine::GestureCallbacks tap;
        tap.onTap = [this] { streak_.tap(); };
        // Opaque hit testing lets the padding round the logo take taps too, not only the drawn
        // parts.
        return make<engine::GestureDetector>(tap, view().child, engine::HitTestBehavior::opaque);
    }

private:
    // The timer stops with the state.
    TapStreak streak_{[this] {
        // Read from the view when the streak completes, not captured at creation, so after a
        // rebuild the newest callback is the one that runs.
        if (view().onEnabled)
            view().onEnabled();
    }};
};

std::shared_ptr<engine::StateBase> DeveloperModeDetector::createState() const {
    return std::make_shared<DeveloperModeDetectorState>();
}

// Only ever switches the mode on: a second streak sets the same value and shows the banner again,
// and nothing here switches it off.
void enableDeveloperMode(reactive::Container& container) {
    container.notifier(appSettingProvider).update([](AppSettingProps p) {
        p.developerMode = true;
        return p;
    });
    commandShell().showBanner(currentAppLocalizations().developerModeEnableTip(),
                              BannerLevel::success);
}

// ---- update check ----

base::Task<void> checkUpdate(reactive::Container* container) {
    // A tap can arrive after a check has started but before the button is rebuilt without its
    // callback; this read turns it away, so two checks do not run side by side.
    if (container->read(loadingProvider(LoadingTag::checkUpdate)))
        co_return;
    const QString title = currentAppLocalizations().checkUpdate();
    std::function<base::Task<std::optional<UpdateCheckResult>>()> check = [] {
        return updateSource().checkForUpdate();
    };
    // Two layers of optional: the outer one is empty when the run gave no answer, and then nothing
    // more happens here; the inner one belongs to the check's own answer and is handed on even
    // when it is empty.
    std::optional<std::optional<UpdateCheckResult>> result =
        co_await globalState().loadingRun<std::optional<UpdateCheckResult>>(
            std::move(check), LoadingTag::checkUpdate, false, title);
    if (!result)
        co_return;
    co_await container->notifier(commonActionProvider).checkUpdateResultHandle(*result, true);
}

// ---- hero ----

ViewPtr hero(engine::BuildContext& context, reactive::ViewRef& ref) {
    // Runs inside AboutView's build with that view's ref, so the watch below rebuilds the whole
    // page when a check starts or ends.
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = schemeOf(context);
    const bool checking = ref.watch(loadingProvider(LoadingTag::checkUpdate));
    const PackageInfo info = globalState().packageInfo();
    // Kept as a pointer because the tap callbacks, and the check they start, run after this build
    // has returned; the container has to outlive both.
    reactive::Container* container = &ref.containerFor(appSettingProvider);

    ViewPtr mark =
        make<DeveloperModeDetector>([container] { enableDeveloperMode(*container); },
                                    rounded(28, engine::EdgeInsets::all(14), make<BrandLogo>(68)));

    engine::TextStyle name = orlith::textStyleOf(context, orlith::AppTextStyle::title2, true);
    name.color = orlith::toEngineColor(scheme.onSurface);
    engine::TextStyle pillText = orlith::textStyleOf(context, orlith::AppTextStyle::caption1, true);
    pillText.color = orlith::toEngineColor(scheme.onSurface);
    orlith::Surface::Options pill;
    pill.raised = true;
    pill.shape = orlith::AppShape::pill();
    engine::TextStyle build = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
    build.color = orlith::toEngineColor(scheme.onSurfaceVariant);
    build.height = 1.5;
    engine::Text::Options buildOptions;
    buildOptions.style = build;
    buildOptions.align = engine::TextAlign::center;

    std::function<void()> onCheck;
    // While a check runs the callback stays empty, which disables the button. The task is detached
    // because a tap handler cannot wait for it.
    if (!checking)
        onCheck = [container] { checkUpdate(container).detach(); };
    return engine::column(
        {mark, make<engine::SizedBox>(std::nullopt, 20.0),
         engine::text(QStringLiteral("Velquin VPN"), name),
         make<engine::SizedBox>(std::nullopt, 10.0),
         make<orlith::Surface>(
             pill, make<engine::Padding>(
                       engine::EdgeInsets::symmetric(12, 5),
                       engine::text(QStringLiteral("v") + info.version, pillText,
                                    engine::valueKey(QStringLiteral("about-version"))))),
         make<engine::SizedBox>(std::nullopt, 8.0),
         make<engine::Text>(l10n.aboutBuildVersion(info.buildNumber), buildOptions),
         make<engine::SizedBox>(std::nullopt, 20.0),
         make<orlith::TonalButton>(orlith::TonalButtonSize::bar, refreshGlyph(), l10n.checkUpdate(),
                                   std::move(onCheck),
                                   engine::valueKey(QStringLiteral("about-check-update")))},
        engine::columnConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                             engine::MainAxisSize::min));
}

// ---- official channels ----

class OfficialChannels final : public engine::StatefulView {
public:
    OfficialChannels() : StatefulView(engine::valueKey(QStringLiteral("about-channels"))) {}
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Build picks the first case that fits: reloading, failed, no data yet, empty list, then the rows.
// The failure is tested before the data, so an error hides any value that may be held beside it.
class OfficialChannelsState final : public reactive::ConsumerState<OfficialChannels> {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        // Must come before the watch: a build that returns here leaves the provider unwatched, and
        // that is what lets reload() get rid of the failed result.
        if (reloading_)
            return loadingText(context, l10n);
        const reactive::AsyncValue<std::vector<PlatformAboutChannel>>& channels =
            ref.watch(platformAboutChannelsProvider);
        if (channels.hasError()) {
            auto self = weak(this);
            ListItem::Parts parts;
            parts.trailing = make<orlith::TonalButton>(
                orlith::TonalButtonSize::section, nullptr, l10n.retry(),
                [self] {
                    // The button's callback can outlast this state, so it holds a weak reference
                    // and also checks that the state is still mounted before it calls setState
                    // through reload().
                    if (auto* s = self.get(); s && s->mounted())
                        s->reload();
                },
                engine::valueKey(QStringLiteral("about-channels-retry")));
            return orlith::generateSection(
                {ListItem::plain(engine::text(l10n.aboutChannelsLoadFailed()), std::move(parts))},
                l10n.aboutOfficialChannels());
        }
        if (!channels.hasData() || !channels.valueOrNull())
            return loadingText(context, l10n);
        const std::vector<PlatformAboutChannel>& list = *channels.valueOrNull();
        // No channels means no section at all, heading included; the 24 spacer that the page puts
        // after this view remains.
        if (list.empty())
            return make<engine::SizedBox>(0.0, 0.0);
        const orlith::ColorScheme& scheme = schemeOf(context);
        std::vector<ViewPtr> rows;
        for (const PlatformAboutChannel& channel : list) {
            ListItem::Parts parts;
            parts.leading = make<LinkBadge>(aboutChannelGlyph(channel.icon));
            // A channel without a description gets no subtitle, rather than an empty second line.
            // The lambda is called on the spot, so its reference captures do not outlive the loop
            // step.
            if (!channel.description.empty())
                parts.subtitle = engine::text(QString::fromStdString(channel.description), [&] {
                    engine::TextStyle s =
                        orlith::textStyleOf(context, orlith::AppTextStyle::footnote);
                    s.color = orlith::toEngineColor(scheme.onSurfaceVariant);
                    return s;
                }());
            parts.trailing = icon(outwardBox(), 18, scheme.onSurfaceVariant);
            // Copied out because the tap runs long after this build, when the watched list may
            // have been replaced.
            const QString url = QString::fromStdString(channel.url);
            rows.push_back(ListItem::plain(
                engine::text(QString::fromStdString(channel.title)), std::move(parts),
                [url] { openLink(url).detach(); },
                engine::valueKey(QStringLiteral("about-channel-") +
                                 QString::fromStdString(channel.id))));
        }
        return orlith::generateSection(std::move(rows), l10n.aboutOfficialChannels());
    }

private:
    static ViewPtr loadingText(engine::BuildContext& context, const AppLocalizations& l10n) {
        engine::TextStyle s = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
        s.color = orlith::toEngineColor(schemeOf(context).onSurfaceVariant);
        return make<engine::Padding>(engine::EdgeInsets::symmetric(4, 8),
                                     engine::text(l10n.loading(), s));
    }

    // Takes the address by value, so the coroutine has its own copy after the tap handler returns.
    // A launch that merely reports false is turned into an exception, so safeRunVoid meets it in
    // the same way as a thrown failure.
    static base::Task<void> openLink(QString url) {
        std::function<base::Task<void>()> open = [url]() -> base::Task<void> {
            const bool launched = co_await dialogs().launchUrl(url);
            if (!launched)
                throw MessageException(currentAppLocalizations().platformRequestFailed());
        };
        co_await globalState().safeRunVoid(std::move(open));
    }

    // Stops watching so the failed list is dropped, then watches a fresh one once it is gone.
    void reload() {
        setState([this] { reloading_ = true; });
        // After the frame whose build stopped watching.
        auto self = weak(this);
        // The weak reference matters here as well: the page may be closed between the retry tap
        // and the end of the frame.
        context().addPostFrameCallback([self] { resumeWhenDropped(self, 0); });
    }
    // Looks once per executor turn whether the provider still exists, posting itself again so that
    // other queued work, such as the provider's removal, can run in between. With turns going from
    // 0 to 8 there are at most nine looks; after the ninth the section watches again even if the
    // provider is still there, and then shows what it holds, so the loading text cannot stay up
    // for good. If the state is gone or unmounted the chain just ends.
    static void resumeWhenDropped(engine::WeakRef<OfficialChannelsState> self, int turns) {
        base::Executor::current().post([self, turns] {
            OfficialChannelsState* s = self.get();
            if (s == nullptr || !s->mounted())
                return;
            const bool alive = s->ref()
                                   .containerFor(platformAboutChannelsProvider)
                                   .exists(platformAboutChannelsProvider);
            if (alive && turns < 8) {
                resumeWhenDropped(self, turns + 1);
                return;
            }
            s->setState([s] { s->reloading_ = false; });
        });
    }

    // True from the retry tap until resumeWhenDropped() gives the go-ahead; as long as it is set,
    // build must not watch the channels.
    bool reloading_ = false;
};

std::shared_ptr<engine::StateBase> OfficialChannels::createState() const {
    return std::make_shared<OfficialChannelsState>();
}

}  // namespace

// The match is exact and case-sensitive: "mail" gives the envelope, but "Mail" falls through to
// the link.
const orlith::GlyphPtr& aboutChannelGlyph(const std::string& icon) {
    if (icon == "globe")
        return AppGlyphs::globe();
    if (icon == "x")
        return xMark();
    if (icon == "telegram")
        return paperPlane();
    if (icon == "mail")
        return PlatformAuthGlyphs::envelope();
    if (icon == "docs")
        return documentGlyph();
    return MeGlyphs::link();
}

engine::ViewPtr AboutView::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const bool checking = ref.watch(loadingProvider(LoadingTag::checkUpdate));
    std::vector<ViewPtr> items{hero(context, ref), make<engine::SizedBox>(std::nullopt, 24.0),
                               make<SimpleUpdateStatus>(24.0), make<OfficialChannels>()};
    items.push_back(make<engine::SizedBox>(std::nullopt, 24.0));
    items.push_back(ScreenLinks::of(context).support.section());
    const double top = orlith::BuildContextExtension::contentTopPadding(context);
    // The 32 is added to the inset, so the last section keeps that gap above whatever covers the
    // bottom edge: an inset of 34 gives 66.
    const double bottom = orlith::BuildContextExtension::bottomInset(context) + 32;
    ViewPtr body = make<engine::CustomScrollView>(std::vector<ViewPtr>{make<engine::SliverPadding>(
        engine::EdgeInsets{16, top, 16, bottom},
        make<engine::SliverToBoxAdapter>(make<engine::Align>(
            engine::Alignment::topCenter(),
            make<engine::ConstrainedBox>(
                engine::BoxConstraints(0, 640, 0, engine::kInfinity),
                engine::column(std::move(items),
                               engine::columnConfig(engine::MainAxisAlignment::start,
                                                    engine::CrossAxisAlignment::stretch,
                                                    engine::MainAxisSize::min))))))});
    Scaffold::Options options;
    options.loading = checking;
    return make<Scaffold>(std::move(body), l10n.about(), std::move(options));
}

}  // namespace velquin
