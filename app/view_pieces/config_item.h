#pragma once
// Settings rows bound to one value of the state container.

#include <QString>
#include <functional>
#include <optional>

#include "app/l10n/app_localizations.h"
#include "engine/painting/paragraph.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"
#include "reactive/views/consumer.h"

namespace velquin {

// A switch row; rebuilds when the watched value changes.
class ConfigToggleItem final : public reactive::ConsumerView {
public:
    struct Options {
        // Watches the value through the ref.
        std::function<bool(reactive::ViewRef&)> provider;
        std::function<QString(const AppLocalizations&)> titleOf;
        std::function<QString(const AppLocalizations&)> subtitleOf;  // optional
        std::function<void(reactive::ViewRef&, bool)> onChanged;
        orlith::GlyphPtr icon;  // optional leading glyph
        std::optional<double> iconSize;
        std::optional<engine::TextStyle> titleStyle;
        std::optional<engine::TextStyle> subtitleStyle;
    };
    explicit ConfigToggleItem(Options options, engine::KeyPtr key = nullptr)
        : ConsumerView(std::move(key)), options(std::move(options)) {}
    Options options;
    engine::ViewPtr build(engine::BuildContext& context, reactive::ViewRef& ref) const override;
    engine::ViewPtr buildItem(reactive::ViewRef& ref, const AppLocalizations& texts,
                              bool value) const;
};

}  // namespace velquin
