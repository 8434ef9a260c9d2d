/*
 * Builds button styles, combines them field by field and hands the combined theme to a subtree.
 * Merging fills the gaps of the receiving record from the other one, first per style and then per
 * slot of the theme data. `ButtonTheme::merge` puts a stateful view in the tree, which reads the
 * inherited data when it builds, merges its own over it and wraps the child in a new ButtonTheme;
 * MinIconButtonTheme takes that same path. Theme data is shared as const objects, and a change is
 * recognised by a different pointer.
 */
#include "orlith_ui/button_theme.h"

#include "orlith_ui/layout_metrics.h"
#include "orlith_ui/media_query.h"

namespace orlith {

std::optional<StateValue<Color>> ButtonStyle::byEnabled(std::optional<Color> color,
                                                        std::optional<Color> disabled) {
    // Absent as a whole, the field can still be filled by a merge. With one colour given the
    // function is present, so a merge keeps it and drops the other style's, even though it yields
    // nothing for some states.
    if (!color && !disabled) {
        return std::nullopt;
    }
    return StateValue<Color>([color, disabled](InteractionStates s) -> std::optional<Color> {
        return s.has(InteractionState::disabled) ? disabled : color;
    });
}

// Copies field by field, so a parameter added to `From` has no effect until it gets its line here.
ButtonStyle ButtonStyle::from(const From& p) {
    ButtonStyle s;
    s.foregroundColor = byEnabled(p.foregroundColor, p.disabledForegroundColor);
    s.backgroundColor = byEnabled(p.backgroundColor, p.disabledBackgroundColor);
    s.textStyle = p.textStyle;
    s.shape = p.shape;
    s.padding = p.padding;
    s.minimumSize = p.minimumSize;
    s.fixedSize = p.fixedSize;
    s.iconSize = p.iconSize;
    s.visualDensity = p.visualDensity;
    s.tapTargetSize = p.tapTargetSize;
    s.backgroundBuilder = p.backgroundBuilder;
    s.pressLook = p.pressLook;
    s.ringStandsOff = p.ringStandsOff;
    return s;
}

ButtonStyle ButtonStyle::merge(const std::optional<ButtonStyle>& other) const {
    if (!other) {
        return *this;
    }
    ButtonStyle out = *this;
    // Tests presence, not truth: a `ringStandsOff` of false or a null background builder counts as
    // set and blocks the other style's value. A new style field needs its own call below, or it
    // would not be inherited.
    auto fill = [](auto& mine, const auto& theirs) {
        if (!mine) {
            mine = theirs;
        }
    };
    fill(out.foregroundColor, other->foregroundColor);
    fill(out.backgroundColor, other->backgroundColor);
    fill(out.overlayColor, other->overlayColor);
    fill(out.textStyle, other->textStyle);
    fill(out.side, other->side);
    fill(out.shape, other->shape);
    fill(out.padding, other->padding);
    fill(out.minimumSize, other->minimumSize);
    fill(out.fixedSize, other->fixedSize);
    fill(out.maximumSize, other->maximumSize);
    fill(out.iconSize, other->iconSize);
    fill(out.visualDensity, other->visualDensity);
    fill(out.tapTargetSize, other->tapTargetSize);
    fill(out.backgroundBuilder, other->backgroundBuilder);
    fill(out.pressLook, other->pressLook);
    fill(out.ringStandsOff, other->ringStandsOff);
    return out;
}

ButtonThemeData ButtonThemeData::copyWith(const Changes& c) const {
    ButtonThemeData out = *this;
    // An absent style means keep, so a slot cannot be emptied this way.
    if (c.icon) {
        out.icon = c.icon;
    }
    if (c.text) {
        out.text = c.text;
    }
    if (c.filled) {
        out.filled = c.filled;
    }
    return out;
}

ButtonThemeData ButtonThemeData::merge(const ButtonThemeData& other) const {
    auto slot = [](const std::optional<ButtonStyle>& mine,
                   const std::optional<ButtonStyle>& theirs) -> std::optional<ButtonStyle> {
        return mine ? std::optional(mine->merge(theirs)) : theirs;
    };
    // Filled by position in the order the slots are declared; they share one type, so a swapped
    // pair would still compile.
    return {slot(icon, other.icon), slot(text, other.text), slot(filled, other.filled),
            slot(outlined, other.outlined)};
}

const ButtonThemeData& ButtonTheme::of(engine::BuildContext& context) {
    // Static because the result is a reference. It also answers for a theme whose data pointer is
    // null.
    static const ButtonThemeData empty;
    const ButtonTheme* theme = context.dependOnInheritedViewOfExactType<ButtonTheme>();
    return theme && theme->data ? *theme->data : empty;
}

ButtonThemeDataPtr ButtonTheme::maybeOf(engine::BuildContext& context) {
    const ButtonTheme* theme = context.dependOnInheritedViewOfExactType<ButtonTheme>();
    return theme ? theme->data : nullptr;
}

namespace {

// Keeps one merged record while neither its own data nor the inherited one changes, so that
// dependants are not told of a change on every rebuild.
class MergedButtonTheme final : public engine::StatefulView {
public:
    MergedButtonTheme(ButtonThemeData data, engine::ViewPtr child)
        : data(std::make_shared<const ButtonThemeData>(std::move(data))), child(std::move(child)) {}
    // A new object for each view, even when the contents are equal, which is why the state
    // compares this one by value.
    ButtonThemeDataPtr data;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class MergedButtonThemeState final : public engine::State<MergedButtonTheme> {
public:
    engine::ViewPtr build(engine::BuildContext& context) override {
        ButtonThemeDataPtr inherited = ButtonTheme::maybeOf(context);
        // The first test also guards the last, since `own_` is null until the first merge. The
        // inherited data is compared by pointer, so a new object above causes a new merge here.
        if (!merged_ || inherited != inherited_ || !(*view().data == *own_)) {
            inherited_ = inherited;
            own_ = view().data;
            merged_ = std::make_shared<const ButtonThemeData>(
                own_->merge(inherited_ ? *inherited_ : ButtonThemeData{}));
        }
        // The view is new on each build, but an unchanged `merged_` pointer keeps
        // `updateShouldNotify` false.
        return engine::make<ButtonTheme>(merged_, view().child);
    }

private:
    ButtonThemeDataPtr inherited_, own_, merged_;
};

std::shared_ptr<engine::StateBase> MergedButtonTheme::createState() const {
    return std::make_shared<MergedButtonThemeState>();
}

}  // namespace

// Nothing is merged yet: the inherited data depends on where the returned view ends up, so its
// state does the work in `build`.
engine::ViewPtr ButtonTheme::merge(engine::ViewPtr child, ButtonThemeData data) {
    return engine::make<MergedButtonTheme>(std::move(data), std::move(child));
}

engine::ViewPtr MinIconButtonTheme::build(engine::BuildContext& context) const {
    const double s = adaptiveScaleFor(MediaQuery::textScaleOf(context));
    ButtonStyle icon;
    icon.padding = EdgeInsetsGeometry::symmetric(4, 0);
    // A scale of 1.5 gives icons of 30. The icon slot alone is set, so the other kinds keep their
    // inherited styles.
    icon.iconSize = 20 * s;
    icon.visualDensity = VisualDensity{-2, -2};
    icon.tapTargetSize = TapTargetSize::shrinkWrap;
    ButtonThemeData data;
    data.icon = icon;
    return ButtonTheme::merge(child, data);
}

}  // namespace orlith
