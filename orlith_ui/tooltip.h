#pragma once
// The kit's tooltip: a short text in a small rounded box in the theme's inverse colours, shown
// over a view on a long press or while the mouse rests on it.

#include <QString>

#include "engine/views/framework.h"

namespace orlith {

// Centred on the target and kept 10 from the overlay's sides; 24 below the target when it fits
// there and `preferBelow` is set, else 24 above.
engine::Offset tooltipPosition(engine::Size tooltip, engine::Size overlay, engine::Offset target,
                               bool preferBelow);

// Beside the target, vertically centred on it and 8 away: on its end side when that fits
// within 10 of the overlay's sides, else on its start side, else kept inside; vertically kept
// 10 from the overlay's top and bottom.
engine::Offset tooltipBesidePosition(engine::Size tooltip, engine::Size overlay,
                                     const engine::Rect& target, engine::TextDirection direction);

enum class TooltipPlacement {
    vertical,  // centred below or above the target
    beside,    // for targets stacked in a column, whose neighbours lie above and below
};

struct TooltipOptions {
    bool preferBelow = true;
    TooltipPlacement placement = TooltipPlacement::vertical;
    bool excludeFromSemantics = false;  // shown, not announced
    bool semanticsContainer = false;    // a semantics node of its own
};

class Tooltip final : public engine::StatelessView {
public:
    using Options = TooltipOptions;
    Tooltip(QString message, engine::ViewPtr child, Options options = {},
            engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          message(std::move(message)),
          child(std::move(child)),
          options(options) {}
    QString message;  // empty: no tooltip
    engine::ViewPtr child;
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// The box a tooltip shows its message in.
class TooltipBox final : public engine::StatelessView {
public:
    explicit TooltipBox(QString message, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), message(std::move(message)) {}
    QString message;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A label cut after `maxLines` that offers its full text as a tooltip once it is cut.
class TooltipLabel final : public engine::StatelessView {
public:
    explicit TooltipLabel(QString text, int maxLines = 2, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), text(std::move(text)), maxLines(maxLines) {}
    QString text;
    int maxLines;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace orlith
