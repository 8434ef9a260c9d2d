#pragma once
// The small pill beside a line's name: its rate, relay or direct route, or a locked plan.

#include <QString>
#include <optional>

#include "app/common/platform_account_records.h"
#include "engine/views/framework.h"

namespace velquin {

enum class LineTagTone { plain, locked };

class LineTag final : public engine::StatelessView {
public:
    LineTag(QString text, LineTagTone tone = LineTagTone::plain, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), text(std::move(text)), tone(tone) {}
    QString text;
    LineTagTone tone;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A plain tag of simpleLineRate; none at 1x.
engine::ViewPtr simpleLineRateTag(const PlatformLine* line);
// "Relay" or "Direct", for a known relay flag.
engine::ViewPtr routeTag(engine::BuildContext& context, bool relay);

}  // namespace velquin
