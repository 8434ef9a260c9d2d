/*
 * Hosts one browser view inside a page scaffold and keeps it in step with what the page shows.
 * WebViewState works in stages, environment, view, then document, and after a suspension it looks
 * itself up again through a weak reference before touching its fields. Engine events come back
 * through a guard bound to one generation of the view and end in setState. The state owns the
 * controller; WebViewSlot borrows it as a raw pointer and tells it, once a frame is laid out,
 * which rectangle to cover. A failure retires the view and shows a panel whose Retry prepares a
 * new one.
 */
#include "app/view_pieces/platform_web_view.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "app/l10n/app_localizations.h"
#include "app/ui/scaffold/scaffold.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/rendering/box.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/scaffold.h"
#include "orlith_ui/tonal_button.h"
#include "orlith_ui/typography.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

namespace {

// Built on the first call and shared from then on. The first stroke runs clockwise from (19, 12)
// to (16.9, 7) on a circle of radius 7 around (12, 12); the second is the arrowhead, with its
// corner at (17.5, 7.5).
const orlith::GlyphPtr& refreshGlyph() {
    static const orlith::GlyphPtr g = std::make_shared<const orlith::Glyph>(
        std::vector<orlith::GlyphShapePtr>{
            std::make_shared<const orlith::GlyphPath>(orlith::GlyphRole::line, false,
                                                      QStringLiteral("M19 12A7 7 0 1 1 16.9 7")),
            std::make_shared<const orlith::GlyphPath>(orlith::GlyphRole::line, false,
                                                      QStringLiteral("M17.5 3.5V7.5H13.5"))},
        false);
    return g;
}

orlith::IconButtonData action(orlith::GlyphPtr glyph, std::function<void()> fn, QString tooltip) {
    orlith::IconButtonData data;
    data.glyph = std::move(glyph);
    data.onPressed = std::make_shared<const std::function<void()>>(std::move(fn));
    data.tooltip = std::move(tooltip);
    return data;
}

// The bare class name for a failure code: "std::runtime_error" becomes "runtime_error". When
// demangling fails the raw type name is used, so the result still names the type.
std::string typeNameOf(const std::exception& error) {
    int status = 0;
    char* raw = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : typeid(error).name();
    // The demangler allocates with malloc, so the buffer is released with free, after its text has
    // been copied into name. On failure raw is null, which free accepts.
    std::free(raw);
    if (const auto colon = name.rfind("::"); colon != std::string::npos)
        name = name.substr(colon + 2);
    return name;
}

// Where the engine's native view goes: the rectangle this box takes in the window, placed
// after every frame it is built in; hidden while another route lies over the page, and until
// `shown` (the native view lies over everything drawn here, the activity indicator too).
class WebViewSlot final : public engine::StatefulView {
public:
    WebViewSlot(platform::WebViewController* controller, bool shown, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), controller(controller), shown(shown) {}
    platform::WebViewController* controller;
    bool shown;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Bridges layout and the native view: build only queues place(), because the box has no final
// position or size until the frame is done. What it draws is a placeholder text, or an empty box
// when the controller has none.
class WebViewSlotState final : public engine::State<WebViewSlot> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        // The callback may run after this state is gone, so it holds a weak reference and checks
        // mounted() before it reads the context.
        auto self = weak(this);
        context.addPostFrameCallback([self] {
            if (auto* s = self.get(); s && s->mounted())
                s->place();
        });
        const QString text = view().controller ? view().controller->placeholderText() : QString();
        if (text.isEmpty())
            return make<engine::SizedBox>(std::nullopt, std::nullopt);
        const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
        engine::Container::Options box;
        box.decoration = engine::BoxDecoration{};
        box.decoration->color = orlith::toEngineColor(scheme.surfaceContainerLow);
        engine::Text::Options o;
        o.style = orlith::textStyleOf(context, orlith::AppTextStyle::headline);
        o.align = engine::TextAlign::center;
        return make<engine::Container>(box, make<engine::Center>(make<engine::Text>(text, o)),
                                       engine::valueKey(QStringLiteral("web-view-placeholder")));
    }
    // The native view is not part of the drawn tree, so removing this slot would not take it off
    // the window; it has to be hidden explicitly. The controller must still be alive here, which
    // is why retire() keeps it instead of destroying it.
    void dispose() override {
        if (view().controller)
            view().controller->place({}, false);
    }

private:
    void place() {
        platform::WebViewController* controller = view().controller;
        if (!controller)
            return;
        // Without a render box there is no rectangle to give, so the view is hidden rather than
        // left at its last place.
        auto* box = dynamic_cast<engine::RenderBox*>(context().findRenderObject());
        if (!box) {
            controller->place({}, false);
            return;
        }
        // The box's corner in window coordinates plus its size: a box of 300 by 144 whose corner
        // lies at (0, 56) gives the rectangle (0, 56, 300, 144).
        const engine::Offset origin = box->localToGlobal(engine::Offset(0, 0));
        const engine::Size size = box->size();
        engine::ModalRoute* route = engine::ModalRoute::of(context());
        // A slot outside any modal route has nothing that could cover it and counts as current.
        const bool visible = view().shown && (route == nullptr || route->isCurrent());
        controller->place(QRectF(origin.x(), origin.y(), size.width(), size.height()), visible);
    }
};

