#include "app/pages/error.h"

#include <algorithm>
#include <optional>

#include "app/application.h"
#include "app/common/platform_config_loader.h"
#include "app/common/shell/dialog.h"
#include "app/core/error_messages.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "base/timer.h"
#include "engine/animation/animation.h"
#include "engine/focus/actions.h"
#include "engine/navigation/navigator.h"
#include "engine/rendering/box.h"
#include "engine/rendering/semantics.h"
#include "engine/scrolling/scrollable.h"
#include "engine/services/clipboard.h"
#include "engine/views/basic.h"
#include "engine/views/overflow_bar.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/dialog.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/orlith_app.h"
#include "orlith_ui/seeded_color_scheme.h"
#include "orlith_ui/selectable_text.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/theme_data.h"

namespace velquin {

namespace {

using engine::make;
using engine::ViewPtr;
using orlith::GlyphPtr;
using orlith::GlyphRole;
using orlith::GlyphShapePtr;
using orlith::GlyphVertex;

constexpr uint32_t kSeed = 0xFFF47735u;

GlyphShapePtr polyline(GlyphRole role, std::vector<GlyphVertex> v, bool closed) {
    return std::make_shared<const orlith::GlyphPolyline>(role, false, std::move(v), closed);
}

const GlyphPtr& warningGlyph() {
    static const GlyphPtr g = std::make_shared<const orlith::Glyph>(std::vector<GlyphShapePtr>{
        polyline(GlyphRole::body, {{12, 1.6, 3}, {21.9, 20.3, 2.5}, {2.1, 20.3, 2.5}}, true),
        polyline(GlyphRole::detail, {{12, 9}, {12, 12.1}}, false),
        std::make_shared<const orlith::GlyphCircle>(GlyphRole::detail, true, 12, 16.2, 1.4)});
    return g;
}

const GlyphPtr& broomGlyph() {
    static const GlyphPtr g = std::make_shared<const orlith::Glyph>(std::vector<GlyphShapePtr>{
        polyline(GlyphRole::line, {{20.1, 3.9}, {13.6, 10.4}}, false),
        polyline(GlyphRole::body,
                 {{15.44, 12.24, 1}, {11.76, 8.56, 1}, {9.78, 10.54, 0}, {13.46, 14.22, 0}}, true),
        polyline(GlyphRole::body,
                 {{14.02, 14.78, 1}, {9.22, 9.98, 1}, {3.28, 13.09, 1.5}, {10.91, 20.72, 1.5}},
                 true)});
    return g;
}

const GlyphPtr& copyGlyph() {
    static const GlyphPtr g = std::make_shared<const orlith::Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<const orlith::GlyphBox>(GlyphRole::body, false, 8.5, 7.5, 20.5, 21, 2.5),
        polyline(GlyphRole::line, {{4, 16.5, 0}, {4, 3, 2.5}, {16, 3, 0}}, false)});
    return g;
}

// `detail`, when given, follows the body in a smaller, plain style.
ViewPtr errorSection(engine::BuildContext& context, const QString& title, const QString& body,
                     orlith::Color background, engine::TextStyle bodyStyle,
                     const std::optional<QString>& detail = std::nullopt) {
    const auto& scheme = orlith::Theme::of(context)->scheme();
    engine::TextStyle titleStyle =
        orlith::textStyleOf(context, orlith::AppTextStyle::subheadline, true);
    titleStyle.color = orlith::toEngineColor(scheme.onSurface);
    engine::BoxDecoration box;
    box.color = orlith::toEngineColor(background);
    box.borderRadius = engine::Radius::circular(24);
    ViewPtr content = make<orlith::SelectableText>(body, bodyStyle);
    if (detail) {
        engine::TextStyle detailStyle =
            orlith::textStyleOf(context, orlith::AppTextStyle::footnote);
        detailStyle.color = bodyStyle.color;
        detailStyle.height = 1.5;
        content = engine::column({content, make<engine::SizedBox>(std::nullopt, 8.0),
                                  make<orlith::SelectableText>(*detail, std::move(detailStyle))},
                                 engine::columnConfig(engine::MainAxisAlignment::start,
                                                      engine::CrossAxisAlignment::stretch));
    }
    return engine::column(
        {engine::text(title, titleStyle), make<engine::SizedBox>(std::nullopt, 8.0),
         make<engine::DecoratedBox>(
             box, make<engine::Padding>(engine::EdgeInsets::all(16), std::move(content)))},
        engine::columnConfig(engine::MainAxisAlignment::start,
                             engine::CrossAxisAlignment::stretch));
}

