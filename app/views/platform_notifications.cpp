// GCC 12 reports the optional members of views made with make<> as maybe-uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "app/views/platform_notifications.h"

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/common/shell/root_navigator.h"
#include "app/common/util/function.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/platform_notifications.h"
#include "app/ui/icons/app_glyphs.h"
#include "app/ui/list_item.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/view_pieces/network_image.h"
#include "app/views/platform_notification_actions.h"
#include "app/views/simple/common.h"
#include "app/views/simple/me_glyphs.h"
#include "app/views/simple/style.h"
#include "engine/navigation/navigator.h"
#include "engine/scrolling/scrollable.h"
#include "engine/text/editable_text.h"
#include "engine/views/basic.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/list_view.h"
#include "orlith_ui/page_transition.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace NotificationGlyphs {

// Shares the history glyph of the Me page instead of drawing a new one. The list uses it for
// system notifications and for the row of a failed load.
const orlith::GlyphPtr& clock() {
    return MeGlyphs::history();
}

// The glyph is built on the first call and kept in a function-local static, so every caller gets a
// reference to the same object, valid for the rest of the run.
const orlith::GlyphPtr& megaphone() {
    using orlith::GlyphRole;
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphPath>(
                GlyphRole::body, false, QStringLiteral("M4 10V14H7L16 18.5V5.5L7 10Z")),
            std::make_shared<const orlith::GlyphPath>(GlyphRole::line, false,
                                                      QStringLiteral("M7.5 14.5L9 19.5H11.5")),
            std::make_shared<const orlith::GlyphPath>(
                GlyphRole::detail, false, QStringLiteral("M19 9.5A3.2 3.2 0 0 1 19 14.5"))},
        false);
    return g;
}

}  // namespace NotificationGlyphs

// With both texts empty the result is an empty string, so a caller has to cope with a blank body.
QString notificationBodyText(const PlatformNotificationItem& item) {
    return QString::fromStdString(item.contentText.empty() ? item.summary : item.contentText);
}

