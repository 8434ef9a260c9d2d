/*
 * Shows the banners as a strip of 3:1 pages that turns on a timer. The carousel's state owns a
 * PageController and index_: ticks, dot picks and keyboard focus set both, while a finished scroll
 * writes the page it settled on back to index_. Turning is decided by bannerTick, a plain function
 * fed with flags the state collects. Pictures load apart from that, each page fetching and
 * decoding its own. Detached tasks can outlive their view, so both states give them a shared
 * alive_ flag that dispose() clears and that must be checked before the state is touched.
 */
#include "app/views/simple/connection_banners.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "app/common/request/http_overrides.h"
#include "app/providers/app.h"
#include "app/providers/platform_notifications.h"
#include "app/ui/app_image.h"
#include "app/views/screen_links.h"
#include "base/timer.h"
#include "engine/animation/animation.h"
#include "engine/animation/curves.h"
#include "engine/focus/focus_view.h"
#include "engine/foundation/listenable.h"
#include "engine/scrolling/page_view.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/press_surface.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/typography.h"

namespace velquin {

// Reads and changes no state; a skipped tick returns the current page with none. With three
// banners, page 0 gives 1 and animate, while page 2 gives (2 + 1) % 3 = 0 and jump. The count test
// comes first in the condition and also keeps the remainder below from dividing by zero.
BannerStep bannerTick(int current, int count, const BannerTickGates& g) {
    if (count <= 1 || !g.attached || !g.windowVisible || !g.tickersEnabled || g.opening ||
        g.animationsDisabled || g.focused) {
        return {current, BannerMove::none};
    }
    // With at least two banners next is 0 only after the last page, so the zero test is enough to
    // recognise the wrap.
    const int next = (current + 1) % count;
    return {next, next == 0 ? BannerMove::jump : BannerMove::animate};
}

// Takes in the ids alone: items "a" and "b" give "a,b", and a new title or picture URL under the
// same ids leaves the key as it was. Such a change then arrives as an update of the running
// carousel, not a restart.
QString bannerListKey(const std::vector<PlatformNotificationItem>& items) {
    QStringList ids;
    for (const PlatformNotificationItem& item : items) {
        ids << QString::fromStdString(item.id);
    }
    return ids.join(QLatin1Char(','));
}

// Takes the URL by value so the coroutine owns its copy. Refusals are reported by throwing, and
// BannerPictureState::load catches whatever comes out of here, so a failed fetch costs no more
// than the picture.
base::Task<std::string> fetchBannerImage(std::string url) {
    if (!url.starts_with("https://")) {
        throw std::invalid_argument("banner pictures come over https only");
    }
    std::shared_ptr<BrantelHttpOverrides> overrides = BrantelHttpOverrides::current();
    if (!overrides) {
        throw std::runtime_error("no HTTP client yet");
    }
    std::shared_ptr<net::HttpClient> client = overrides->createHttpClient();
    net::HttpRequest request;
    request.url = std::move(url);
    request.followRedirects = true;
    request.maxBodyBytes = ConnectionBanners::kMaxImageBytes;
    request.connectTimeout = base::Millis{15'000};
    request.receiveTimeout = base::Millis{20'000};
    net::HttpResponse response = co_await client->send(std::move(request));
    // The whole 2xx range counts as success, so a 204 passes with whatever body it has, while a
    // 304 or 404 throws.
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throw std::runtime_error("banner picture: HTTP " + std::to_string(response.statusCode));
    }
    co_return std::move(response.body);
}

namespace {

using engine::make;
using engine::ViewPtr;

// Shared by pages without a picture URL and by pictures that have not arrived, so both look the
// same. Two centred lines at most, then an ellipsis.
ViewPtr titleOf(engine::BuildContext& context, const QString& title) {
    engine::Text::Options t;
    t.style = orlith::textStyleOf(context, orlith::AppTextStyle::headline);
    t.align = engine::TextAlign::center;
    t.maxLines = 2;
    t.overflow = engine::TextOverflow::ellipsis;
    return make<engine::Center>(
        make<engine::Padding>(engine::EdgeInsets::all(16), make<engine::Text>(title, t)));
}

// The banner picture, fetched and decoded on a worker at the size it covers (at most
// kDecodeWidth pixels wide); the title while it loads and for good when it fails.
class BannerPicture final : public engine::StatefulView {
public:
    BannerPicture(std::string url, QString title, engine::Size size, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), url(std::move(url)), title(std::move(title)), size(size) {}
    std::string url;
    QString title;
    engine::Size size;  // logical pixels
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Asks for a picture whenever the URL or the pixel size changes, and swaps it in once decoded.
// wanted_ names the latest request; results of older ones are dropped.
class BannerPictureState final : public engine::State<BannerPicture> {
public:
    // Covers the first request and changes in the surroundings, such as the screen's pixel ratio;
    // didUpdateView covers a new URL or size. Both may run often, since request() ignores a
    // repeat.
    void didChangeDependencies() override { request(); }
    void didUpdateView(const BannerPicture&) override { request(); }
    // A load still running holds the same flag and sees from it that this state must not be
    // touched any more.
    void dispose() override { *alive_ = false; }
    ViewPtr build(engine::BuildContext& context) override {
        if (image_.isNull()) {
            return titleOf(context, view().title);
        }
        return make<engine::RawImage>(image_, std::nullopt, std::nullopt, engine::BoxFit::cover);
    }

private:
    // The decode's width and height in pixels for the view's size at the screen's ratio.
    std::pair<int, int> pixels() {
        const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context());
        double dpr = media ? media->devicePixelRatio : 1.0;
        const engine::Size& s = view().size;
        // Lowers the ratio instead of the width, so the height shrinks with it. A 560 wide banner
        // at ratio 2 decodes at 1120 by 374; at ratio 3 it would be 1680 wide, so the ratio drops
        // to about 2.14 and the decode to about 1200 by 400. A zero width never gets to the
        // division.
        if (s.width() * dpr > ConnectionBanners::kDecodeWidth)
            dpr = ConnectionBanners::kDecodeWidth / s.width();
        // Rounded up so the decode is not smaller than the area it covers, and at least 1 so that
        // an empty layout does not ask for a zero-sized image.
        return {std::max(1, int(std::ceil(s.width() * dpr))),
                std::max(1, int(std::ceil(s.height() * dpr)))};
    }
    // Compares in whole pixels, so a layout change that rounds to the same size starts nothing.
    // wanted_ is kept after a failure too, which is why a rebuild does not fetch a broken picture
    // again until its URL or size changes.
    void request() {
        const auto wanted = std::make_pair(view().url, pixels());
        if (wanted_ == wanted)
            return;
        wanted_ = wanted;
        // The shown picture stays until the one at the new size is there.
        load(alive_, wanted).detach();
    }
    // The flag and the request are taken by value, as the coroutine may run on after the state is
    // gone. After a suspension no member may be read before the flag has been checked.
    base::Task<void> load(std::shared_ptr<bool> alive,
                          std::pair<std::string, std::pair<int, int>> wanted) {
        QImage image;
        try {
            // The cache answers a size decoded before; the bytes are not kept.
            const ImageSource cached = ImageSource::data(QString::fromStdString(wanted.first), {});
            if (auto hit = cachedRasterImage(cached, wanted.second.first, wanted.second.second)) {
                image = *hit;
            } else {
                std::string bytes = co_await fetchBannerImage(wanted.first);
                // Names the source by its URL and passes the same width and height as the lookup
                // above, so a later request for that size can be answered from the cache.
                image = co_await precacheAppImage(
                    ImageSource::data(QString::fromStdString(wanted.first),
                                      QByteArray::fromStdString(bytes)),
                    wanted.second.first, wanted.second.second);
            }
        } catch (...) {
            // The task is detached and has no caller to receive the exception. Leaving image_
            // alone keeps the earlier picture, or the title if there was none.
            co_return;
        }
        // The flag has to be tested first, because wanted_ belongs to the state. The comparison
        // drops late results: if the banner is resized during a fetch, wanted_ already holds the
        // new size and the old decode no longer matches.
        if (*alive && wanted_ == wanted && !image.isNull()) {
            setState([&] { image_ = std::move(image); });
        }
    }
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The last URL and pixel size asked for, loaded or not; empty before the first request.
    std::optional<std::pair<std::string, std::pair<int, int>>> wanted_;
    QImage image_;
};

std::shared_ptr<engine::StateBase> BannerPicture::createState() const {
    return std::make_shared<BannerPictureState>();
}

// The configuration of one carousel. An unset windowVisible counts as visible, and an unset open
// makes taps do nothing.
class BannerCarousel final : public engine::StatefulView {
public:
    using Open = std::function<base::Task<void>(const PlatformNotificationItem&)>;
    BannerCarousel(std::vector<PlatformNotificationItem> items, bool indicators,
                   std::function<bool()> windowVisible, Open open, engine::KeyPtr key)
        : StatefulView(std::move(key)),
          items(std::move(items)),
          indicators(indicators),
          windowVisible(std::move(windowVisible)),
          open(std::move(open)) {}
    std::vector<PlatformNotificationItem> items;
    bool indicators;
    // A function and not a value, so that a tick gets the answer of that moment and not the one
    // from the last build.
    std::function<bool()> windowVisible;
    Open open;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class BannerCarouselState final : public engine::State<BannerCarousel> {
public:
    // A single banner gets no timer. Looking at the count once is enough, because
    // ConnectionBanners keys the carousel by its banner ids, and another list starts another
    // state.
    void initState() override {
        controller_ = std::make_shared<engine::PageController>();
        if (view().items.size() > 1) {
            timer_.startPeriodic(base::Millis{ConnectionBanners::kTurnSeconds * 1000},
                                 [this] { tick(); });
        }
    }
    // The timer's callback holds a bare this, so it has to stop here; the flag does the same job
    // for a run() still waiting on its action.
    void dispose() override {
        timer_.stop();
        *alive_ = false;
    }
    // Keeps both settings in fields for tick() and moveTo(), which run outside a build. Without
    // media data, animations count as enabled.
    void didChangeDependencies() override {
        tickersEnabled_ = engine::TickerMode::of(context());
        const orlith::MediaQueryData* media = orlith::MediaQuery::maybeOf(context());
        animationsDisabled_ = media && media->disableAnimations;
    }

    ViewPtr build(engine::BuildContext&) override {
        const int count = int(view().items.size());
        ViewPtr pager = make<engine::LayoutBuilder>(
            [this, count](engine::BuildContext& c, const engine::BoxConstraints& constraints) {
                // Where the parent sets no width limit, 360 is assumed, giving a height of 120.
                const double width = constraints.hasBoundedWidth() ? constraints.maxWidth : 360;
                // Also the sign that a layout has happened: tick() treats a width of 0 as not
                // attached and does not turn.
                width_ = width;
                const double height = width / 3;
                std::vector<ViewPtr> pages;
                for (int i = 0; i < count; ++i) {
                    pages.push_back(page(c, i, width, height));
                }
                auto pageView = std::make_shared<engine::PageView>(std::move(pages), controller_);
                // The user took the pages over: the carousel no longer turns on its own.
                ViewPtr watched =
                    make<engine::NotificationListener<engine::UserScrollNotification>>(
                        [this](const engine::UserScrollNotification& n) {
                            // An idle direction is no movement by the user and leaves the timer
                            // alone. After any other the carousel stays manual, since the timer is
                            // started in initState alone.
                            if (n.direction != engine::ScrollDirection::idle) {
                                timer_.stop();
                            }
                            return false;
                        },
                        pageView);
                watched = make<engine::NotificationListener<engine::ScrollEndNotification>>(
                    [this](const engine::ScrollEndNotification&) {
                        // Brings the dots in line after a swipe, which moves the controller
                        // without touching index_. The position is fractional, so 1.6 rounds to
                        // page 2.
                        if (auto at = controller_->page()) {
                            setIndex(int(std::lround(*at)));
                        }
                        return false;
                    },
                    watched);
                // Its own boundary: a turn repaints the pages, not the whole page they sit on.
                watched = make<engine::RepaintBoundary>(watched);
                return make<engine::SizedBox>(width, height, watched);
            });
        std::vector<ViewPtr> column{pager};
        if (view().indicators && count > 1) {
            // Only the dots follow a turn's index, in a boundary of their own: the page around
            // them is neither laid out nor drawn again.
            column.push_back(make<engine::RepaintBoundary>(make<engine::AnimatedBuilder>(
                index_, [this](engine::BuildContext& c, const ViewPtr&) { return dots(c); })));
        }
        engine::FlexConfig c = engine::columnConfig();
        c.mainAxisSize = engine::MainAxisSize::min;
        c.crossAxisAlignment = engine::CrossAxisAlignment::stretch;
        // Spans the pages and the dots, so focus on either sets focused_ and holds back the
        // timer's turns until it leaves.
        return make<engine::Focus>(watchFocus([this](bool has) { focused_ = has; }),
                                   engine::column(std::move(column), c));
    }

private:
    // Builds one page: a pressable card filled by the picture, or by the title when the item has
    // no picture URL.
    ViewPtr page(engine::BuildContext& context, int i, double width, double height) {
        const PlatformNotificationItem& item = view().items[size_t(i)];
        const QString title = QString::fromStdString(item.title);
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        orlith::PressSurfaceOptions press;
        press.color = orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::card, scheme);
        press.shape = orlith::AppShape::all(20);
        press.look = orlith::PressLook::ink;
        press.clipsChild = true;
        press.childFills = true;
        // Keeps the index, not the item, so a tap opens what the list holds at that position when
        // it is pressed.
        press.onPressed = [this, i] { openAt(i); };
        ViewPtr picture =
            item.imageUrl ? make<BannerPicture>(*item.imageUrl, title, engine::Size(width, height))
                          : titleOf(context, title);
        engine::SemanticsConfiguration sem;
        sem.label = title;
        sem.annotatesChild = true;  // names the pressable surface itself
        // A banner reached with the keyboard is turned to, so its focus ring shows.
        return make<engine::Focus>(
            watchFocus([this, i](bool has) {
                // Focus on the page already shown must not start another move. The timer keeps
                // running here, unlike after a dot press: focused_ blocks its ticks, and turning
                // goes on once focus leaves.
                if (has && index_->value() != i) {
                    moveTo(i);
                }
            }),
            make<engine::Semantics>(sem, make<orlith::PressSurface>(
                                             press, make<engine::SizedBox>(width, height, picture),
                                             engine::valueKey(QStringLiteral("connection-banner-") +
                                                              QString::number(i)))));
    }

    // A node that takes no focus itself and hears when focus comes to or leaves its subtree.
    static engine::FocusOptions watchFocus(std::function<void(bool)> onFocusChange) {
        engine::FocusOptions o;
        o.canRequestFocus = false;
        o.skipTraversal = true;
        o.includeSemantics = false;
        o.onFocusChange = std::move(onFocusChange);
        return o;
    }

    // Runs again for each new value of index_, so the highlighted dot follows a turn without a
    // setState on the carousel.
    ViewPtr dots(engine::BuildContext& context) {
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        std::vector<ViewPtr> row;
        for (size_t i = 0; i < view().items.size(); ++i) {
            const bool current = int(i) == index_->value();
            engine::BoxDecoration dot;
            dot.color = orlith::toEngineColor(current ? scheme.primary
                                                      : scheme.onSurfaceVariant.withAlpha(0.35f));
            dot.shape = engine::BoxShape::circle;
            orlith::PressSurfaceOptions press;
            press.color = orlith::Color(0, 0, 0, 0);
            press.shape = orlith::AppShape::pill();
            press.look = orlith::PressLook::ink;
            // Makes the dot easier to hit: 8 on each side of a 6 wide dot gives a target of 22 by
            // 22.
            press.padding = engine::EdgeInsets::all(8);
            press.onPressed = [this, i] {
                // Picking a page is taking over, as with a swipe, so automatic turning ends for
                // this state.
                timer_.stop();
                moveTo(int(i));
            };
            engine::SemanticsConfiguration sem;
            sem.isSelected = current;
            sem.label = QString::fromStdString(view().items[i].title);
            sem.annotatesChild = true;
            row.push_back(make<engine::Semantics>(
                sem, make<orlith::PressSurface>(
                         press, make<engine::SizedBox>(6.0, 6.0, make<engine::DecoratedBox>(dot)),
                         engine::valueKey(QStringLiteral("connection-banner-dot-") +
                                          QString::number(i)))));
        }
        engine::FlexConfig r = engine::rowConfig(engine::MainAxisAlignment::center);
        return engine::row(std::move(row), r);
    }

    // Collects the gates afresh on each tick. A closed gate does not stop the timer, so turning
    // resumes with the first tick after it opens.
    void tick() {
        if (!mounted()) {
            return;
        }
        BannerTickGates g;
        g.attached = width_ > 0;
        g.windowVisible = view().windowVisible ? view().windowVisible() : true;
        g.tickersEnabled = tickersEnabled_;
        g.opening = opening_;
        g.animationsDisabled = animationsDisabled_;
        g.focused = focused_;
        const BannerStep step = bannerTick(index_->value(), int(view().items.size()), g);
        if (step.move == BannerMove::animate) {
            moveTo(step.page);
        } else if (step.move == BannerMove::jump) {
            // Animating from the last page to the first would run backwards past the pages
            // between, so the wrap is a cut.
            jumpTo(step.page);
        }
    }

    // Without an attached page view just the index moves, and the dots still show the page asked
    // for.
    void jumpTo(int page) {
        if (controller_->hasClients()) {
            controller_->jumpToPage(page);
        }
        setIndex(page);
    }

    // Needs at least one item, because the clamp's upper bound would otherwise be -1;
    // ConnectionBanners::build creates no carousel for an empty list.
    void moveTo(int page) {
        page = std::clamp(page, 0, int(view().items.size()) - 1);
        if (animationsDisabled_ || !controller_->hasClients()) {
            jumpTo(page);
            return;
        }
        controller_->animateToPage(page, std::chrono::milliseconds(ConnectionBanners::kMoveMillis),
                                   engine::curves::easeOutCubic);
        // Set as the animation starts, so the dots show the target at once; the scroll's end later
        // writes the page it really reached.
        setIndex(page);
    }

    void setIndex(int page) { index_->setValue(page); }

    // One action at a time for the whole carousel: until it ends, further taps on any banner are
    // ignored and ticks do not turn the page.
    void openAt(int i) {
        if (opening_ || !view().open) {
            return;
        }
        opening_ = true;
        run(alive_, view().open, view().items[size_t(i)], this).detach();
    }

    // Static, with the function and the item passed by value, so the action can finish after the
    // carousel has been rebuilt with other items or removed. self may be used only while alive
    // holds true.
    static base::Task<void> run(std::shared_ptr<bool> alive, BannerCarousel::Open open,
                                PlatformNotificationItem item, BannerCarouselState* self) {
        // Clears opening_ from a destructor, so it happens when the action throws as well as when
        // it returns. Without that, one failed action would block later taps and turns.
        struct Clear {
            std::shared_ptr<bool> alive;
            BannerCarouselState* self;
            ~Clear() {
                if (*alive) {
                    self->opening_ = false;
                }
            }
        } clear{alive, self};
        co_await open(item);
    }

    engine::PageControllerPtr controller_;
    base::Timer timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The page last asked for or settled on, as a whole number. Ticks count on from here, not from
    // the controller's position, which is fractional during a scroll.
    std::shared_ptr<engine::ValueNotifier<int>> index_ =
        std::make_shared<engine::ValueNotifier<int>>(0);
    bool opening_ = false;
    bool tickersEnabled_ = true;
    bool animationsDisabled_ = false;
    bool focused_ = false;
    double width_ = 0;
};

std::shared_ptr<engine::StateBase> BannerCarousel::createState() const {
    return std::make_shared<BannerCarouselState>();
}

}  // namespace

ViewPtr ConnectionBanners::build(engine::BuildContext& context, reactive::ViewRef& ref) const {
    // Selects just the banners out of the notification state, the one part this view draws.
    const std::vector<PlatformNotificationItem> banners =
        ref.watch(platformNotificationsProvider,
                  [](const PlatformNotificationState& s) { return s.banners; });
    if (banners.empty()) {
        // Takes no room, and keeps the carousel from being built without items, which moveTo()
        // relies on.
        return make<engine::SizedBox>(0.0, 0.0);
    }
    // Read when asked and not watched, so hiding the window does not rebuild the strip.
    auto visible = [&ref] { return ref.read(appVisibleProvider); };
    // A tap runs the banner's notification action (ScreenLinks::notifications.openBanner).
    BannerCarousel::Open open =
        [&context, &ref, link = ScreenLinks::of(context).notifications.openBanner](
            const PlatformNotificationItem& item) { return link(context, ref, item); };
    // Caps the strip at 560 wide, and so the pages at about 187 high, as their height is a third
    // of the width.
    return make<engine::Center>(make<engine::ConstrainedBox>(
        engine::BoxConstraints(0, 560, 0, engine::kInfinity),
        make<engine::Padding>(engine::EdgeInsets{0, 14, 0, 0},
                              make<BannerCarousel>(banners, indicators, visible, std::move(open),
                                                   engine::valueKey(bannerListKey(banners))))));
}

}  // namespace velquin
