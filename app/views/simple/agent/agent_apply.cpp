#include <exception>

#include "app/l10n/app_localizations.h"
#include "app/providers/actions/command_shell.h"
#include "app/providers/platform_agent.h"
#include "app/ui/inline_message.h"
#include "app/ui/scaffold/scaffold.h"
#include "app/views/simple/agent/agent_formats.h"
#include "app/views/simple/agent/agent_pages.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "app/views/simple/common.h"
#include "base/cancellation.h"
#include "base/timer.h"
#include "engine/navigation/navigator.h"
#include "engine/views/basic.h"
#include "orlith_ui/color_scheme.h"
#include "orlith_ui/edge_insets.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/input_decorator.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/loading.h"
#include "orlith_ui/text_field.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;

QString agentSlugFilter(const QString& text) {
    QString out;
    for (QChar ch : text.left(20))
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) ||
            (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
            (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('-'))
            out.append(ch);
    return out.toLower();
}

namespace {

struct SlugState {
    QString slug;
    bool checking = false;
    std::optional<PlatformAgentSlugCheck> result;

    bool wellFormed() const { return isAgentSlugWellFormed(slug.toStdString()); }
    bool available() const {
        return result && QString::fromStdString(result->slug) == slug && result->available &&
               wellFormed();
    }
};

QString errorText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return {};
}

class ApplyState final : public reactive::ConsumerState<AgentApplyPage> {
public:
    void initState() override {
        slug_ =
            engine::TextEditingController::withText(QString::fromStdString(view().proposedSlug));
        state_.slug = slug_->text().trimmed();
        if (!view().changeMode && state_.wellFormed())
            schedule(state_.slug);
    }
    void dispose() override {
        *alive_ = false;
        timer_.stop();
        if (inFlight_)
            inFlight_->cancel();
        ConsumerState::dispose();
    }

    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const bool change = view().changeMode;
        const auto overview = ref.watch(platformAgentProvider,
                                        [](const PlatformAgentState& s) { return s.overview; });
        std::vector<ViewPtr> children;
        if (!change && overview)
            children.push_back(agentCard({engine::row(
                {make<engine::Expanded>(engine::column(
                     {agentText(context, l10n.agentEligibleTitle(), SimpleTextStyle::body, false,
                                true),
                      agentText(context,
                                l10n.agentPaidInviteesCount(overview->eligibility.paidInvitees,
                                                            overview->eligibility.required),
                                SimpleTextStyle::caption, true)},
                     engine::columnConfig(engine::MainAxisAlignment::start,
                                          engine::CrossAxisAlignment::start,
                                          engine::MainAxisSize::min, 2))),
                 agentBadge(l10n.agentEligibleBadge(), AgentTone::success)},
                engine::rowConfig())}));

