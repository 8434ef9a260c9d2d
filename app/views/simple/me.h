#pragma once
// The Me tab: the account and its plan, the account's side features, the connection settings
// of the simple interface, notifications, language and theme, support and about, sign-out.
// It reads the state container, writes settings records and opens pages; nothing else.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/l10n/locale.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// The rows and pages the Me page hands over to other screens. A slot left empty keeps its
// row with its text but without the other screen's part (no tap, no badge, no banner).
struct MeScreens {
    std::function<engine::ViewPtr()> inviteEntry;   // the whole invitation row
    std::function<engine::ViewPtr()> inviteBanner;  // shown above the account section
    std::function<void(engine::BuildContext&)> openLotteryHistory;
    std::function<engine::ViewPtr()> devicesPage;
    std::function<engine::ViewPtr()> agentCenterPage;
    std::function<engine::ViewPtr()> agentBadge;  // loaded agent overview only
    std::function<engine::ViewPtr()> notificationsPage;
    std::function<engine::ViewPtr()> aboutPage;
    // The support screens' rows, ahead of the about row.
    std::function<std::vector<engine::ViewPtr>()> supportRows;
};
MeScreens& meScreens();

// The language row's options in order: none (the system's), then the app's locales.
const std::vector<std::optional<Locale>>& meLanguageOptions();
// The saved text of a choice: "en", "zh_CN"; none removes the setting.
std::optional<std::string> savedLocaleOf(const std::optional<Locale>& choice);

// Invitations are hidden for agents and when the overview says they are off; a guest has no
// overview and sees them.
bool meInvitationsVisible(bool overviewPresent, bool overviewEnabled, bool isAgent);

class SimpleMeView final : public reactive::ConsumerView {
public:
    explicit SimpleMeView(engine::KeyPtr key = nullptr) : ConsumerView(std::move(key)) {}
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

// The Me destination's icon: the brand mark with a dot for unread notifications or a
// downloaded update.
class PlatformMeIcon final : public reactive::ConsumerView {
public:
    explicit PlatformMeIcon(double size, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), size(size) {}
    double size;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
