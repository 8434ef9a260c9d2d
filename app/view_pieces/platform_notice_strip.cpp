// GCC 12 reports the optional members of views made with make<> as maybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/view_pieces/platform_notice_strip.h"

#include <algorithm>

#include "app/l10n/app_localizations.h"
#include "app/providers/app.h"
#include "app/providers/platform_notifications.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/views/platform_notifications.h"
#include "app/views/simple/style.h"
#include "base/timer.h"
#include "engine/views/animated_switcher.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "orlith_ui/card.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/page_transition.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

std::vector<PlatformNotificationItem> noticeStripItems(
    const std::vector<PlatformNotificationItem>& items) {
    std::vector<PlatformNotificationItem> unread;
    const PlatformNotificationItem* newest = nullptr;
    for (const auto& item : items) {
        if (item.source != PlatformNotificationSource::notice ||
            std::find(item.tags.begin(), item.tags.end(), "banner") != item.tags.end()) {
            continue;
        }
        if (!item.read) {
            unread.push_back(item);
        }
        if (!newest || item.publishedSeconds() > newest->publishedSeconds()) {
            newest = &item;
        }
    }
    if (unread.empty() && newest) {
        unread.push_back(*newest);
    }
    return unread;
}

ViewPtr PlatformNoticeStrip::build(engine::BuildContext&, reactive::ViewRef& ref) const {
    std::vector<PlatformNotificationItem> items =
        ref.watch(platformNotificationsProvider,
                  [](const PlatformNotificationState& s) { return noticeStripItems(s.items); });
    if (items.empty()) {
        return make<engine::SizedBox>(0.0, 0.0);
    }
    return make<NoticeTicker>(std::move(items), engine::valueKey(QStringLiteral("notice-strip")));
}

namespace {

class TickerState final : public reactive::ConsumerState<NoticeTicker> {
public:
    static constexpr auto kInterval = base::Millis(5000);

    void initState() override { syncTimer(); }
    void didUpdateView(const NoticeTicker&) override {
        if (index_ >= view().items.size()) {
            index_ = 0;
        }
        syncTimer();
    }
    void dispose() override {
        timer_.stop();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef&) override {
        const auto& items = view().items;
        const PlatformNotificationItem& shown = items[std::min(index_, items.size() - 1)];
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        const engine::TextStyle style =
            simpleTextStyleOf(context, SimpleTextStyle::body, false, true);
        const double lineHeight = metricsOf(SimpleTextStyle::body).lineHeight;
        const orlith::MediaQueryData* media =
            orlith::MediaQuery::maybeOf(context, orlith::MediaQueryAspect::disableAnimations);
        const bool instant = media && media->disableAnimations;

        engine::Text::Options o;
        o.style = style;
        o.maxLines = 1;
        o.overflow = engine::TextOverflow::ellipsis;
        o.softWrap = false;
        const QString shownKey = QString::fromStdString(shown.id);
        ViewPtr title =
            make<engine::Text>(engine::TextSpan{QString::fromStdString(shown.title), {}, {}}, o,
                               engine::valueKey(shownKey));
        engine::AnimatedSwitcher::Options s;
        s.duration =
            instant ? engine::Duration(0) : engine::Duration(std::chrono::milliseconds(260));
        s.transitionBuilder = [shownKey, lineHeight](
                                  ViewPtr child, engine::DoubleAnimationPtr animation) -> ViewPtr {
            const bool incoming =
                child && child->key() && child->key()->equals(*engine::valueKey(shownKey));
            return make<engine::AnimatedBuilder>(
                animation,
                [animation, incoming, lineHeight](engine::BuildContext&,
                                                  const ViewPtr& c) -> ViewPtr {
                    const double rest = 1.0 - animation->value();
                    return engine::Transform::translate(
                        engine::Offset(0, (incoming ? rest : -rest) * lineHeight), c);
                },
                child);
        };
        s.layoutBuilder = [](ViewPtr current, std::vector<ViewPtr> previous) -> ViewPtr {
            std::vector<ViewPtr> layers = std::move(previous);
            if (current) {
                layers.push_back(std::move(current));
            }
            return make<engine::Stack>(std::move(layers), engine::Alignment::centerLeft());
        };
        // Its own boundary: a turn repaints the line, not the page the strip sits on.
        ViewPtr switcher =
            make<engine::RepaintBoundary>(make<engine::ClipRect>(make<engine::SizedBox>(
                std::nullopt, lineHeight, make<engine::AnimatedSwitcher>(s, title))));

        orlith::GlyphIcon::Options megaphone;
        megaphone.size = 17;
        megaphone.color = scheme.primary;
        orlith::GlyphIcon::Options chevron;
        chevron.size = 14;
        chevron.color = scheme.onSurfaceVariant;
        ViewPtr content = engine::row(
            {make<orlith::GlyphIcon>(NotificationGlyphs::megaphone(), megaphone),
             make<engine::Expanded>(switcher),
             make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), chevron)},
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::max, 9));
        orlith::Card::Options card;
        card.radius = 999;
        card.padding = engine::EdgeInsets::symmetric(14, 9);
        const std::string id = shown.id;
        card.onTap = [this, id] { open(id); };
        return make<orlith::Card>(card, content,
                                  engine::valueKey(QStringLiteral("notice-strip-card")));
    }

