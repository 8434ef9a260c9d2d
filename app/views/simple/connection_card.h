#pragma once
// The current-line card of the connection page: which line the connection uses (name, flag,
// rate, delay), the round connect button and the switch between smart routing and proxying
// all traffic.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "app/enum/enum.h"
#include "app/enum/mode.h"
#include "app/models/profile.h"
#include "engine/views/framework.h"
#include "reactive/views/consumer.h"

namespace velquin {

class AppLocalizations;

// The profile's choice for its current group, else its first choice; none without a profile.
std::optional<std::string> storedLineChoice(const std::optional<Profile>& profile);

struct CurrentLineInputs {
    bool accountLine = false;  // an active account whose profile is the current one
    Mode mode = Mode::rule;
    std::optional<std::string> selected;  // the current group's effective selection
    bool hasCurrentGroup = false;
    std::optional<std::string> storedChoice;
    bool groupsEmpty = true;
};

// The shown name: a line name, or one of the message texts when there is none to show.
QString currentLineName(const CurrentLineInputs& in, const AppLocalizations& l10n);
// Whether the second line is the delay of the shown name (else the mode or account caption).
bool currentLineShowsDelay(const CurrentLineInputs& in, const QString& shownName);
// "…" while a test runs, "—" without a delay, the failure text at 0 or below, else "123 ms".
QString currentDelayText(std::optional<DelayTestPhase> phase, std::optional<int64_t> delay,
                         const AppLocalizations& l10n);

class SimpleConnectionCard final : public reactive::ConsumerView {
public:
    explicit SimpleConnectionCard(bool compact = false, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), compact(compact) {}
    bool compact;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
};

}  // namespace velquin