struct Notice {
    QString text;
    bool visible = false;
    friend bool operator==(const Notice&, const Notice&) = default;
};
using NoticeHolder = engine::ValueNotifier<std::optional<Notice>>;

// The bubble over the page: fades in and out over 200 ms, takes no pointers.
class NoticeView final : public engine::StatefulView {
public:
    explicit NoticeView(std::shared_ptr<NoticeHolder> notice) : notice(std::move(notice)) {}
    std::shared_ptr<NoticeHolder> notice;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class NoticeViewState final : public engine::TickerProviderState<NoticeView> {
public:
    void initState() override {
        engine::AnimationController::Options o;
        o.duration = engine::Duration(200'000);
        fade_ = std::make_shared<engine::AnimationController>(*this, o);
        auto self = weak(this);
        listener_ = view().notice->addListener([self] {
            if (self)
                self->sync();
        });
        sync(false);
    }
    void dispose() override {
        view().notice->removeListener(listener_);
        fade_.reset();
    }
    ViewPtr build(engine::BuildContext& context) override {
        const auto& notice = view().notice->value();
        if (!notice)
            return make<engine::SizedBox>(0.0, 0.0);
        const auto& scheme = orlith::Theme::of(context)->scheme();
        engine::TextStyle style = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
        style.color = orlith::toEngineColor(scheme.inverseOnSurface);
        engine::BoxDecoration box;
        box.color = orlith::toEngineColor(scheme.inverseSurface);
        box.borderRadius = engine::Radius::circular(20);
        engine::Text::Options t;
        t.style = style;
        t.align = engine::TextAlign::center;
        engine::SemanticsConfiguration sem;
        sem.liveRegion = notice->visible;
        return make<engine::IgnorePointer>(make<engine::Center>(make<engine::FadeTransition>(
            fade_,
            make<engine::Semantics>(
                sem, make<engine::DecoratedBox>(
                         box, make<engine::Padding>(engine::EdgeInsets::symmetric(16, 12),
                                                    make<engine::Text>(notice->text, t)))))));
    }

private:
    void sync(bool rebuild = true) {
        const auto& notice = view().notice->value();
        if (notice && notice->visible)
            fade_->forward();
        else
            fade_->reverse();
        if (rebuild)
            setState();
    }
    std::shared_ptr<engine::AnimationController> fade_;
    engine::ListenerId listener_ = 0;
};

std::shared_ptr<engine::StateBase> NoticeView::createState() const {
    return std::make_shared<NoticeViewState>();
}

class InitErrorScreenState final : public engine::State<InitErrorScreen> {
public:
    void initState() override { notice_ = std::make_shared<NoticeHolder>(std::nullopt); }
    void dispose() override { noticeTimer_.reset(); }

    ViewPtr build(engine::BuildContext& context) override {
        const auto& scheme = orlith::Theme::of(context)->scheme();
        const AppLocalizations l10n =
            AppLocalizations::maybeOf(context).value_or(currentAppLocalizations());
        auto gap = [](double h) { return make<engine::SizedBox>(std::nullopt, h); };

        engine::BoxDecoration badge;
        badge.color = orlith::toEngineColor(scheme.errorContainer);
        badge.shape = engine::BoxShape::circle;
        orlith::GlyphIcon::Options warn;
        warn.size = 28.0;
        warn.color = scheme.onErrorContainer;
        ViewPtr badgeView = make<engine::SizedBox>(
            56.0, 56.0,
            make<engine::DecoratedBox>(
                badge, make<engine::Center>(make<orlith::GlyphIcon>(warningGlyph(), warn))));

        engine::TextStyle title = orlith::textStyleOf(context, orlith::AppTextStyle::title2, true);
        title.color = orlith::toEngineColor(scheme.onSurface);
        engine::TextStyle tip = orlith::textStyleOf(context, orlith::AppTextStyle::subheadline);
        tip.color = orlith::toEngineColor(scheme.onSurfaceVariant);
        tip.height = 1.6;
        engine::Text::Options tipText;
        tipText.style = tip;

        engine::TextStyle errorStyle =
            orlith::textStyleOf(context, orlith::AppTextStyle::subheadline, true);
        errorStyle.color = orlith::toEngineColor(scheme.onErrorContainer);
        engine::TextStyle stackStyle = orlith::textStyleOf(context, orlith::AppTextStyle::footnote);
        stackStyle.color = orlith::toEngineColor(scheme.onSurfaceVariant);
        stackStyle.fontFamily = QStringLiteral("monospace");
        stackStyle.height = 1.5;
        const orlith::Color stackBackground = orlith::SurfaceLevelExt::colorOf(
            orlith::SurfaceContext::raisedSurfaceLevel(context), scheme);

        const ErrorText error = errorText(l10n);
        ViewPtr content = engine::column(
            {badgeView, gap(20), engine::text(l10n.initFailed(), title), gap(8),
             make<engine::Text>(l10n.initFailedTip(), tipText), gap(28),
             errorSection(context, l10n.errorDetails(), error.sentence, scheme.errorContainer,
                          errorStyle, error.detail),
             gap(20),
             errorSection(context, l10n.stackTrace(), stackText(l10n), stackBackground,
                          stackStyle)},
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::start, engine::MainAxisSize::min));
        // The sections stretch across the capped width; the column itself sits at the start.
        content = make<engine::Center>(make<engine::ConstrainedBox>(
            engine::BoxConstraints(0, InitErrorScreen::kMaxWidth, 0, engine::kInfinity),
            make<engine::Align>(engine::Alignment::topLeft(), content)));
        ViewPtr scroller = make<engine::ListView>(
            engine::SliverChildBuilderDelegate{
                [content](engine::BuildContext&, int) { return content; }, 1},
            std::nullopt, engine::EdgeInsets{16, 32, 16, 24});
        ViewPtr area = make<engine::Stack>(std::vector<ViewPtr>{
            engine::Positioned::fill(scroller),
            make<engine::Positioned>(engine::Positioned::Insets{16, {}, 16, 16, {}, {}},
                                     make<NoticeView>(notice_))});
        const engine::EdgeInsets safe = safeInsets(context);

        ViewPtr page =
            engine::column({make<engine::Expanded>(make<engine::Padding>(
                                engine::EdgeInsets{safe.left, safe.top, safe.right, 0}, area)),
                            actionBar(context, l10n, safe)},
                           engine::columnConfig(engine::MainAxisAlignment::start,
                                                engine::CrossAxisAlignment::stretch));
        return make<engine::ColoredBox>(
            orlith::toEngineColor(orlith::ThemeData::pageBackgroundOf(scheme)), page);
    }

private:
    static engine::EdgeInsets safeInsets(engine::BuildContext& context) {
        const auto* media = orlith::MediaQuery::maybeOf(context, orlith::MediaQueryAspect::padding);
        return media ? media->padding : engine::EdgeInsets{};
    }

    ViewPtr actionBar(engine::BuildContext& context, const AppLocalizations& l10n,
                      const engine::EdgeInsets& safe) {
        const auto& scheme = orlith::Theme::of(context)->scheme();
        auto self = weak(this);
        auto icon = [](const GlyphPtr& g) {
            orlith::GlyphIcon::Options o;
            o.size = 18.0;
            return make<orlith::GlyphIcon>(g, o);
        };

        orlith::LabelButtonOptions clear;
        clear.icon = icon(broomGlyph());
        if (!busy_)
            clear.onTap = [self] {
                if (self)
                    self->clearData().detach();
            };
        orlith::ButtonStyle clearStyle;
        clearStyle.foregroundColor = orlith::StateValue<orlith::Color>(
            [color =
                 scheme.error](orlith::InteractionStates states) -> std::optional<orlith::Color> {
                if (states.has(orlith::InteractionState::disabled))
                    return std::nullopt;
                return color;
            });
        clear.style = clearStyle;

        orlith::LabelButtonOptions copy;
        copy.icon = icon(copyGlyph());
        copy.onTap = [self] {
            if (self)
                self->copyDetails();
        };

        orlith::LabelButtonOptions exit;
        if (!busy_)
            exit.onTap = [self] {
                if (self)
                    self->exitApp().detach();
            };

        // The buttons' own press feedback is off inside an elastic press; the press swells on
        // hover instead, as the app's other elastic buttons do.
        auto elastic = [](ViewPtr button) {
            return make<orlith::ElasticButton>(make<orlith::ElasticHover>(std::move(button)));
        };
        std::vector<ViewPtr> actions;
        // Without a clear-data operation (the data is another instance's) there is no button.
        if (view().clearData) {
            actions.push_back(elastic(make<orlith::TextButton>(
                clear, engine::text(l10n.clearData()),
                std::make_shared<engine::ValueKey<QString>>(QStringLiteral("init-error-clear")))));
        }
        actions.push_back(elastic(make<orlith::OutlinedButton>(
            copy, engine::text(l10n.copy()),
            std::make_shared<engine::ValueKey<QString>>(QStringLiteral("init-error-copy")))));
        actions.push_back(elastic(make<orlith::FilledButton>(
            exit, engine::text(l10n.exit()),
            std::make_shared<engine::ValueKey<QString>>(QStringLiteral("init-error-exit")))));
        // At the end of one row, 8 apart; when they do not fit, a column of them at the end.
        ViewPtr buttons = make<engine::OverflowBar>(
            engine::OverflowBarConfig{.spacing = 8,
                                      .alignment = engine::MainAxisAlignment::end,
                                      .overflowSpacing = 8,
                                      .overflowAlignment = engine::OverflowBarAlignment::end},
            std::move(actions));
        return make<engine::ColoredBox>(
            orlith::toEngineColor(
                orlith::SurfaceLevelExt::colorOf(orlith::SurfaceLevel::page, scheme)),
            make<engine::Padding>(
                engine::EdgeInsets{safe.left, 0, safe.right, safe.bottom},
                make<engine::Center>(make<engine::ConstrainedBox>(
                    engine::BoxConstraints(0, InitErrorScreen::kMaxWidth, 0, engine::kInfinity),
                    make<engine::Padding>(engine::EdgeInsets::symmetric(16, 12), buttons)))));
    }

    // The sentence shown for the error and, for an error the app has no sentence of its own
    // for, its raw text beneath.
    struct ErrorText {
        QString sentence;
        std::optional<QString> detail;
    };
    ErrorText errorText(const AppLocalizations& l10n) const {
        if (!view().cause)
            return {view().error, std::nullopt};
        try {
            std::rethrow_exception(view().cause);
        } catch (const PlatformConfigLoadError&) {
        } catch (const PlatformFormatError&) {
            // Before the app runs, only the platform configuration is parsed.
            return {l10n.platformConfigUnreadable(), std::nullopt};
        } catch (...) {
        }
        if (std::optional<QString> known = knownErrorMessage(view().cause, l10n))
            return {*known, std::nullopt};
        std::optional<QString> raw;
        try {
            std::rethrow_exception(view().cause);
        } catch (const std::exception& e) {
            if (*e.what() != '\0')
                raw = QString::fromUtf8(e.what());
        } catch (...) {
        }
        return {l10n.unknownError(), raw};
    }
    QString stackText(const AppLocalizations& l10n) const {
        return view().stack.isEmpty() ? l10n.noData() : view().stack;
    }

    // The clipboard takes the text at once, so the notice follows directly.
    void copyDetails() {
        const AppLocalizations l10n = currentLocalizations(context());
        const ErrorText error = errorText(l10n);
        engine::Clipboard::current().setText(InitErrorScreen::detailsText(
            error.detail ? error.sentence + u'\n' + *error.detail : error.sentence,
            stackText(l10n)));
        showNotice(currentLocalizations(context()).copySuccess());
    }

    base::Task<bool> confirmClearData() {
        auto* ctx = &context();
        auto builder = [](engine::BuildContext& c) -> ViewPtr {
            const AppLocalizations l10n = currentLocalizations(c);
            return messageDialog(
                l10n.clearData(), plainMessage(l10n.clearDataAndExitTip()),
                {{l10n.cancel(), QVariant(false)}, {l10n.confirm(), QVariant(true)}});
        };
        const QVariant result = co_await dialogs().showCommonDialog(builder, ctx, true);
        co_return result.isValid() && result.typeId() == QMetaType::Bool&& result.toBool();
    }

    base::Task<void> clearData() {
        auto self = weak(this);
        const bool confirmed = co_await confirmClearData();
        if (!confirmed || !self || !self->mounted())
            co_return;
        self->setState([&] { self->busy_ = true; });
        auto clear = view().clearData;
        auto exitAction = view().exit;
        std::exception_ptr failure;
        try {
            co_await clear();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            if (!self || !self->mounted())
                co_return;
            self->setState([&] { self->busy_ = false; });
            const AppLocalizations& l10n = currentLocalizations(self->context());
            self->showNotice(l10n.clearDataFailed(userFacingErrorMessage(failure, l10n)));
            co_return;
        }
        co_await exitAction();
    }

    base::Task<void> exitApp() {
        setState([&] { busy_ = true; });
        auto exitAction = view().exit;
        co_await exitAction();
    }

    void showNotice(const QString& text) {
        noticeTimer_ = std::make_unique<base::Timer>();
        notice_->setValue(Notice{text, true});
        auto notice = notice_;
        noticeTimer_->start(base::Millis(InitErrorScreen::kNoticeMillis), [notice, text] {
            notice->setValue(Notice{text, false});
        });
    }

    static AppLocalizations currentLocalizations(engine::BuildContext& context) {
        return AppLocalizations::maybeOf(context).value_or(currentAppLocalizations());
    }

    std::shared_ptr<NoticeHolder> notice_;
    std::unique_ptr<base::Timer> noticeTimer_;
    bool busy_ = false;
};

}  // namespace