std::shared_ptr<engine::StateBase> WebViewSlot::createState() const {
    return std::make_shared<WebViewSlotState>();
}

// Holds the page through preparing, loading, showing and failing. controller_ is null until a view
// has been created and again once it is retired, so code that uses it checks for null first.
class WebViewState final : public engine::State<PlatformWebView> {
public:
    void initState() override {
        current_ = view().options.origin;
        prepare().detach();
    }
    void dispose() override {
        // Raising the generation first makes the event guard turn down anything the engine reports
        // while its objects are torn down. The views then go before the environment that created
        // them.
        ++generation_;
        controller_.reset();
        retired_.reset();
        environment_.reset();
    }

    ViewPtr build(engine::BuildContext& context) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        auto self = weak(this);
        Scaffold::Options o;
        o.loading = loading_;
        o.onBack = [self] {
            if (auto* s = self.get(); s && s->mounted())
                s->goBack().detach();
        };
        o.onClose = [self] {
            if (auto* s = self.get(); s && s->mounted())
                s->closePage();
        };
        if (canGoBack_)
            o.actions.push_back(action(ScaffoldGlyphs::backChevron(), o.onBack, l10n.back()));
        // On the failure panel Retry takes the place of Refresh.
        if (!failed_)
            o.actions.push_back(action(
                refreshGlyph(),
                [self] {
                    if (auto* s = self.get(); s && s->mounted())
                        s->reload();
                },
                l10n.refresh()));

        std::vector<ViewPtr> layers;
        // The generation is the slot's key: a new view gets a new slot state, and the old slot's
        // dispose hides the view it was placing.
        if (!failed_ && controller_)
            layers.push_back(engine::Positioned::fill(
                make<WebViewSlot>(controller_.get(), painted_, engine::valueKey(generation_))));
        if (loading_ && !failed_)
            layers.push_back(make<engine::Center>(make<orlith::ActivityIndicator>()));
        if (failed_)
            layers.push_back(make<engine::Center>(failurePanel(context, l10n)));
        ViewPtr body = make<orlith::AppBarClearance>(make<engine::Stack>(
            std::move(layers), engine::Alignment::center(), engine::StackFit::expand));
        return make<Scaffold>(std::move(body), view().options.title, std::move(o));
    }