        orlith::TextField::Options s;
        s.controller = slug_;
        s.decoration = orlith::InputDecoration{};
        s.decoration->hintText = QStringLiteral("lucky");
        s.decoration->suffixText = QLatin1Char('.') + agentPromotionDomain();
        s.keyboardType = orlith::TextInputType::url;
        s.textInputAction = orlith::TextInputAction::next;
        s.autocorrect = false;
        s.enableSuggestions = false;
        s.inputFormatters = {agentTextFilter(agentSlugFilter)};
        s.onChanged = [this](const QString& text) { slugChanged(text); };
        std::vector<ViewPtr> fields{field(
            context, l10n.agentSlugLabel(),
            make<orlith::TextField>(s, engine::valueKey("agent-slug")), slugLine(context, l10n))};
        if (!change) {
            orlith::TextField::Options c;
            c.controller = contact_;
            c.decoration = orlith::InputDecoration{};
            c.decoration->hintText = l10n.agentContactHint();
            if (attempted_ && contact_->text().trimmed().isEmpty())
                c.decoration->errorText = l10n.agentContactRequired();
            c.textInputAction = orlith::TextInputAction::next;
            c.inputFormatters = {std::make_shared<engine::LengthLimitingFormatter>(120)};
            c.onChanged = [this](const QString&) {
                error_.reset();
                setState();
            };
            orlith::TextField::Options n;
            n.controller = channel_;
            n.decoration = orlith::InputDecoration{};
            n.decoration->hintText = l10n.agentChannelHint();
            n.minLines = 3;
            n.maxLines = 5;
            n.keyboardType = orlith::TextInputType::multiline;
            n.inputFormatters = {std::make_shared<engine::LengthLimitingFormatter>(500)};
            fields.push_back(field(context, l10n.agentContactLabel(),
                                   make<orlith::TextField>(c, engine::valueKey("agent-contact"))));
            fields.push_back(field(context, l10n.agentChannelLabel(),
                                   make<orlith::TextField>(n, engine::valueKey("agent-channel"))));
        }
        children.push_back(
            agentCard({make<orlith::FilledInputTheme>(
                          orlith::EdgeInsetsGeometry::of(engine::EdgeInsets::symmetric(14, 12)),
                          engine::column(std::move(fields),
                                         engine::columnConfig(engine::MainAxisAlignment::start,
                                                              engine::CrossAxisAlignment::stretch,
                                                              engine::MainAxisSize::min, 16)))},
                      16));
        if (error_)
            children.push_back(make<InlineMessage>(*error_, orlith::BannerLevel::error,
                                                   engine::valueKey("agent-apply-error")));
        if (attempted_ && !state_.available())
            children.push_back(make<InlineMessage>(l10n.agentSlugNotReady(),
                                                   orlith::BannerLevel::error,
                                                   engine::valueKey("agent-slug-not-ready")));
        children.push_back(make<engine::Padding>(
            engine::EdgeInsets::symmetric(6, 0),
            agentText(context, change ? l10n.agentDomainChangeHint() : l10n.agentApplyReviewHint(),
                      SimpleTextStyle::caption, true)));

        SimpleActionButton::Options submit;
        submit.prominent = true;
        submit.busy = submitting_;
        if (!submitting_)
            submit.onPressed = [this] { this->submit(); };
        ViewPtr button = make<SimpleActionButton>(
            change ? l10n.agentDomainChangeSubmit() : l10n.agentApplySubmit(), submit,
            engine::valueKey("agent-apply-submit"));
        return make<Scaffold>(agentPageBody(std::move(children), button),
                              change ? l10n.agentDomainChange() : l10n.agentApplyTitle());
    }