QString InitErrorScreen::detailsText(const QString& error, const QString& stack) {
    return QStringLiteral("=== ERROR ===\n") + error + QStringLiteral("\n\n=== STACK TRACE ===\n") +
           stack;
}

std::shared_ptr<engine::StateBase> InitErrorScreen::createState() const {
    return std::make_shared<InitErrorScreenState>();
}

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
    o.minTextScale = 0;
    o.localizationsDelegates = appLocalizationsDelegates();
    o.supportedLocales = Application::supportedLocales();
    o.home = make<InitErrorScreen>(error, stack, clearData, exit, cause);
    // Escape closes the dialog over the page (the app's own shortcuts are not there to do it).
    auto navigator = navigatorKey;
    o.navigatorKey = navigator;
    o.builder = [navigator](engine::BuildContext&, ViewPtr nav) -> ViewPtr {
        return make<engine::Shortcuts>(
            engine::ShortcutMap{{{Qt::Key_Escape}, std::make_shared<engine::DismissIntent>()}},
            make<engine::Actions>(
                engine::ActionMap{engine::onIntent<engine::DismissIntent>([navigator](const auto&) {
                    if (engine::NavigatorState* n = navigator->currentState())
                        n->maybePop();
                })},
                std::move(nav)));
    };
    return make<orlith::OrlithApp>(std::move(o));
}

}  // namespace velquin
