#pragma once
// The basic application view under the kit's root: the application's title and colour, the
// localisation scope for the resolved locale, the default text style, the default shortcuts
// and actions, and the root navigator, which the app's builder may wrap.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "engine/navigation/routes.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "orlith_ui/localizations.h"

namespace orlith {

// Bubbles up from the root navigator whenever whether it can pop changes, so that the host
// knows whether a system back gesture belongs to the app.
struct NavigationNotification final : engine::Notification {
    explicit NavigationNotification(bool canHandlePop) : canHandlePop(canHandlePop) {}
    bool canHandlePop;
};

// The application's title and colour, for the window and the task switcher.
class Title final : public engine::InheritedView {
public:
    Title(QString title, engine::Color color, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), title(std::move(title)), color(color) {}
    QString title;
    engine::Color color;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        const auto& o = static_cast<const Title&>(old);
        return o.title != title || o.color != color;
    }
    static const Title* maybeOf(engine::BuildContext& context);
};

class BasicApp final : public engine::StatefulView {
public:
    using NavigatorKey = std::shared_ptr<const engine::GlobalKey<engine::NavigatorState>>;
    // Makes the route of a page the application view builds itself (the home page).
    using PageRouteFactory = std::function<engine::RoutePtr(
        engine::RouteSettings, std::function<engine::ViewPtr(engine::BuildContext&)>)>;
    struct Options {
        NavigatorKey navigatorKey;
        engine::ViewPtr home;
        engine::Navigator::RouteFactory onGenerateRoute;
        std::function<bool(const NavigationNotification&)> onNavigationNotification;
        // Places the navigator (null without one) in the app's own tree.
        std::function<engine::ViewPtr(engine::BuildContext&, engine::ViewPtr)> builder;
        QString title;
        engine::Color color;
        engine::TextStyle textStyle;
        PageRouteFactory pageRouteBuilder;
        // None: the platform's locale.
        std::optional<QString> locale;
        std::vector<LocalizationsDelegatePtr> localizationsDelegates;
        // Empty: "en_US" alone.
        std::vector<QString> supportedLocales;
    };
    explicit BasicApp(Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