private:
    static ViewPtr field(engine::BuildContext& c, const QString& label, ViewPtr input,
                         ViewPtr below = nullptr) {
        std::vector<ViewPtr> parts{agentText(c, label, SimpleTextStyle::caption, true),
                                   std::move(input)};
        if (below)
            parts.push_back(std::move(below));
        return engine::column(std::move(parts),
                              engine::columnConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::stretch,
                                                   engine::MainAxisSize::min, 6));
    }

    ViewPtr slugLine(engine::BuildContext& c, const AppLocalizations& l10n) {
        const auto& scheme = orlith::BuildContextExtension::colorScheme(c);
        const orlith::Color error = scheme.error;
        const orlith::Color success = orlith::ColorSchemeExtension::success(scheme);
        std::optional<QString> text;
        ViewPtr mark;
        std::optional<orlith::Color> color;
        const auto glyph = [&](const orlith::GlyphPtr& g, orlith::Color ink) {
            orlith::GlyphIcon::Options o;
            o.size = 13;
            o.color = ink;
            return make<orlith::GlyphIcon>(g, o);
        };
        if (state_.slug.isEmpty()) {
        } else if (!state_.wellFormed()) {
            text = l10n.agentSlugInvalid();
            color = error;
            mark = glyph(AgentGlyphs::alert(), error);
        } else if (state_.checking) {
            text = l10n.agentSlugChecking();
            mark = make<engine::SizedBox>(12.0, 12.0, make<orlith::ActivityIndicator>(12.0));
        } else if (state_.available()) {
            text = l10n.agentSlugAvailable(agentHostOf(state_.slug));
            color = success;
            mark = glyph(AgentGlyphs::check(), success);
        } else if (state_.result && QString::fromStdString(state_.result->slug) == state_.slug) {
            switch (state_.result->reason.value_or(PlatformAgentSlugIssue::unknown)) {
                case PlatformAgentSlugIssue::reserved:
                    text = l10n.agentSlugReserved();
                    break;
                case PlatformAgentSlugIssue::taken:
                    text = l10n.agentSlugTaken();
                    break;
                case PlatformAgentSlugIssue::cooldown:
                    text = l10n.agentSlugCooldown();
                    break;
                case PlatformAgentSlugIssue::invalid:
                    text = l10n.agentSlugInvalid();
                    break;
                case PlatformAgentSlugIssue::unknown:
                    text = l10n.agentSlugUnavailable();
                    break;
            }
            color = error;
            mark = glyph(AgentGlyphs::alert(), error);
        }
        std::vector<ViewPtr> parts;
        if (text)
            parts.push_back(engine::row(
                {mark, make<engine::Flexible>(
                           agentText(c, *text, SimpleTextStyle::caption, !color, false, color))},
                engine::rowConfig(engine::MainAxisAlignment::start,
                                  engine::CrossAxisAlignment::center, engine::MainAxisSize::max, 5),
                engine::valueKey("agent-slug-hint")));
        parts.push_back(agentText(c, l10n.agentSlugRule(), SimpleTextStyle::caption, true));
        return engine::column(std::move(parts),
                              engine::columnConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::stretch,
                                                   engine::MainAxisSize::min, 4));
    }

    void slugChanged(const QString& raw) {
        const QString slug = raw.trimmed();
        if (slug == state_.slug)
            return;
        timer_.stop();
        if (inFlight_)
            inFlight_->cancel();
        error_.reset();
        state_ = SlugState{slug, false, std::nullopt};
        if (state_.wellFormed())
            schedule(slug);
        setState();
    }

    void schedule(const QString& slug) {
        timer_.start(std::chrono::milliseconds(300), [this, alive = alive_, slug] {
            if (*alive)
                check(slug);
        });
    }

    void check(const QString& slug) {
        inFlight_.emplace();
        state_ = SlugState{slug, true, std::nullopt};
        setState();
        runCheck(alive_, this, slug, inFlight_->token()).detach();
    }

    static base::Task<void> runCheck(std::shared_ptr<bool> alive, ApplyState* self, QString slug,
                                     base::CancellationToken token) {
        std::optional<PlatformAgentSlugCheck> answer;
        try {
            answer = co_await self->ref()
                         .notifier(platformAgentProvider)
                         .checkSlug(slug.toStdString(), token);
        } catch (...) {
        }
        if (!*alive || token.isCancelled() || self->state_.slug != slug)
            co_return;
        self->state_ = SlugState{slug, false, answer};
        self->setState();
    }

    bool formReady() const {
        return state_.available() && (view().changeMode || !contact_->text().trimmed().isEmpty());
    }

    void submit() {
        if (submitting_)
            return;
        if (!formReady()) {
            attempted_ = true;
            setState();
            return;
        }
        submitting_ = true;
        error_.reset();
        setState();
        runSubmit(alive_, this).detach();
    }

    static base::Task<void> runSubmit(std::shared_ptr<bool> alive, ApplyState* self) {
        PlatformAgent& agent = self->ref().notifier(platformAgentProvider);
        const AppLocalizations l10n = AppLocalizations::of(self->context());
        const bool change = self->view().changeMode;
        const std::string slug = self->state_.slug.toStdString();
        std::exception_ptr failure;
        try {
            if (change)
                co_await agent.changeDomain(slug);
            else
                co_await agent.apply(slug, self->contact_->text().trimmed().toStdString(),
                                     self->channel_->text().trimmed().toStdString());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        self->submitting_ = false;
        if (failure) {
            self->error_ = errorText(failure);
            self->setState();
            co_return;
        }
        commandShell().showBanner(change ? l10n.agentDomainChangeSubmitted() : l10n.agentApplied(),
                                  BannerLevel::success, {});
        self->setState();
        if (auto* nav = engine::Navigator::of(self->context()))
            nav->pop();
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    engine::TextEditingControllerPtr slug_;
    engine::TextEditingControllerPtr contact_ = engine::TextEditingController::withText({});
    engine::TextEditingControllerPtr channel_ = engine::TextEditingController::withText({});
    base::Timer timer_;
    std::optional<base::CancellationSource> inFlight_;
    SlugState state_;
    bool submitting_ = false;
    bool attempted_ = false;
    std::optional<QString> error_;
};

}  // namespace

std::shared_ptr<engine::StateBase> AgentApplyPage::createState() const {
    return std::make_shared<ApplyState>();
}

}  // namespace velquin
