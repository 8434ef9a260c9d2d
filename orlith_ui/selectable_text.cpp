/*
 * Shows selectable text by running a read-only TextField whose controller returns a styled span in
 * place of plain text. Options become a span, the span goes into a controller created on first
 * need, and build hands that controller and the state's focus node to the field. A change of data
 * or span updates the same controller instead of replacing it.
 */
#include "orlith_ui/selectable_text.h"

#include "engine/views/basic.h"
#include "orlith_ui/text_field.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

// The base is initialised before span_, so the plain text is read before the span is moved away. A
// selection of -1 to -1 means none.
SpanTextController::SpanTextController(engine::TextSpan span)
    : TextEditingController(
          engine::TextEditingValue{span.toPlainText(), engine::TextSelection{-1, -1}, {}}),
      span_(std::move(span)) {}

// When only styling changed, the plain text matches and the value, selection included, is kept.
// Listeners are notified explicitly because an equal value alone need not announce the new span.
void SpanTextController::setSpan(engine::TextSpan span) {
    span_ = std::move(span);
    const QString plain = span_.toPlainText();
    engine::TextEditingValue next = value();
    if (plain != next.text) {
        next = engine::TextEditingValue{plain, engine::TextSelection{-1, -1}, {}};
    }
    setValue(next);
    notifyListeners();
}

std::optional<engine::TextSpan> SpanTextController::buildTextSpan(
    const engine::TextStyle& style) const {
    // Nesting makes the field's style the base that span_ can override.
    return engine::TextSpan{{}, style, {span_}};
}

std::shared_ptr<engine::StateBase> SelectableText::createState() const {
    return std::make_shared<SelectableTextState>();
}

engine::TextSpan SelectableTextState::span() const {
    const auto& o = view().options;
    if (o.span) {
        return *o.span;
    }
    return engine::TextSpan{o.data.value_or(QString()), {}, {}};
}

SpanTextController& SelectableTextState::controller() {
    if (!controller_) {
        controller_ = std::make_shared<SpanTextController>(span());
    }
    return *controller_;
}

void SelectableTextState::initState() {
    node_.setSkipTraversal(true);
}

void SelectableTextState::didUpdateView(const SelectableText& old) {
    const auto& o = view().options;
    if (o.data != old.options.data || o.span != old.options.span) {
        controller().setSpan(span());
    }
}

void SelectableTextState::dispose() {
    controller_.reset();
    State::dispose();
}

ViewPtr SelectableTextState::build(engine::BuildContext& context) {
    const auto& o = view().options;
    // Called for its effect: it makes sure controller_ exists before the pointer is copied.
    controller();
    TextField::Options f;
    f.controller = controller_;
    f.focusNode = &node_;
    engine::TextStyle style = engine::DefaultTextStyle::of(context);
    if (o.style) {
        style = style.merge(*o.style);
    }
    f.style = style;
    f.textAlign = o.textAlign;
    f.readOnly = true;
    f.showCursor = false;
    f.autofocus = false;
    f.obscureText = false;
    f.autocorrect = false;
    f.enableSuggestions = true;
    f.maxLines = o.maxLines;
    f.enableInteractiveSelection = true;
    f.mouseCursor = engine::MouseCursor::text;
    f.autofillHints = std::vector<QString>{};
    return make<TextField>(std::move(f));
}

}  // namespace orlith