// The conversion to local time comes before formatting, so the day can differ from the one in UTC:
// an item published at 23:30 UTC on the 5th reads as the 6th for someone at UTC+2.
QString notificationDateText(const PlatformNotificationItem& item) {
    return item.publishedAt.toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

namespace {

const orlith::ColorScheme& schemeOf(engine::BuildContext& context) {
    return orlith::BuildContextExtension::colorScheme(context);
}

// A line limit also switches on the ellipsis, so text cut by `maxLines` shows that it goes on.
// Without a limit the overflow setting is left at its default.
ViewPtr plainText(QString text, engine::TextStyle style, std::optional<int> maxLines = {},
                  engine::KeyPtr key = nullptr) {
    engine::Text::Options o;
    o.style = std::move(style);
    o.maxLines = maxLines;
    if (maxLines) {
        o.overflow = engine::TextOverflow::ellipsis;
    }
    return make<engine::Text>(engine::TextSpan{std::move(text), {}, {}}, o, std::move(key));
}

// The radius of 3.5 is half the side of the 7 by 7 box, which turns the coloured square into a
// round dot.
ViewPtr unreadMark(engine::BuildContext& context) {
    return make<engine::SizedBox>(
        7.0, 7.0,
        make<engine::ClipRRect>(
            engine::Radius::circular(3.5),
            make<engine::ColoredBox>(orlith::toEngineColor(schemeOf(context).primary))));
}

// The result points into `state.items`, so it holds only as long as that state object stays
// unchanged. Use it at once or copy what is needed, and do not keep it across a co_await. An
// unknown id gives nullptr.
const PlatformNotificationItem* findItem(const PlatformNotificationState& state,
                                         const std::string& id) {
    for (const auto& item : state.items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// What the list page shows of the feed; a load starting or ending alone rebuilds nothing.
struct ShownFeed {
    PlatformNotificationList items;
    int64_t unreadCount = 0;
    std::optional<QString> error;
    // The selector's result is compared through this operator, so a field added above also becomes
    // a reason to rebuild the list page.
    bool operator==(const ShownFeed&) const = default;
};

// State of the list page. Its coroutines can resume after the page has closed and this object is
// gone, so they carry their own copy of `alive_` and test it before touching any member.
class NotificationsState final : public reactive::ConsumerState<PlatformNotificationsPage> {
public:
    // The first refresh waits for the end of the frame, so it does not change the feed while this
    // page is still being built. The page may close before the callback runs; the weak element is
    // therefore checked before `start` uses `this`.
    void initState() override {
        engine::WeakRef<engine::Element> self = context().weak();
        runAfterFrame([this, self] {
            if (self.get() && self.get()->mounted()) {
                start().detach();
            }
        });
    }
    // Clearing the flag tells every suspended `start` or `openItem` to stop when it resumes. The
    // flag itself outlives this object because those coroutines share its ownership.
    void dispose() override {
        *alive_ = false;
        ConsumerState::dispose();
    }

    // Watches the feed through `ShownFeed` and picks one of two bodies: the lazily built list when
    // there are items, a single explanatory row when there are none.
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const ShownFeed state =
            ref.watch(platformNotificationsProvider, [](const PlatformNotificationState& s) {
                return ShownFeed{s.items, s.unreadCount, s.error};
            });
        Scaffold::Options options;
        options.titleView =
            plainText(l10n.platformNotificationCenter(),
                      simpleTextStyleOf(context, SimpleTextStyle::pageTitle, false, true));
        if (state.unreadCount > 0) {
            orlith::LabelButtonOptions b;
            // The tap comes after this build has returned, so it goes through the state's own
            // `ref()`. The explicit `this->` is needed because the parameter `ref` hides that
            // method here.
            b.onTap = [this] {
                this->ref().notifier(platformNotificationsProvider).markAllRead().detach();
            };
            options.extraActions.push_back(make<orlith::TextButton>(
                b, make<engine::Text>(l10n.platformNotificationMarkAllRead()),
                engine::valueKey(QStringLiteral("notifications-mark-all"))));
        }
        // An error is shown only while the feed is empty. When a refresh fails with items on hand,
        // the list stays on screen and `state.error` is not displayed.
        ViewPtr content =
            state.items.empty()
                ? make<SimplePageBody>(true, std::vector<ViewPtr>{body(context, state)})
                : list(context, state);
        return make<Scaffold>(std::move(content), l10n.platformNotificationCenter(),
                              std::move(options));
    }

private:
    // The rows as one group, built as they scroll into view: a feed may hold hundreds.
    ViewPtr list(engine::BuildContext& context, const ShownFeed& state) {
        const double top = orlith::BuildContextExtension::appBarInset(context);
        const double bottom = orlith::BuildContextExtension::bottomInset(context) + 32;
        // The builders below run later, during layout and scrolling, when the `ShownFeed` local to
        // `build` no longer exists. They therefore capture this copy and not a reference to
        // `state`.
        const PlatformNotificationList items = state.items;
        return make<SimplePageFrame>(
            true,
            [this, items, top, bottom](engine::BuildContext& c,
                                       const engine::BoxConstraints& constraints) -> ViewPtr {
                const bool wide = SimplePageFrame::isWide(c, constraints);
                // The bar insets become padding inside the scroll view, so rows can pass beneath
                // the bars while the first one starts clear of them. With a top inset of 56, a
                // wide page starts its rows at 74 and a narrow one at 62.
                const engine::EdgeInsets insets = wide
                                                      ? engine::EdgeInsets{32, top + 18, 32, bottom}
                                                      : engine::EdgeInsets{16, top + 6, 16, bottom};
                orlith::SliverOrlithList::Options rows;
                rows.itemCount = static_cast<int>(items.size());
                // This is an estimate for rows that have not been built yet; rows with a summary
                // or a two-line title may turn out taller or shorter.
                rows.estimatedItemExtent = 96;
                // Each row is told its place among all items, worked out from its index and the
                // total. The count and the items must come from the same list, or the index could
                // run past its end.
                rows.itemBuilder = [this, items](engine::BuildContext& cc, int i) -> ViewPtr {
                    return make<orlith::ItemPositionProvider>(
                        orlith::itemPositionAt(size_t(i), items.size()), row(cc, items[size_t(i)]));
                };
                return make<engine::CustomScrollView>(std::vector<ViewPtr>{
                    make<engine::SliverPadding>(insets, make<orlith::SliverOrlithList>(rows))});
            });
    }

    // The empty feed's row, or its error with a retry.
    ViewPtr body(engine::BuildContext& context, const ShownFeed& state) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        ListItem::Parts parts;
        // Stays empty when there is merely nothing to show, so that row has no tap action. The
        // error case below fills it with a retry.
        std::function<void()> tap;
        QString title = l10n.platformNotificationEmpty();
        orlith::GlyphPtr glyph = MeGlyphs::bell();
        if (state.error) {
            glyph = NotificationGlyphs::clock();
            title = l10n.platformRequestFailed();
            // The reason only when it says more than the title.
            if (state.error->trimmed() != title.trimmed())
                parts.subtitle = plainText(
                    *state.error, simpleTextStyleOf(context, SimpleTextStyle::caption, true));
            tap = [this] { ref().notifier(platformNotificationsProvider).refresh().detach(); };
        }
        parts.leading = make<SimpleIcon>(glyph);
        return make<SimpleSection>(std::vector<ViewPtr>{ListItem::plain(
            plainText(title, simpleTextStyleOf(context, SimpleTextStyle::body)), parts, tap,
            engine::valueKey(QString::fromLatin1(state.error ? "notifications-error"
                                                             : "notifications-empty")))});
    }

    // Builds one entry. The unread state shows in three places that have to agree: the dot before
    // the title, the heavier weight (600 against 400) and the flag passed to the leading icon.
    ViewPtr row(engine::BuildContext& context, const PlatformNotificationItem& item) {
        const AppLocalizations l10n = AppLocalizations::of(context);
        std::vector<ViewPtr> first;
        if (!item.read) {
            first.push_back(unreadMark(context));
        }
        SimpleTextOptions titleStyle;
        titleStyle.weight = item.read ? 400 : 600;
        // The title is the flexible part of the line: a long one is cut after two lines and leaves
        // room for the dot and the tag beside it.
        first.push_back(make<engine::Flexible>(
            plainText(QString::fromStdString(item.title),
                      simpleTextStyleOf(context, SimpleTextStyle::body, titleStyle), 2)));
        // The pop-up settings are optional, so their presence is tested before the mode is read.
        // Only the required mode earns the tag.
        if (item.popup && item.popup->mode == PlatformNotificationPopupMode::required) {
            first.push_back(make<NotificationTag>(l10n.platformNotificationImportant()));
        }
        engine::FlexConfig firstRow =
            engine::rowConfig(engine::MainAxisAlignment::start, engine::CrossAxisAlignment::center,
                              engine::MainAxisSize::max, 8);
        const engine::TextStyle caption =
            simpleTextStyleOf(context, SimpleTextStyle::caption, true);
        std::vector<ViewPtr> lines{engine::row(std::move(first), firstRow)};
        if (!item.summary.empty()) {
            lines.push_back(plainText(QString::fromStdString(item.summary), caption, 2));
        }
        lines.push_back(plainText(notificationDateText(item), caption, 1));
        ListItem::Parts parts;
        parts.leading = make<SimpleIcon>(item.source == PlatformNotificationSource::system
                                             ? NotificationGlyphs::clock()
                                             : MeGlyphs::bell(),
                                         !item.read);
        orlith::GlyphIcon::Options chevron;
        chevron.size = 16;
        chevron.color = schemeOf(context).onSurfaceVariant;
        parts.trailing = make<orlith::GlyphIcon>(AppGlyphs::chevronForward(), chevron);
        // The tap handler keeps the id and not the item, because the feed may have changed by the
        // time of the tap; `openItem` looks the id up again.
        const std::string id = item.id;
        return ListItem::plain(
            engine::column(std::move(lines), engine::columnConfig(engine::MainAxisAlignment::start,
                                                                  engine::CrossAxisAlignment::start,
                                                                  engine::MainAxisSize::min, 4)),
            parts, [this, id] { openItem(alive_, this, id).detach(); },
            engine::valueKey(QString::fromStdString("notification-" + id)));
    }

    // Loads the feed and then opens the notification the page was asked for, if there is one. The
    // flag and the id are copied before the co_await, since neither member can be read afterwards
    // if the page has closed.
    base::Task<void> start() {
        std::shared_ptr<bool> alive = alive_;
        const std::optional<std::string> initial = view().initialId;
        co_await ref().notifier(platformNotificationsProvider).refresh();
        // The order of the tests matters: `mounted()` reads this object, so `*alive` has to be
        // true first.
        if (initial && *alive && mounted()) {
            co_await openItem(alive, this, *initial);
        }
    }

    // Marks one notification as read and then shows its page; row taps and `start` both come
    // through here. It is static and takes `self` explicitly so that nothing touches the state
    // before the flag is checked, and it takes `id` by value because the caller may be gone when
    // it resumes.
    static base::Task<void> openItem(std::shared_ptr<bool> alive, NotificationsState* self,
                                     std::string id) {
        if (!*alive || !self->mounted()) {
            co_return;
        }
        auto& notifications = self->ref().notifier(platformNotificationsProvider);
        // The lookup serves only as a test, so no pointer into the feed is held across the
        // co_await below. An id the feed does not hold ends here without opening a page.
        if (!findItem(self->ref().read(platformNotificationsProvider), id)) {
            co_return;
        }
        co_await notifications.markRead(id);
        // The page may have closed while the read mark was being handled, so both conditions are
        // tested again before `self` supplies the context for the push.
        if (!*alive || !self->mounted()) {
            co_return;
        }
        ViewPtr page = make<PlatformNotificationDetailPage>(id);
        co_await orlith::BaseNavigator::push(self->context(), std::move(page));
    }

    // True from construction until `dispose`. It lives on the heap under shared ownership, so a
    // coroutine can still read it after the state has been destroyed.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

engine::ViewPtr platformNotificationsPage() {
    return engine::make<PlatformNotificationsPage>();
}

std::shared_ptr<engine::StateBase> PlatformNotificationsPage::createState() const {
    return std::make_shared<NotificationsState>();
}

// Watches the whole feed without a selector, and `item` points into that state for the length of
// this build. If the item leaves the feed while the page is open, the next build shows the
// placeholder instead.
ViewPtr PlatformNotificationDetailPage::build(engine::BuildContext& context,
                                              reactive::ViewRef& ref) const {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const PlatformNotificationState& state = ref.watch(platformNotificationsProvider);
    const PlatformNotificationItem* item = findItem(state, id);
    if (item == nullptr) {
        return make<Scaffold>(make<engine::Center>(plainText(
                                  l10n.platformNotificationEmpty(),
                                  simpleTextStyleOf(context, SimpleTextStyle::body, true), {},
                                  engine::valueKey(QStringLiteral("notification-gone")))),
                              l10n.platformNotificationDetail());
    }
    std::vector<ViewPtr> children;
    if (item->imageUrl) {
        children.push_back(make<NetworkImage>(QString::fromStdString(*item->imageUrl), 1200, 24));
    }
    std::vector<ViewPtr> lines{
        make<engine::SelectableText>(
            QString::fromStdString(item->title),
            simpleTextStyleOf(context, SimpleTextStyle::pageTitle, false, true)),
        make<engine::SelectableText>(notificationDateText(*item),
                                     simpleTextStyleOf(context, SimpleTextStyle::caption, true)),
        make<engine::SelectableText>(notificationBodyText(*item),
                                     simpleTextStyleOf(context, SimpleTextStyle::body))};
    constexpr double kTextInset = 16;
    ViewPtr block = make<engine::Padding>(
        engine::EdgeInsets{kTextInset, 14, kTextInset, 14},
        engine::column(std::move(lines), engine::columnConfig(engine::MainAxisAlignment::start,
                                                              engine::CrossAxisAlignment::stretch,
                                                              engine::MainAxisSize::min, 12)));
    children.push_back(make<SimpleSection>(std::vector<ViewPtr>{block},
                                           item->source == PlatformNotificationSource::system
                                               ? l10n.platformNotificationSystem()
                                               : l10n.platformNotificationAnnouncement()));
    // This test only skips the padded slot for the type "none". The button decides for itself
    // whether the action is usable and otherwise takes up no room.
    if (item->action.type != "none") {
        // The button's label, not its pressed shape, starts where the text above does.
        const std::optional<orlith::EdgeInsetsGeometry> own =
            orlith::LabelButton::defaultsOf(context, orlith::ButtonKind::text, false).padding;
        // The button's own padding is taken off the text inset: with a padding of 12 the button
        // starts at 4 and its label at 16. A padding above 16 would give a negative inset, so the
        // result stops at 0.
        const double start = std::max(0.0, kTextInset - (own ? own->start : 0.0));
        children.push_back(
            make<engine::Padding>(engine::EdgeInsets{start, 0, 0, 0},
                                  make<engine::Align>(engine::Alignment::centerLeft(),
                                                      make<NotificationActionButton>(*item))));
    }
    return make<Scaffold>(make<SimplePageBody>(true, std::move(children)),
                          l10n.platformNotificationDetail());
}

ViewPtr NotificationActionButton::build(engine::BuildContext& context) const {
    if (!hasNotificationAction(item)) {
        return make<engine::SizedBox>(0.0, 0.0);
    }
    const AppLocalizations l10n = AppLocalizations::of(context);
    const QString label = item.action.label && !item.action.label->empty()
                              ? QString::fromStdString(*item.action.label)
                              : l10n.platformNotificationViewDetails();
    orlith::LabelButtonOptions b;
    engine::BuildContext* here = &context;
    // The handler outlives this view's build, so it takes its own copy of the action.
    PlatformNotificationAction action = item.action;
    b.onTap = [here, action] {
        // The root context is fetched before the page is popped, and it alone is used afterwards,
        // so the action does not depend on the context of a page that is closing.
        engine::BuildContext* root = platformRootContext();
        if (engine::NavigatorState* n = engine::Navigator::of(*here)) {
            n->maybePop();
        }
        if (root && root->mounted()) {
            openPlatformNotificationAction(*root, action).detach();
        }
    };
    return make<orlith::TextButton>(b, make<engine::Text>(label),
                                    engine::valueKey(QStringLiteral("notification-action")));
}

ViewPtr NotificationTag::build(engine::BuildContext& context) const {
    const orlith::ColorScheme& scheme = schemeOf(context);
    engine::TextStyle style = simpleTextStyleOf(context, SimpleTextStyle::badge, false, true);
    style.color = orlith::toEngineColor(scheme.onErrorContainer);
    // The radius is far larger than half the height of the tag, which gives fully round ends
    // whatever the text size.
    return make<engine::ClipRRect>(
        engine::Radius::circular(999),
        make<engine::ColoredBox>(
            orlith::toEngineColor(scheme.errorContainer),
            make<engine::Padding>(engine::EdgeInsets::symmetric(7, 2), plainText(text, style, 1))));
}

}  // namespace velquin
