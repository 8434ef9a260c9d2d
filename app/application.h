#pragma once
// Application: the app's root view. It builds the kit's root app view with the app's themes,
// locale, texts, text scale, glass, emoji font and banner placement under the screens' links,
// wraps everything under the navigator in the manager stack, and after the first frame runs the
// second half of start-up, then the 1,200-second update cycle and the deep-link listener. With
// it: three of the managers, the theme builder, the home page's route and the root media scope.

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/enum/enum.h"
#include "base/clock.h"
#include "base/task.h"
#include "engine/navigation/routes.h"
#include "engine/views/framework.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/localizations.h"
#include "orlith_ui/page_transition.h"
#include "orlith_ui/theme_data.h"
#include "platform/connectivity.h"
#include "reactive/views/consumer.h"

namespace velquin {

// What the connectivity manager hands each list of connectivity results to.
using ConnectivityCallback = std::function<base::Task<void>(const platform::ConnectivityResults&)>;

// What the root view starts after attach and stops at its end; the app's by default.
struct ApplicationHooks {
    std::function<base::Task<void>()> attach;
    // One run of the update cycle: profiles, then resources, then MITM modules.
    std::function<base::Task<void>(reactive::Container&)> autoUpdate;
    std::function<void(std::function<void()> activate, std::function<void(QUrl)> onLink)>
        startLinks;
    std::function<void()> stopLinks;
    std::function<void(int code)> exitProcess;
    // The connectivity callback the connectivity manager gets; none: the root view's own
    // network-change handling.
    ConnectivityCallback connectivityChanged;
    // What wraps the content under the navigator: the manager stack.
    std::function<engine::ViewPtr(engine::ViewPtr child, ConnectivityCallback)> wrapContent;

    static ApplicationHooks app();
};

class Application final : public engine::StatefulView {
public:
    static constexpr base::Millis kAutoUpdateInterval{1200 * 1000};
    static constexpr double kMinTextScale = 0.8;
    static constexpr double kMaxTextScale = 1.4;

    explicit Application(ApplicationHooks hooks = ApplicationHooks::app(),
                         engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), hooks(std::move(hooks)) {}
    ApplicationHooks hooks;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The locales the app speaks, in order.
    static const std::vector<QString>& supportedLocales();
};

// The app's texts and the kit's, as the kit's root view takes them.
std::vector<orlith::LocalizationsDelegatePtr> appLocalizationsDelegates();

// The fixed nesting of the manager views, outermost first, around `child`.
engine::ViewPtr buildManagerStack(engine::ViewPtr child, ConnectivityCallback onConnectivity);

// The theme for a brightness; the views that call it rebuild when its inputs change. Built
// only when the inputs (scheme, font family, locale list, platform) changed.
orlith::ThemeDataPtr watchAppTheme(reactive::ViewRef& ref, orlith::Brightness brightness);
// How many themes watchAppTheme has built (tests, benchmarks).
int appThemeBuilds();

// The home page's route: a card route with nothing behind its page at rest and no drag-back,
// its page in a semantics node that scopes the route.
class HomeRoute final : public orlith::CardLayer<engine::PageRoute> {
public:
    HomeRoute(engine::RouteSettings settings,
              std::function<engine::ViewPtr(engine::BuildContext&)> builder)
        : CardLayer(std::move(settings)), builder_(std::move(builder)) {}
    bool fillsWhenSettled() const override { return false; }
    engine::ViewPtr buildPage(engine::BuildContext& context, const engine::DoubleAnimationPtr&,
                              const engine::DoubleAnimationPtr&) override;

private:
    std::function<engine::ViewPtr(engine::BuildContext&)> builder_;
};

// "SAFE MODE" in a corner banner over the child while safe mode is on.
class AppEnvManager final : public reactive::ConsumerView {
public:
    explicit AppEnvManager(engine::ViewPtr child) : child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// Publishes the locale the texts resolved to, after the frame that shows it.
class LocaleManager final : public engine::StatefulView {
public:
    explicit LocaleManager(engine::ViewPtr child) : child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// The measuring scope for the global state, the view scope, the app's media and the view
// size reported on every layout.
class ThemeManager final : public reactive::ConsumerView {
public:
    explicit ThemeManager(engine::ViewPtr child) : child(std::move(child)) {}
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// The kit's media scope from the host: the view's size and pixel ratio, the platform's
// brightness, the app's lifecycle state and the frame rate; rebuilt when any changes.
class RootMediaQuery final : public engine::StatefulView {
public:
    explicit RootMediaQuery(engine::ViewPtr child) : child(std::move(child)) {}
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace velquin
