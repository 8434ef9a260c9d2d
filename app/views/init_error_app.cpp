/*
 * Builds a small app of its own around a single page that shows the start-up error.
 * InitErrorApp::build makes the themes and hands a copy of itself to the page, whose state reads
 * the error and the two actions from that copy. Both buttons start a detached coroutine, and one
 * busy flag lets only one of them run. A successful clear goes on to the exit action, while a
 * failed one frees the buttons and adds its reason to the page.
 */
#include "app/views/init_error_app.h"

#include "app/application.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "app/view_pieces/plain_surface.h"
#include "engine/views/basic.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;

// Passed as an ARGB value to both colour schemes, so the light and the dark theme derive from the
// same colour.
constexpr uint32_t kSeed = 0xFFF47735u;

// Draws the filled form in primary with onPrimary text, the other as primary text inside a
// one-unit outline. The opaque hit test makes the padding take taps too, not just the label.
ViewPtr button(QString label, bool filled, std::function<void()> onTap,
               const orlith::ColorScheme& scheme, engine::BuildContext& context) {
    engine::TextStyle style = orlith::textStyleOf(context, orlith::AppTextStyle::body, true);
    style.color = orlith::toEngineColor(filled ? scheme.onPrimary : scheme.primary);
    engine::BoxDecoration box;
    box.borderRadius = engine::Radius::circular(20);
    if (filled) {
        box.color = orlith::toEngineColor(scheme.primary);
    } else {
        box.border = engine::BorderSide{orlith::toEngineColor(scheme.outline), 1};
    }
    engine::GestureCallbacks tap;
    tap.onTap = std::move(onTap);
    return make<engine::GestureDetector>(
        tap,
        make<engine::DecoratedBox>(box,
                                   make<engine::Padding>(engine::EdgeInsets::symmetric(24, 10),
                                                         engine::text(std::move(label), style))),
        engine::HitTestBehavior::opaque);
}