private:
    void syncTimer() {
        if (view().items.size() < 2) {
            timer_.stop();
            running_ = false;
            return;
        }
        if (running_) {
            return;
        }
        running_ = true;
        timer_.startPeriodic(kInterval, [this] { tick(); });
    }

    void tick() {
        if (!mounted() || !ref().read(appVisibleProvider) || !engine::TickerMode::of(context())) {
            return;
        }
        setState([this] { index_ = (index_ + 1) % view().items.size(); });
    }

    void open(const std::string& id) {
        ref().notifier(platformNotificationsProvider).markRead(id).detach();
        orlith::BaseNavigator::push(context(), make<PlatformNotificationDetailPage>(id)).detach();
    }

    base::Timer timer_;
    bool running_ = false;
    size_t index_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> NoticeTicker::createState() const {
    return std::make_shared<TickerState>();
}

ViewPtr PlatformUnreadDot::build(engine::BuildContext& context) const {
    if (!show) {
        return child;
    }
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    // A state of the control it marks, not its name: the button stays named by what it does.
    engine::SemanticsConfiguration label;
    label.value = AppLocalizations::of(context).platformNotificationUnread();
    ViewPtr dot = make<engine::Semantics>(
        label,
        make<engine::SizedBox>(
            7.0, 7.0,
            make<engine::ClipRRect>(engine::Radius::circular(3.5),
                                    make<engine::ColoredBox>(orlith::toEngineColor(scheme.error)))),
        engine::valueKey(QStringLiteral("unread-dot")));
    const bool rtl = engine::Directionality::maybeOf(context) == engine::TextDirection::rtl;
    engine::Positioned::Insets at{std::nullopt, -1.0,         std::nullopt,
                                  std::nullopt, std::nullopt, std::nullopt};
    (rtl ? at.left : at.right) = -2.0;
    return make<engine::Stack>(std::vector<ViewPtr>{child, make<engine::Positioned>(at, dot)},
                               engine::Alignment::topLeft(), engine::StackFit::loose,
                               engine::Clip::none);
}

ViewPtr platformUnreadTicketsDot(ViewPtr button) {
    return make<reactive::Consumer>(
        [button](engine::BuildContext&, reactive::ViewRef& ref) -> ViewPtr {
            const bool unread =
                ref.watch(platformNotificationsProvider, [](const PlatformNotificationState& s) {
                    for (const auto& item : s.items) {
                        if (item.kind == "ticket_reply" && !item.read) {
                            return true;
                        }
                    }
                    return false;
                });
            return make<PlatformUnreadDot>(unread, button);
        });
}

}  // namespace velquin
