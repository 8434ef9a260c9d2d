/*
 * Builds a text input by filling in the options of the kit's TextField from the owner's settings
 * and the current text. The state holds no text of its own: it listens to the owner's controller
 * and to a shared notifier for key-driven focus, and rebuilds on either. Options must carry a
 * controller, since every build reads its text.
 */
#include "orlith_ui/search_field.h"

#include "engine/text/formatters.h"
#include "engine/views/basic.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/buttons.h"
#include "orlith_ui/focus_traversal.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/remote_focus_adapter.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/text_field.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/ui_localizations.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

namespace {

GlyphShapePtr segment(GlyphRole role, engine::Offset a, engine::Offset b) {
    return std::make_shared<GlyphPolyline>(
        role, false, std::vector<GlyphVertex>{{a.x(), a.y(), 0}, {b.x(), b.y(), 0}}, false);
}

class SearchFieldState final : public engine::State<SearchField> {
public:
    void initState() override {
        listen();
        keyListener_ = FocusMovedByKey::instance().addListener([self = weak(this)] {
            if (self) {
                self->setState([] {});
            }
        });
    }
    void didUpdateView(const SearchField& old) override {
        // A swapped controller needs a new subscription, otherwise edits made through it would not
        // refresh the clear button.
        if (old.options.controller != view().options.controller) {
            listen();
        }
    }
    void dispose() override {
        // The notifier is reached through a shared instance and not owned here, so the id taken in
        // initState is handed back.
        FocusMovedByKey::instance().removeListener(keyListener_);
        controllerListener_.reset();
    }
    ViewPtr build(engine::BuildContext& context) override {
        const auto& o = view().options;
        const ColorScheme& s = Theme::of(context)->scheme();
        const UiLocalizations& l = UiLocalizations::of(context);
        const bool empty = o.controller->text().isEmpty();
        // Goes into the focused border only, so the ring needs focus as well. With the remote
        // focus adapter enabled it appears however focus arrived; otherwise moved() decides.
        const bool keyRing =
            RemoteFocusAdapter::isEnabledOf(context) || FocusMovedByKey::instance().moved();
        const AppInputBorder pill(BorderSide::none(), BorderRadius::all(kPillRadius));

        InputDecoration d;
        d.hintText = l.search();
        GlyphIcon::Options glyph;
        glyph.size = 20;
        d.prefixIcon = make<engine::Padding>(engine::EdgeInsets{12, 0, 0, 0},
                                             make<GlyphIcon>(SearchField::magnifierGlyph(), glyph));
        // Fixes the width at 41: the inset of 12 and the glyph of 20 leave 9 over.
        d.prefixIconConstraints = engine::BoxConstraints(41, 41, 0, engine::kInfinity);
        if (!empty) {
            IconButton::Options clear;
            clear.onPressed = [self = weak(this)] {
                if (self) {
                    self->handleClear();
                }
            };
            GlyphIcon::Options clearGlyph;
            clearGlyph.size = 24;
            clearGlyph.fill = 1;
            clear.icon = make<GlyphIcon>(SearchField::clearGlyph(), clearGlyph);
            clear.tooltip = l.clearSearch();
            ButtonStyle::From style;
            style.foregroundColor = s.onSurface;
            clear.style = ButtonStyle::from(style);
            // The minimum main size keeps the row at its one box, 49 wide, instead of letting it
            // claim the width meant for the text.
            d.suffixIcon = engine::row(
                {make<engine::SizedBox>(49.0, std::nullopt, make<IconButton>(std::move(clear)))},
                engine::rowConfig(engine::MainAxisAlignment::start,
                                  engine::CrossAxisAlignment::center, engine::MainAxisSize::min));
            d.suffixIconConstraints = engine::BoxConstraints();
        }
        const double height = o.height.value_or(SearchField::kDefaultHeight);
        // Equal minimum and maximum pin the height; without an option it is 44.
        d.constraints = engine::BoxConstraints(0, engine::kInfinity, height, height);
        // The end gap of 12 is for the empty field only; once there is text, the box of the clear
        // button takes that place.
        d.contentPadding = EdgeInsetsGeometry::directionalOnly(0, 0, empty ? 12 : 0, 0);
        d.filled = false;
        d.border = pill;
        d.enabledBorder = pill;
        d.focusedBorder = keyRing ? pill.copyWith(focusRingSide(s)) : pill;
        d.enabled = true;

        TextField::Options f;
        f.controller = o.controller;
        f.focusNode = o.focusNode;
        f.decoration = std::move(d);
        f.textInputAction = TextInputAction::search;
        f.style = textStyleOf(context, AppTextStyle::body);
        f.textAlignVertical = 0;
        f.autofocus = o.autofocus;
        f.autocorrect = true;
        f.enableSuggestions = true;
        f.maxLines = 1;
        f.onChanged = o.onChanged;
        // Submitting reports nothing to the owner, whose only callback is onChanged.
        f.onSubmitted = [](const QString&) {};
        f.inputFormatters = {
            std::make_shared<engine::LengthLimitingFormatter>(SearchField::kMaxLength)};
        return make<TextField>(std::move(f));
    }

private:
    void listen() {
        controllerListener_ =
            engine::ListenerHandle(view().options.controller, [self = weak(this)] {
                if (self) {
                    self->setState([] {});
                }
            });
    }
    // The controller is emptied before the owner is told, so onChanged finds it already clear if
    // it reads the controller back.
    void handleClear() {
        view().options.controller->clear();
        if (view().options.onChanged) {
            view().options.onChanged(QString());
        }
    }
    engine::ListenerHandle controllerListener_;
    engine::ListenerId keyListener_ = 0;
};

}  // namespace

std::shared_ptr<engine::StateBase> SearchField::createState() const {
    return std::make_shared<SearchFieldState>();
}

// Built on first use and shared by later calls. The handle starts on the circle's rim: along the
// diagonal that is 10.3 + 6.9 * 0.7071, about 15.18.
const GlyphPtr& SearchField::magnifierGlyph() {
    static const GlyphPtr glyph = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphCircle>(GlyphRole::line, false, 10.3, 10.3, 6.9),
        segment(GlyphRole::line, {15.18, 15.18}, {20.6, 20.6})});
    return glyph;
}

// The cross reaches 2.7 to each side of the centre at 12, so its arms, about 3.8 long, stay well
// inside the radius of 8.8.
const GlyphPtr& SearchField::clearGlyph() {
    static const GlyphPtr glyph = std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{
        std::make_shared<GlyphCircle>(GlyphRole::body, false, 12, 12, 8.8),
        segment(GlyphRole::detail, {9.3, 9.3}, {14.7, 14.7}),
        segment(GlyphRole::detail, {14.7, 9.3}, {9.3, 14.7})});
    return glyph;
}

}  // namespace orlith
