#pragma once
// The Me tab: the account and its plan, the account's side features, the connection settings
// of the simple interface, notifications, language and theme, support and about, sign-out.
// It reads the state container, writes settings records and opens pages; nothing else.

#include <QString>
#include <optional>
#include <vector>

#include "app/l10n/locale.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

// The language row's options in order: none (the system's), then the app's locales.
const std::vector<std::optional<Locale>>& meLanguageOptions();
// The saved text of a choice: "en", "zh_CN"; none removes the setting.
std::optional<std::string> savedLocaleOf(const std::optional<Locale>& choice);
// The option a saved text stands for: the same locale, or the option of its language when
// the text adds a country ("en_US" is English); none when no option is that language.
std::optional<Locale> meLanguageChoiceOf(const std::optional<std::string>& saved);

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
