#include "app/view_pieces/platform_login_limit.h"

#include <algorithm>
#include <set>
#include <vector>

#include "app/common/util/json_read.h"
#include "app/l10n/app_localizations.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/ui/inline_message.h"
#include "app/ui/list_item.h"
#include "app/view_pieces/platform_auth_form.h"
#include "app/views/simple/style.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/card.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/layout_scopes.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/typography.h"
#include "reactive/views/consumer.h"

namespace velquin {

using engine::make;
using engine::ViewPtr;
using orlith::AppTextStyle;

int64_t platformLoginLimitNeed(const PlatformLoginLimit& limit) {
    if (limit.summary.unlimited) {
        return 0;
    }
    return std::clamp<int64_t>(limit.used + 1 - limit.limit, 0, limit.used + 1);
}

namespace {

ViewPtr deviceRow(engine::BuildContext& context, const PlatformDevice& device, bool selected,
                  std::function<void(bool)> onChanged) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const QString title =
        device.model.empty() ? l10n.platformDeviceCurrent() : QString::fromStdString(device.model);
    QStringList parts;
    if (!device.osVersion.empty()) {
        parts << QString::fromStdString(device.osVersion);
    }
    parts << (device.online() ? l10n.platformDeviceOnline() : l10n.platformDeviceOffline());
    orlith::GlyphIcon::Options icon;
    icon.size = 20;
    icon.color = orlith::BuildContextExtension::colorScheme(context).onSurfaceVariant;
    ListItem::Parts p;
    p.leading = make<orlith::GlyphIcon>(PlatformAuthGlyphs::devices(), icon);
    p.subtitle = simpleText(parts.join(QStringLiteral(" · ")),
                            orlith::BuildContextExtension::listSubtitleStyle(context), 1);
    return ListItem::checkbox(
        simpleText(title, orlith::BuildContextExtension::listTitleStyle(context), 1), selected,
        std::move(onChanged), std::move(p),
        engine::valueKey(QStringLiteral("limit-device-%1").arg(device.id)));
}

ViewPtr signingInCard(engine::BuildContext& context, const QString& model,
                      const QString& osVersion) {
    const AppLocalizations l10n = AppLocalizations::of(context);
    const orlith::ColorScheme& scheme = orlith::BuildContextExtension::colorScheme(context);
    orlith::GlyphIcon::Options icon;
    icon.size = 22;
    icon.color = scheme.onSurfaceVariant;
    engine::Container::Options box;
    box.padding = engine::EdgeInsets::all(14);
    box.decoration = engine::BoxDecoration{};
    box.decoration->color = orlith::toEngineColor(orlith::SurfaceLevelExt::colorOf(
        orlith::SurfaceContext::raisedSurfaceLevel(context), scheme));
    box.decoration->borderRadius = engine::Radius::circular(16);
    return make<engine::Container>(
        box,
        engine::row(
            {make<orlith::GlyphIcon>(PlatformAuthGlyphs::computer(), icon),
             make<engine::SizedBox>(12.0, std::nullopt),
             make<engine::Expanded>(engine::column(
                 {simpleText(model, orlith::textStyleOf(context, AppTextStyle::subheadline, true),
                             1),
                  simpleText(osVersion.isEmpty() ? l10n.platformLimitThisDevice(model) : osVersion,
                             platformAuthMuted(context, AppTextStyle::footnote), 1)},
                 engine::columnConfig(engine::MainAxisAlignment::start,
                                      engine::CrossAxisAlignment::start, engine::MainAxisSize::min,
                                      2)))},
            engine::rowConfig()),
        engine::valueKey("limit-this-device"));
}

class PanelState final : public reactive::ConsumerState<PlatformLoginLimitPanel> {
public:
    ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) override {
        const AppLocalizations l10n = AppLocalizations::of(context);
        const PlatformAccountState& state = ref.watch(platformAccountProvider);
        const auto& fields = ref.watch(platformInstallationFieldsProvider);
        const PlatformLoginLimit limit = state.loginLimit ? *state.loginLimit : view().limit;
        const bool busy = state.busy;
        const int64_t need = platformLoginLimitNeed(limit);
        const bool unlimited = limit.summary.unlimited;

        std::vector<ViewPtr> items;
        items.push_back(
            simpleText(need == 0 ? l10n.platformLimitAvailable() : l10n.platformLimitFull(),
                       orlith::textStyleOf(context, AppTextStyle::title3, true)));
        items.push_back(simpleText(unlimited
                                       ? l10n.platformDeviceUnlimitedHint()
                                       : l10n.platformDeviceQuotaUsage(limit.used, limit.limit),
                                   platformAuthMuted(context, AppTextStyle::footnote)));
        items.push_back(simpleText(
            need == 0 ? l10n.platformLimitHintReady() : l10n.platformLimitHint(limit.limit, need),
            platformAuthMuted(context, AppTextStyle::footnote)));
        if (const auto& json = fields.valueOrNull(); json && json->is_object()) {
            items.push_back(
                signingInCard(context, QString::fromStdString(readString(*json, "model", "")),
                              QString::fromStdString(readString(*json, "os_version", ""))));
        }
        if (const auto error = state.error()) {
            items.push_back(make<InlineMessage>(*error, orlith::BannerLevel::error));
        }
        if (!limit.devices.empty()) {
            items.push_back(simpleText(l10n.platformLimitSelect(),
                                       platformAuthMuted(context, AppTextStyle::subheadline)));
            std::vector<ViewPtr> rows;
            auto self = weak(this);
            for (const PlatformDevice& device : limit.devices) {
                if (!rows.empty()) {
                    rows.push_back(make<orlith::Divider>());
                }
                std::function<void(bool)> change;
                if (!busy) {
                    const int64_t id = device.id;
                    change = [self, id](bool on) {
                        if (auto* s = self.get()) {
                            s->setState([s, id, on] {
                                if (on) {
                                    s->selection_.insert(id);
                                } else {
                                    s->selection_.erase(id);
                                }
                            });
                        }
                    };
                }
                rows.push_back(
                    deviceRow(context, device, selection_.count(device.id) > 0, std::move(change)));
            }
            orlith::Card::Options card;
            card.passive = true;
            card.radius = 20;
            items.push_back(make<orlith::Card>(
                card, engine::column(std::move(rows),
                                     engine::columnConfig(engine::MainAxisAlignment::start,
                                                          engine::CrossAxisAlignment::stretch,
                                                          engine::MainAxisSize::min))));
        }
        orlith::LabelButtonOptions submit;
        if (!busy && int64_t(selection_.size()) >= need) {
            auto self = weak(this);
            submit.onTap = [self] {
                if (auto* s = self.get()) {
                    s->submit().detach();
                }
            };
        }
        submit.style = platformAuthButtonStyle(context);
        const QString label = busy        ? l10n.platformLimitBusy()
                              : need == 0 ? l10n.platformLimitSubmitIdle()
                                          : l10n.platformLimitSubmit();
        items.push_back(make<orlith::FilledButton>(
            std::move(submit), simpleText(label, {}, 2, engine::TextAlign::center),
            engine::valueKey("limit-submit")));
        orlith::LabelButtonOptions back;
        if (!busy) {
            back.onTap = view().onCancel;
        }
        items.push_back(make<engine::Center>(
            make<orlith::TextButton>(std::move(back), simpleText(l10n.platformLimitBack(), {}),
                                     engine::valueKey("limit-back"))));
        return engine::column(std::move(items),
                              engine::columnConfig(engine::MainAxisAlignment::start,
                                                   engine::CrossAxisAlignment::stretch,
                                                   engine::MainAxisSize::min, 16),
                              engine::valueKey("login-limit"));
    }

private:
    base::Task<void> submit() {
        auto self = weak(this);
        reactive::Container* container = &ref().containerFor(platformAccountProvider);
        std::shared_ptr<PlatformAccount> account =
            container->notifier(platformAccountProvider).shared_from_this();
        const std::string builtTicket = view().limit.loginTicket;
        std::vector<int64_t> ids(selection_.begin(), selection_.end());
        // Taken now: a successful replacement clears the limit, and the page that shows this
        // panel drops it before the replacement's end reaches here.
        const std::function<void()> done = view().onDone;
        base::Task<void> replace = account->replaceDevices(std::move(ids));
        co_await std::move(replace);
        if (account->token()) {
            if (done) {
                done();
            }
            co_return;
        }
        auto* s = self.get();
        if (s == nullptr || !s->mounted()) {
            co_return;
        }
        const auto& now = account->state().loginLimit;
        if (now && now->loginTicket != builtTicket) {
            s->setState([s] { s->selection_.clear(); });
        }
    }

    std::set<int64_t> selection_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PlatformLoginLimitPanel::createState() const {
    return std::make_shared<PanelState>();
}

}  // namespace velquin