// Holds a copy of the InitErrorApp, so the strings and actions stay valid however long the
// original view lives.
class ErrorPage final : public engine::StatefulView {
public:
    explicit ErrorPage(const InitErrorApp& app) : app(app) {}
    InitErrorApp app;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class ErrorPageState final : public engine::State<ErrorPage> {
public:
    ViewPtr build(engine::BuildContext& context) override {
        const orlith::ColorScheme& scheme = orlith::Theme::of(context)->scheme();
        // The fallback gives the page its texts even where the context has no localizations.
        // value_or evaluates its argument either way, so currentAppLocalizations() runs on every
        // build.
        const AppLocalizations l10n =
            AppLocalizations::maybeOf(context).value_or(currentAppLocalizations());
        engine::TextStyle title = orlith::textStyleOf(context, orlith::AppTextStyle::title2, true);
        title.color = orlith::toEngineColor(scheme.onSurface);
        engine::TextStyle tip = orlith::textStyleOf(context, orlith::AppTextStyle::callout);
        tip.color = orlith::toEngineColor(scheme.onSurfaceVariant);
        engine::TextStyle detail = orlith::textStyleOf(context, orlith::AppTextStyle::footnote);
        detail.color = orlith::toEngineColor(scheme.error);
        detail.fontFamily = QStringLiteral("JetBrains Mono");

        engine::BoxDecoration panel;
        panel.color = orlith::toEngineColor(scheme.surfaceContainer);
        panel.borderRadius = engine::Radius::circular(12);
        engine::Text::Options errorText;
        // The line limit keeps a long error from pushing the buttons off the page.
        errorText.style = detail;
        errorText.maxLines = 8;
        errorText.overflow = engine::TextOverflow::ellipsis;
        engine::Text::Options tipText;
        tipText.style = tip;
        ViewPtr errorBox = make<engine::DecoratedBox>(
            panel, make<engine::Padding>(engine::EdgeInsets::all(12),
                                         make<engine::Text>(view().app.error, errorText)));
        auto gap = [](double h) { return make<engine::SizedBox>(std::nullopt, h); };
        // The tap handlers can outlive the state, so they hold it weakly. They cannot await, hence
        // the detached tasks.
        auto weak = this->weak(this);
        ViewPtr actions = engine::row({button(
                                           l10n.clearData(), false,
                                           [weak] {
                                               if (weak)
                                                   weak->clearData().detach();
                                           },
                                           scheme, context),
                                       make<engine::SizedBox>(12.0, std::nullopt),
                                       button(
                                           l10n.exit(), true,
                                           [weak] {
                                               if (weak)
                                                   weak->exit().detach();
                                           },
                                           scheme, context)},
                                      engine::rowConfig(engine::MainAxisAlignment::end));
        std::vector<ViewPtr> lines = {engine::text(l10n.initFailed(), title),
                                      gap(12),
                                      make<engine::Text>(l10n.initFailedTip(), tipText),
                                      gap(20),
                                      errorBox,
                                      gap(12),
                                      make<engine::Text>(l10n.clearDataAndExitTip(), tipText)};
        // Set only after a clear that failed. The lines go in before the spacer, so the buttons
        // stay at the bottom.
        if (failure_) {
            engine::TextStyle failed = tip;
            failed.color = orlith::toEngineColor(scheme.error);
            lines.push_back(gap(12));
            engine::Text::Options failedText;
            failedText.style = failed;
            lines.push_back(make<engine::Text>(l10n.clearDataFailed(*failure_), failedText));
        }
        lines.push_back(engine::spacer());
        lines.push_back(actions);
        return make<PlainSurface>(make<engine::Padding>(
            engine::EdgeInsets::symmetric(32, 40),
            engine::column(lines, engine::columnConfig(engine::MainAxisAlignment::start,
                                                       engine::CrossAxisAlignment::stretch))));
    }

private:
    // Clears, then exits; a failure stays on the page with its reason.
    base::Task<void> clearData() {
        // exit() tests the same flag, so a second tap on either button does nothing.
        if (busy_) {
            co_return;
        }
        busy_ = true;
        // The actions are copied out before the first await, as the state, and the view with it,
        // may be gone afterwards.
        auto weak = this->weak(this);
        auto clear = view().app.clearData;
        auto exitAction = view().app.exit;
        std::optional<QString> failure;
        try {
            co_await clear();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // busy_ stays true on this path: the buttons do not come back while the process is ending.
        if (!failure) {
            co_await exitAction();
            co_return;
        }
        // Reached only after a failure. The state is looked up through the weak handle, and busy_
        // is released so the user can try again.
        if (weak && weak->mounted()) {
            weak->busy_ = false;
            weak->setState([&] { weak->failure_ = failure; });
        }
    }

    // Never releases busy_, so once exiting has begun neither button starts anything more.
    base::Task<void> exit() {
        if (busy_) {
            co_return;
        }
        busy_ = true;
        auto exitAction = view().app.exit;
        co_await exitAction();
    }

    bool busy_ = false;
    // The reason of the last failed clear; it stays visible during another try until a new failure
    // replaces it.
    std::optional<QString> failure_;
};

std::shared_ptr<engine::StateBase> ErrorPage::createState() const {
    return std::make_shared<ErrorPageState>();
}

}  // namespace

ViewPtr InitErrorApp::build(engine::BuildContext&) const {
    orlith::ThemeData::Options light;
    light.colorScheme =
        orlith::seededColorScheme(orlith::Brightness::light, orlith::Color::fromArgb32(kSeed));
    orlith::ThemeData::Options dark;
    dark.colorScheme =
        orlith::seededColorScheme(orlith::Brightness::dark, orlith::Color::fromArgb32(kSeed));
    orlith::OrlithApp::Options o;
    o.title = QStringLiteral("Velquin VPN");
    o.theme = orlith::ThemeData::create(light);
    o.darkTheme = orlith::ThemeData::create(dark);
    // Bounds the text scale on this page: a scale of 2.0 is held at 1.4 and one of 0.5 is raised
    // to 0.8.
    o.minTextScale = 0.8;
    o.maxTextScale = 1.4;
    o.localizationsDelegates = appLocalizationsDelegates();
    o.supportedLocales = Application::supportedLocales();
    o.home = make<ErrorPage>(*this);
    return make<orlith::OrlithApp>(std::move(o));
}

}  // namespace velquin