private:
    // The message, the code if there is one, Retry, and the browser link when the page was given a
    // callback for it. The caller shows it in place of the view and the activity indicator.
    ViewPtr failurePanel(engine::BuildContext& context, const AppLocalizations& l10n) {
        auto self = weak(this);
        std::vector<ViewPtr> items;
        engine::Text::Options text;
        text.style = orlith::textStyleOf(context, orlith::AppTextStyle::body);
        text.align = engine::TextAlign::center;
        items.push_back(make<engine::Text>(l10n.platformRequestFailed(), text));
        if (code_) {
            engine::Text::Options small;
            small.style = orlith::textStyleOf(context, orlith::AppTextStyle::footnote);
            small.style.color = orlith::toEngineColor(
                orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant);
            items.push_back(make<engine::Text>(*code_, small,
                                               engine::valueKey(QStringLiteral("web-view-code"))));
        }
        items.push_back(make<engine::SizedBox>(std::nullopt, 4.0));
        items.push_back(make<orlith::TonalButton>(
            orlith::TonalButtonSize::section, nullptr, l10n.retry(),
            [self] {
                if (auto* s = self.get(); s && s->mounted())
                    s->prepare().detach();
            },
            engine::valueKey(QStringLiteral("web-view-retry"))));
        if (view().options.openExternally) {
            orlith::LabelButtonOptions b;
            b.onTap = view().options.openExternally;
            items.push_back(make<orlith::TextButton>(
                b, engine::text(l10n.openInBrowser()),
                engine::valueKey(QStringLiteral("web-view-open-in-browser"))));
        }
        return make<engine::Padding>(
            engine::EdgeInsets::symmetric(24, 0),
            engine::column(std::move(items),
                           engine::columnConfig(engine::MainAxisAlignment::center,
                                                engine::CrossAxisAlignment::center,
                                                engine::MainAxisSize::min, 12)));
    }

    std::shared_ptr<platform::WebEngine> engine() const {
        return view().options.engine ? view().options.engine : platform::systemWebEngine();
    }

    // Brings the page from any state to a fresh view: used on opening, by Retry, and by Refresh
    // when there is no view. Calls made while one is running return at once, so two views are
    // never prepared side by side. Each way out after that must clear preparing_, or later calls
    // would do nothing.
    base::Task<void> prepare() {
        if (preparing_)
            co_return;
        preparing_ = true;
        auto self = weak(this);
        // Clears the old outcome before the first wait, so the panel gives way to the indicator at
        // once and the old view is already hidden while the new one is made.
        setState([this] {
            failed_ = false;
            code_.reset();
            loading_ = true;
            retire();
            canGoBack_ = false;
        });
        std::exception_ptr error;
        try {
            // The environment is kept once it has been created: a retry after a failed page load
            // goes straight to building a view. If the runtime check or the creation failed, the
            // member is still null and the whole sequence runs again.
            if (!environment_) {
                std::shared_ptr<platform::WebEngine> engine = this->engine();
                if (!engine->availableVersion())
                    throw platform::WebViewError("RuntimeUnavailable",
                                                 "WebView2 runtime unavailable");
                // Copied before the first wait, so the folder, the identity and the storage mode
                // all come from the same set of options even if the view is replaced meanwhile.
                const PlatformWebView::Options options = view().options;
                base::Task<std::filesystem::path> lookup = AppPath::supportDirectory();
                std::filesystem::path support = co_await std::move(lookup);
                // The page may have been closed during the wait. From here on members are reached
                // through the fresh pointer s, not through this.
                auto* s = self.get();
                if (!s || !s->mounted()) {
                    if (s)
                        s->preparing_ = false;
                    co_return;
                }
                const std::filesystem::path folder = support / options.storageName;
                // Has to come before createEnvironment, which opens the folder.
                if (options.storageIdentity)
                    platform::claimWebStorage(folder, *options.storageIdentity);
                base::Task<std::shared_ptr<platform::WebEnvironment>> create =
                    engine->createEnvironment(folder, options.offTheRecord);
                std::shared_ptr<platform::WebEnvironment> environment = co_await std::move(create);
                s = self.get();
                if (!s || !s->mounted()) {
                    if (s)
                        s->preparing_ = false;
                    co_return;
                }
                s->environment_ = std::move(environment);
            }
            auto* s = self.get();
            if (!s || !s->mounted()) {
                if (s)
                    s->preparing_ = false;
                co_return;
            }
            // Awaited inside the try block, so a failure to create the view ends in the same panel
            // as a missing runtime.
            base::Task<void> build = s->buildWebView();
            co_await std::move(build);
        } catch (...) {
            error = std::current_exception();
        }
        auto* s = self.get();
        if (!s)
            co_return;
        if (error) {
            commonPrint.log("WebView preparation failed: " + compactError(error));
            if (s->mounted()) {
                // The suffix tells the causes apart: a WebViewError gives its own code, as in
                // "WV_INIT_RuntimeUnavailable"; another standard exception gives its class, as in
                // "WV_INIT_runtime_error"; anything else gives "WV_INIT_Unknown".
                std::string code = "WV_INIT_";
                try {
                    std::rethrow_exception(error);
                } catch (const platform::WebViewError& e) {
                    code += e.code();
                } catch (const std::exception& e) {
                    code += typeNameOf(e);
                } catch (...) {
                    code += "Unknown";
                }
                s->setState([s, &code] {
                    s->failed_ = true;
                    s->loading_ = false;
                    s->code_ = QString::fromStdString(code);
                });
            }
        }
        s->preparing_ = false;
    }

    // Creates the view from the ready environment and starts its first load, without waiting for
    // that load to end. Exceptions from creating the view pass to prepare(); load failures arrive
    // through the events or through loadHtmlOrigin.
    base::Task<void> buildWebView() {
        const int generation = ++generation_;
        // A new view has painted nothing yet, so its slot keeps it hidden until the first
        // loadStopped.
        painted_ = false;
        auto self = weak(this);
        // Gives the state only while it is mounted and this view is the newest. If a retry has
        // raised generation_ to 2, an event from view 1 gets null and is dropped, so it cannot
        // change the new view's page.
        auto live = [self, generation]() -> WebViewState* {
            auto* s = self.get();
            return s && s->mounted() && s->generation_ == generation ? s : nullptr;
        };
        platform::WebViewOptions options;
        options.origin = view().options.origin;
        options.events.loadStarted = [live] {
            if (auto* s = live())
                s->setState([s] { s->loading_ = true; });
        };
        // The first finished load uncovers the view. A stop that arrives after a failure leaves
        // failed_ set, so the panel stays.
        options.events.loadStopped = [live] {
            if (auto* s = live()) {
                s->setState([s] {
                    s->loading_ = false;
                    s->painted_ = true;
                });
                s->refreshNavigationState().detach();
            }
        };
        options.events.historyUpdated = [live](std::optional<QUrl> address) {
            if (auto* s = live()) {
                if (address)
                    s->current_ = *address;
                s->refreshNavigationState().detach();
            }
        };
        // Status 503 gives "WV_HTTP_503".
        options.events.httpError = [live](int status) {
            if (auto* s = live())
                s->showFailure(QStringLiteral("WV_HTTP_%1").arg(status));
        };
        options.events.loadError = [live](QString kind) {
            if (auto* s = live()) {
                commonPrint.log("WebView document failed: " + kind);
                s->showFailure(QStringLiteral("WV_LOAD_") + kind);
            }
        };
        // The local copy keeps the environment alive while the view is being created, even if the
        // page is disposed and drops its own reference.
        std::shared_ptr<platform::WebEnvironment> environment = environment_;
        base::Task<std::unique_ptr<platform::WebViewController>> create =
            environment->createView(std::move(options));
        std::unique_ptr<platform::WebViewController> controller = co_await std::move(create);
        auto* s = live();
        // The page was closed, or a newer view was begun, during the wait; the controller just
        // created is still owned by the local pointer and is destroyed on return.
        if (!s)
            co_return;
        // Must come before the next two calls: loadHtmlOrigin reports a failure only for the
        // controller stored here, and refreshNavigationState does nothing without one.
        s->setState([s, &controller] { s->controller_ = std::move(controller); });
        s->loadHtmlOrigin(s->controller_.get()).detach();
        s->refreshNavigationState().detach();
    }

    // Runs detached, so nobody awaits its exceptions; it turns them into the "WV_NAV" panel
    // itself. The document and origin are copied first, so the load does not depend on the view's
    // options staying put.
    base::Task<void> loadHtmlOrigin(platform::WebViewController* controller) {
        auto self = weak(this);
        const QByteArray html = view().options.document.toUtf8();
        const QUrl origin = view().options.origin;
        try {
            base::Task<void> load = controller->loadDocument(html, origin);
            co_await std::move(load);
        } catch (...) {
            commonPrint.log("WebView navigation failed: " + compactError(std::current_exception()));
            auto* s = self.get();
            // A failure of a view that has since been replaced or retired is logged but not shown.
            if (s && s->controller_.get() == controller)
                s->showFailure(QStringLiteral("WV_NAV"));
        }
    }

    // Asks the engine for its history state and address, and applies both in one setState. The
    // controller can be replaced during either wait, so after each one the stored pointer is
    // compared before it is used again.
    base::Task<void> refreshNavigationState() {
        if (!controller_ || !mounted())
            co_return;
        auto self = weak(this);
        platform::WebViewController* controller = controller_.get();
        const bool back = co_await controller->canGoBack();
        auto* s = self.get();
        if (!s || !s->mounted() || s->controller_.get() != controller)
            co_return;
        const std::optional<QUrl> address = co_await controller->currentAddress();
        s = self.get();
        if (!s || !s->mounted() || s->controller_.get() != controller)
            co_return;
        s->setState([s, back, &address] {
            s->canGoBack_ = back;
            if (address)
                s->current_ = *address;
        });
    }

    // Where failures after preparation end up. A later failure replaces the code of an earlier
    // one, and retiring a view that is already gone does nothing.
    void showFailure(QString code) {
        if (!mounted())
            return;
        setState([this, &code] {
            failed_ = true;
            code_ = std::move(code);
            loading_ = false;
            retire();
            canGoBack_ = false;
        });
    }

    // The engine may still be inside one of the view's calls: the old view goes away with
    // the next preparation or the page.
    void retire() {
        if (controller_) {
            // Hidden now rather than at the next build, or the native view would cover the failure
            // panel until then.
            controller_->place({}, false);
            retired_ = std::move(controller_);
        }
    }

    // Steps back in the document's history if it has one, and otherwise closes the page. It asks
    // the engine instead of reading canGoBack_, which may lag behind the last navigation. While
    // preparing or after a failure there is no view, so Back closes the page.
    base::Task<void> goBack() {
        auto self = weak(this);
        if (controller_) {
            platform::WebViewController* controller = controller_.get();
            const bool back = co_await controller->canGoBack();
            auto* s = self.get();
            if (s && s->mounted() && s->controller_.get() == controller && back) {
                controller->goBack();
                co_return;
            }
        }
        if (auto* s = self.get(); s && s->mounted())
            s->closePage();
    }

    void closePage() {
        if (engine::NavigatorState* navigator = engine::Navigator::of(context()))
            navigator->maybePop();
    }

    // During preparation there is no controller either; the call then reaches prepare(), which
    // returns at once, so pressing Refresh early is harmless.
    void reload() {
        if (!controller_) {
            prepare().detach();
            return;
        }
        controller_->reload();
    }

    std::shared_ptr<platform::WebEnvironment> environment_;
    std::unique_ptr<platform::WebViewController> controller_;
    // Holds at most one view: retiring another destroys the one before it. It also keeps the raw
    // pointer in a slot that has not been rebuilt yet valid.
    std::unique_ptr<platform::WebViewController> retired_;
    // Raised for each new view and on dispose; it serves both the event guard and the slot's key.
    int generation_ = 0;
    QUrl current_;
    bool preparing_ = false;
    bool loading_ = true;
    // The current view has finished a load: until then it stays hidden, a blank page.
    bool painted_ = false;
    bool failed_ = false;
    std::optional<QString> code_;
    bool canGoBack_ = false;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformWebView::createState() const {
    return std::make_shared<WebViewState>();
}

}  // namespace velquin
