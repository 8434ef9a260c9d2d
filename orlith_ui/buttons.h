#pragma once
// The kit's ordinary buttons: the label buttons TextButton, FilledButton and OutlinedButton
// (with an optional leading icon) and IconButton. Each resolves its style (own, theme slot,
// defaults) for its interaction states and draws through the press surface.

#include <functional>
#include <optional>

#include "engine/views/framework.h"
#include "orlith_ui/button_theme.h"

namespace orlith {

enum class ButtonKind { text, filled, outlined, icon };

struct LabelButtonOptions {
    std::function<void()> onTap;  // none: disabled
    engine::ViewPtr icon;         // optional leading icon
    std::optional<ButtonStyle> style;
};

// What the label buttons share; the kind picks the theme slot and the defaults.
class LabelButton : public engine::StatelessView {
public:
    LabelButton(ButtonKind kind, LabelButtonOptions options, engine::ViewPtr child,
                engine::KeyPtr key)
        : StatelessView(std::move(key)),
          kind(kind),
          options(std::move(options)),
          child(std::move(child)) {}
    ButtonKind kind;
    LabelButtonOptions options;
    engine::ViewPtr child;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The kind's built-in style for the context (theme colours, density and text scale).
    static ButtonStyle defaultsOf(engine::BuildContext& context, ButtonKind kind, bool hasIcon);
    // The gap between icon and label: 8 at normal size down to 4 at double size.
    static double iconGapOf(engine::BuildContext& context, const std::optional<ButtonStyle>& style);
};

class TextButton final : public LabelButton {
public:
    TextButton(LabelButtonOptions options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : LabelButton(ButtonKind::text, std::move(options), std::move(child), std::move(key)) {}
};

class FilledButton final : public LabelButton {
public:
    FilledButton(LabelButtonOptions options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : LabelButton(ButtonKind::filled, std::move(options), std::move(child), std::move(key)) {}
};

class OutlinedButton final : public LabelButton {
public:
    OutlinedButton(LabelButtonOptions options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : LabelButton(ButtonKind::outlined, std::move(options), std::move(child), std::move(key)) {}
};

class IconButton final : public engine::StatelessView {
public:
    struct Options {
        std::function<void()> onPressed;  // none: disabled
        engine::ViewPtr icon;
        engine::ViewPtr selectedIcon;  // shown instead while selected
        std::optional<bool> isSelected;
        std::optional<QString> tooltip;
        std::optional<ButtonStyle> style;
    };
    explicit IconButton(Options options, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), options(std::move(options)) {}
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // The ambient icon style as a style (its colour and size where they differ from the
    // platform's), with the theme's icon slot merged over it.
    static ButtonStyle themeStyleOf(engine::BuildContext& context);
    static ButtonStyle defaultsOf(engine::BuildContext& context);
};

// Resolves three styles for a button's states and draws it; one interaction-state holder per
// button, shared with its press surface.
class StyledButton final : public engine::StatefulView {
public:
    struct Options {
        std::optional<ButtonStyle> style;
        std::optional<ButtonStyle> themeStyle;
        ButtonStyle defaults;
        std::function<void()> onTap;
        bool selected = false;
        std::optional<QString> tooltip;
    };
    StyledButton(Options options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    Options options;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    // What a button of these styles resolves to in a set of states, for tests and for the
    // controls built on buttons.
    struct Resolved {
        Color fill;
        std::optional<Color> foreground;
        BorderSide side;
        engine::EdgeInsets padding;
        engine::BoxConstraints limits;
        engine::Size tapTarget;
        RoundedSuperellipseBorder shape;
        PressLook look;
        bool ringStandsOff;
        std::optional<double> iconSize;
        std::optional<engine::TextStyle> textStyle;
        bool hoverTint;
    };
    static Resolved resolve(const Options& options, InteractionStates states,
                            engine::TextDirection direction);
};

}  // namespace orlith
