/*
 * Builds a text field around the engine's EditableText, and a form field around that text field.
 * TextFieldState turns the options into editing options, input method hints, semantics, decoration
 * and a selection menu, and rebuilds when focus, hover, handles or the menu change; text changes
 * rebuild just the semantics and decoration wrappers. The text itself lives in the controller.
 * TextFormFieldState supplies one if the caller doesn't, and keeps it and the form's value in step
 * in both directions.
 */
#include "orlith_ui/text_field.h"

#include <QStringList>

#include "engine/focus/tap_region.h"
#include "engine/text/boundaries.h"
#include "engine/views/basic.h"
#include "engine/views/mouse_region.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/selection_style.h"
#include "orlith_ui/text_selection_menu.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::make;
using engine::ViewPtr;

QString AutofillConfiguration::toString() const {
    // The arg() overload with several strings fills all places in one pass, so a % sequence inside
    // an identifier or hint isn't taken for a placeholder.
    QString out = QStringLiteral("AutofillConfiguration(enabled: %1, id: %2, hints: [%3]")
                      .arg(enabled ? "true" : "false", uniqueIdentifier,
                           QStringList(autofillHints.begin(), autofillHints.end()).join(", "));
    if (hintText) {
        out += QStringLiteral(", hintText: ") + *hintText;
    }
    // An obscured value is left out so that a password doesn't end up in a log through this
    // string.
    if (!obscured) {
        out += QStringLiteral(", value: ") + currentEditingValue.text;
    }
    return out + QLatin1Char(')');
}

std::shared_ptr<engine::StateBase> TextField::createState() const {
    return std::make_shared<TextFieldState>();
}

// An explicit option wins, then the decoration's flag; a field with neither is enabled.
bool TextFieldState::isEnabled() const {
    const auto& o = view().options;
    if (o.enabled) {
        return *o.enabled;
    }
    return o.decoration ? o.decoration->enabled : true;
}

bool TextFieldState::hasError() const {
    return view().options.decoration && view().options.decoration->errorText.has_value();
}

// Uses the caller's node if there is one, otherwise a node of its own, made on first use. The
// const_cast is there because const methods ask for the node too. An own node is kept when the
// caller later supplies one, and is used again if that is taken away; it goes in dispose().
engine::FocusNode& TextFieldState::effectiveFocusNode() const {
    if (view().options.focusNode) {
        return *view().options.focusNode;
    }
    if (!ownNode_) {
        auto& self = const_cast<TextFieldState&>(*this);
        self.ownNode_ = std::make_unique<engine::FocusNode>(QStringLiteral("TextField"));
    }
    return *ownNode_;
}

// May be null, so callers have to check: there is no key before initState(), and the key has a
// state only while the EditableText is in the tree.
engine::EditableTextState* TextFieldState::editableText() const {
    return editableKey_ ? editableKey_->currentState() : nullptr;
}

InputDecoration TextFieldState::effectiveDecoration() const {
    const auto& o = view().options;
    const InputDecoration d = o.decoration.value_or(InputDecoration{});
    // The decoration is given the resolved enabled state, so an option that overrides it also
    // changes how it is drawn. Without a limit of its own the hint follows the field's maxLines.
    InputDecoration::Changes c;
    c.enabled = isEnabled();
    c.hintMaxLines = d.hintMaxLines ? d.hintMaxLines : o.maxLines;
    return d.copyWith(c);
}

void TextFieldState::initState() {
    // Shared by all fields in the process, so identifiers don't repeat: TextField-1, TextField-2
    // and so on.
    static int next = 0;
    autofillId_ = QStringLiteral("TextField-%1").arg(++next);
    // Made once and handed over in each build, so that editableText() keeps reaching the same
    // state.
    editableKey_ = engine::globalKey<engine::EditableTextState>();
    effectiveFocusNode().setCanRequestFocus(isEnabled());
    listenToNode(&effectiveFocusNode());
}

void TextFieldState::didChangeDependencies() {
    effectiveFocusNode().setCanRequestFocus(canRequestFocus());
}

void TextFieldState::didUpdateView(const TextField& old) {
    if (old.options.focusNode != view().options.focusNode) {
        listenToNode(&effectiveFocusNode());
    }
    engine::FocusNode& node = effectiveFocusNode();
    node.setCanRequestFocus(canRequestFocus());
    // A focused field with just a caret drops its handle when it becomes read-only and gets it
    // back when it becomes editable, in line with shouldShowSelectionHandles(). A selected range
    // is left alone, as it may show handles in both modes.
    if (node.hasFocus() && old.options.readOnly != view().options.readOnly && isEnabled() &&
        view().options.controller->value().selection.isCollapsed()) {
        showHandles_ = !view().options.readOnly;
    }
}

void TextFieldState::dispose() {
    // Must come before the reset: the listened node may be ownNode_, and removing the listener
    // from a destroyed node would be a use after free.
    listenToNode(nullptr);
    ownNode_.reset();
}

// Moves the one subscription from the old node to the new one; null only ends it. Asking for the
// same node again does nothing, so listeners don't pile up.
void TextFieldState::listenToNode(engine::FocusNode* node) {
    if (listened_ == node) {
        return;
    }
    if (listened_) {
        listened_->removeListener(nodeListener_);
    }
    listened_ = node;
    nodeListener_ = 0;
    if (node) {
        // Starts from the new node's present state, so that only a later change counts as one.
        hadFocus_ = node->hasFocus();
        // The caller's node can outlive this state, hence the weak pointer.
        nodeListener_ = node->addListener([self = weak(this)] {
            if (self) {
                self->focusChanged();
            }
        });
    }
}

void TextFieldState::focusChanged() {
    const bool focused = effectiveFocusNode().hasFocus();
    // Notifications that don't change the focus are dropped here, which avoids needless rebuilds.
    if (focused == hadFocus_) {
        return;
    }
    hadFocus_ = focused;
    // Needed on gaining focus as well, though nothing is assigned then: build() reads the node for
    // the selection colour and the decoration.
    setState([&] {
        if (!focused) {
            menu_.reset();
        }
    });
}

// The tests go from vetoes to permissions, so their order matters. A long press shows handles even
// in an empty field, where pasting may be wanted, but not if the field is disabled or is read-only
// with only a caret. Other causes need some text: a tap in an empty field gives false.
bool TextFieldState::shouldShowSelectionHandles(engine::SelectionCause cause) const {
    const engine::EditableTextState* e = editableText();
    if (cause == engine::SelectionCause::keyboard ||
        (e && (!e->shouldShowSelectionToolbar() || !e->shouldShowSelectionHandles()))) {
        return false;
    }
    const auto& o = view().options;
    if (o.readOnly && o.controller->value().selection.isCollapsed()) {
        return false;
    }
    if (!isEnabled()) {
        return false;
    }
    if (cause == engine::SelectionCause::longPress) {
        return true;
    }
    return !o.controller->text().isEmpty();
}

void TextFieldState::handleSelectionChanged(engine::TextSelection, engine::SelectionCause cause) {
    const bool show = shouldShowSelectionHandles(cause);
    // A drag hides the menu; a long press keeps the one it is about to open.
    const bool dropMenu = menu_.has_value() && cause != engine::SelectionCause::longPress;
    // Without this test each step of a selection drag would rebuild the field.
    if (show != showHandles_ || dropMenu) {
        setState([&] {
            showHandles_ = show;
            menu_.reset();
        });
    }
}

// Only the handle of a caret toggles the menu; with a selected range a tap does nothing. An open
// menu is closed here, while menu_ is filled by the onContextMenu callback set up in build().
void TextFieldState::handleSelectionHandleTapped() {
    if (!view().options.controller->value().selection.isCollapsed()) {
        return;
    }
    if (menu_) {
        setState([&] { menu_.reset(); });
    } else if (engine::EditableTextState* e = editableText()) {
        e->showContextMenu();
    }
}

void TextFieldState::handleHover(bool hovering) {
    if (hovering != hover_) {
        setState([&] { hover_ = hovering; });
    }
}

// Collects flags: one set from the keyboard type, then restrictions that are added and never taken
// away. A phone field with obscureText ends up with dialable characters plus hidden, sensitive and
// no prediction, even if suggestions are enabled.
Qt::InputMethodHints TextFieldState::inputMethodHints() const {
    const auto& o = view().options;
    Qt::InputMethodHints h = Qt::ImhNoAutoUppercase;
    switch (o.keyboardType.value_or(TextInputType::text)) {
        case TextInputType::number:
            h |= Qt::ImhFormattedNumbersOnly;
            break;
        case TextInputType::phone:
            h |= Qt::ImhDialableCharactersOnly;
            break;
        case TextInputType::datetime:
            h |= Qt::ImhDate | Qt::ImhTime;
            break;
        case TextInputType::emailAddress:
            h |= Qt::ImhEmailCharactersOnly;
            break;
        case TextInputType::url:
            h |= Qt::ImhUrlCharactersOnly;
            break;
        case TextInputType::visiblePassword:
            h |= Qt::ImhNoPredictiveText | Qt::ImhPreferLatin;
            break;
        case TextInputType::multiline:
            h |= Qt::ImhMultiLine;
            break;
        default:
            break;
    }
    if (!o.autocorrect || !o.enableSuggestions) {
        h |= Qt::ImhNoPredictiveText;
    }
    if (!o.enableIMEPersonalizedLearning) {
        h |= Qt::ImhSensitiveData;
    }
    if (o.obscureText) {
        h |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
    }
    return h;
}

// No action at all gives nullopt, which differs from an action without a Qt counterpart: that one
// gives EnterKeyDefault.
std::optional<Qt::EnterKeyType> TextFieldState::enterKeyType() const {
    if (!view().options.textInputAction) {
        return std::nullopt;
    }
    switch (*view().options.textInputAction) {
        case TextInputAction::done:
            return Qt::EnterKeyDone;
        case TextInputAction::go:
            return Qt::EnterKeyGo;
        case TextInputAction::search:
            return Qt::EnterKeySearch;
        case TextInputAction::send:
            return Qt::EnterKeySend;
        case TextInputAction::next:
            return Qt::EnterKeyNext;
        case TextInputAction::previous:
            return Qt::EnterKeyPrevious;
        case TextInputAction::newline:
            return Qt::EnterKeyReturn;
        default:
            return Qt::EnterKeyDefault;
    }
}

AutofillConfiguration TextFieldState::autofillConfiguration() const {
    const auto& o = view().options;
    AutofillConfiguration c;
    c.uniqueIdentifier = autofillId_;
    c.obscured = o.obscureText;
    // Having hints is what switches autofill on, and a list that is set but empty counts. Without
    // them just the identifier and the obscured flag are filled in.
    if (!o.autofillHints) {
        return c;
    }
    c.enabled = true;
    c.autofillHints = *o.autofillHints;
    c.hintText = o.decoration ? o.decoration->hintText : std::nullopt;
    c.currentEditingValue = o.controller->value();
    return c;
}

// Replaces the whole value, selection included, so whoever listens to the controller hears of it.
void TextFieldState::autofill(const engine::TextEditingValue& value) {
    view().options.controller->setValue(value);
}

// Wraps the field from the inside out: editing, semantics, decoration, pointer blocking, hover,
// then outside taps. The order carries meaning, as each layer affects only what is inside it.
ViewPtr TextFieldState::build(engine::BuildContext& context) {
    const auto& o = view().options;
    const ThemeDataPtr theme = Theme::of(context);
    const ColorScheme& s = theme->scheme();
    controls_ = textSelectionControlsFor(theme->platform());
    const bool enabled = isEnabled();
    engine::FocusNode& node = effectiveFocusNode();
    const bool focused = node.hasFocus();

    engine::TextStyle base = textStyleOf(context, AppTextStyle::body);
    base.color = toEngineColor(enabled ? s.onSurface : s.onSurface.withAlpha(0.38f));
    if (o.style) {
        base = base.merge(*o.style);
    }
    const SelectionStyle* ambient = DefaultSelectionStyle::maybeOf(context);
    const Color selection = ambient ? ambient->selectionColor : textSelectionColorOf(s);
    // An error colour takes precedence over an ambient selection style, and that over the theme's
    // primary colour.
    const Color cursor = hasError() ? s.error : ambient ? ambient->cursorColor : s.primary;

    engine::EditableTextOptions e;
    e.controller = o.controller;
    e.focusNode = &node;
    e.style = base;
    e.align = o.textAlign;
    e.obscureText = o.obscureText;
    e.maxLines = o.maxLines;
    e.minLines = o.minLines.value_or(1);
    // Disabled implies read-only for the editor; the menu further down is given the same
    // combination.
    e.readOnly = o.readOnly || !enabled;
    e.autofocus = o.autofocus;
    e.showCursor = o.showCursor.value_or(true);
    e.cursorColor = toEngineColor(cursor);
    // Without focus no selection is painted.
    e.selectionColor = toEngineColor(focused ? selection : colors::transparent);
    e.revealMargin = TextField::kScrollPadding;
    e.inputFormatters = o.inputFormatters;
    e.onChanged = o.onChanged;
    e.onSubmitted = o.onSubmitted;
    e.onEditingComplete = o.onEditingComplete;
    // The callbacks below can be called after this state has gone, so each holds a weak pointer
    // and checks it.
    auto self = weak(this);
    e.onSelectionChanged = [self](engine::TextSelection sel, engine::SelectionCause cause) {
        if (self) {
            self->handleSelectionChanged(sel, cause);
        }
    };
    if (o.enableInteractiveSelection) {
        e.selectionControls = controls_;
    }
    e.showSelectionHandles = showHandles_;
    e.onSelectionHandleTapped = [self] {
        if (self) {
            self->handleSelectionHandleTapped();
        }
    };
    e.inputMethodHints = inputMethodHints();
    e.enterKeyType = enterKeyType();
    // Without interactive selection no callback is set, so menu_ is not filled and no menu is
    // built.
    if (o.enableInteractiveSelection) {
        e.onContextMenu = [self](const engine::ContextMenuRequest& r) {
            if (self) {
                self->setState([&] { self->menu_ = r; });
            }
        };
    }
    ViewPtr field =
        make<engine::RepaintBoundary>(make<engine::EditableText>(std::move(e), editableKey_));
    // The hint names the field for a screen reader, also once something is typed over it.
    const QString name = o.decoration ? o.decoration->hintText.value_or(QString()) : QString();
    if (!name.isEmpty()) {
        // On the text itself, not on the decoration's icons beside it.
        engine::SemanticsConfiguration named;
        named.annotatesChild = true;
        named.label = name;
        field = make<engine::Semantics>(std::move(named), field);
    }

    // Copied because the builder below runs again after this call has returned, when the options
    // that o refers to may have been replaced.
    const auto controller = o.controller;
    // The field's own states and actions go on the text as well: on the decoration they would
    // reach its icons too (a screen reader's cursor on the eye of a password field would send
    // the keyboard focus back into the field).
    const bool readOnly = o.readOnly;
    const bool desktop = isDesktop(theme->platform());
    // Listens to the controller so that the length stays current while typing. The field is passed
    // as the child, so a keystroke rebuilds the wrapper and not the editor.
    field = make<engine::AnimatedBuilder>(
        controller,
        [self, controller, enabled, readOnly, desktop, name](engine::BuildContext&,
                                                             const ViewPtr& child) {
            engine::SemanticsConfiguration sem;
            sem.isEnabled = enabled;
            sem.annotatesChild = true;
            sem.currentValueLength = engine::text_boundary::characterCount(controller->text());
            if (!readOnly) {
                sem.actions[engine::SemanticsAction::tap] = [self, controller] {
                    if (!self) {
                        return;
                    }
                    const auto& sel = controller->value().selection;
                    // Controllers made by TextFormFieldState start with offset −1, no caret. The
                    // caret is then put at the end, at 3 for "abc", before focus is requested, so
                    // typing has a place to begin.
                    if (!sel.isValid()) {
                        engine::TextEditingValue v = controller->value();
                        v.selection = engine::TextSelection::collapsed(int(v.text.size()));
                        controller->setValue(v);
                    }
                    self->effectiveFocusNode().requestFocus();
                };
            }
            if (enabled) {
                sem.actions[engine::SemanticsAction::focus] = [self] {
                    // Skips a field that already has focus or can't take it.
                    if (self && self->effectiveFocusNode().canRequestFocus() &&
                        !self->effectiveFocusNode().hasFocus()) {
                        self->effectiveFocusNode().requestFocus();
                    }
                };
            }
            // A screen reader's cursor moves the keyboard focus with it on the desktop.
            if (desktop) {
                sem.actions[engine::SemanticsAction::didGainAccessibilityFocus] = [self] {
                    if (self && self->effectiveFocusNode().canRequestFocus() &&
                        !self->effectiveFocusNode().hasFocus()) {
                        self->effectiveFocusNode().requestFocus();
                    }
                };
                sem.actions[engine::SemanticsAction::didLoseAccessibilityFocus] = [self] {
                    if (self) {
                        self->effectiveFocusNode().unfocus();
                    }
                };
            }
            return make<engine::Semantics>(std::move(sem), child);
        },
        field);

    if (o.decoration) {
        InputDecorator::Options d;
        d.decoration = effectiveDecoration();
        d.baseStyle = o.style;
        d.textAlign = o.textAlign;
        d.textAlignVertical = o.textAlignVertical;
        d.isFocused = focused;
        d.isHovering = hover_;
        field = make<engine::AnimatedBuilder>(
            controller,
            [d, controller](engine::BuildContext&, const ViewPtr& child) {
                // The captured options are const inside the lambda and serve many calls, so each
                // call fills in a copy. Emptiness is read here and not in build(), because typing
                // changes it without a rebuild of the field.
                InputDecorator::Options shown = d;
                shown.isEmpty = controller->text().isEmpty();
                shown.child = child;
                return make<InputDecorator>(std::move(shown));
            },
            field);
    }

    // Sits inside the MouseRegion, so a disabled field ignores presses but still shows its basic
    // cursor and tracks hovering.
    field = make<engine::IgnorePointer>(field, !enabled);
    field = make<engine::MouseRegion>(
        engine::MouseRegionCallbacks{.onEnter =
                                         [self](const engine::PointerEvent&) {
                                             if (self) {
                                                 self->handleHover(true);
                                             }
                                         },
                                     .onExit =
                                         [self](const engine::PointerEvent&) {
                                             if (self) {
                                                 self->handleHover(false);
                                             }
                                         },
                                     .onHover = {}},
        field,
        o.mouseCursor.value_or(enabled ? engine::MouseCursor::text : engine::MouseCursor::basic),
        true);
    // A press anywhere but on the field or its menu takes the focus away.
    engine::TapRegion::Options region;
    region.groupId = engine::TapRegion::editableTextGroup();
    region.onTapOutside = [self](const engine::PointerEvent&) {
        if (self && self->effectiveFocusNode().hasFocus()) {
            self->effectiveFocusNode().unfocus();
        }
    };
    // Encloses the decoration too, so a press on one of its icons counts as inside and leaves the
    // focus where it is.
    field = make<engine::TapRegion>(std::move(region), field);
    // The menu view paints nothing; while it is here its popup is open.
    std::vector<ViewPtr> layers{field};
    if (menu_) {
        TextSelectionMenu::EditableFacts facts;
        facts.interactiveSelection = o.enableInteractiveSelection;
        facts.readOnly = o.readOnly || !enabled;
        facts.obscured = o.obscureText;
        TextSelectionMenu::Options m =
            TextSelectionMenu::editableText(*menu_, editableText(), facts);
        m.onClosed = [self] {
            // The menu may already have been cleared by a loss of focus or a changed selection;
            // then there is nothing left to rebuild for.
            if (self && self->menu_) {
                self->setState([&] { self->menu_.reset(); });
            }
        };
        layers.push_back(make<TextSelectionMenu>(std::move(m)));
    }
    // The passthrough fit hands the field the constraints it would have had without the Stack, so
    // opening the menu doesn't change its layout.
    return make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                               engine::StackFit::passthrough, engine::Clip::none);
}

// The form field.

std::shared_ptr<engine::StateBase> TextFormField::createState() const {
    return std::make_shared<TextFormFieldState>();
}

// The same precedence as in TextField. build() passes the result on as an explicit option, so the
// inner field doesn't decide again.
bool TextFormFieldState::enabled() const {
    return view().options.enabled.value_or(view().options.decoration.enabled);
}

// The text of the caller's controller wins over initialValue, which counts only without a
// controller. An own controller isn't listened to: edits reach the form through onChanged, and
// other changes start in didChange().
void TextFormFieldState::initState() {
    const auto& o = view().options;
    const QString initial =
        o.controller ? o.controller->text() : o.initialValue.value_or(QString());
    field_.setValue(initial);
    initialValue_ = initial;
    if (!o.controller) {
        own_ = std::make_shared<engine::TextEditingController>(
            engine::TextEditingValue{initial, engine::TextSelection::collapsed(-1), {}});
    } else {
        listen(o.controller);
    }
}

// Null stores an empty handle, which is the case when the caller takes its controller away and an
// own one steps in.
void TextFormFieldState::listen(const engine::TextEditingControllerPtr& c) {
    listener_ = c ? engine::ListenerHandle(c,
                                           [self = weak(this)] {
                                               if (self) {
                                                   self->handleControllerChanged();
                                               }
                                           })
                  : engine::ListenerHandle();
}

void TextFormFieldState::didUpdateView(const TextFormField& old) {
    const auto& was = old.options.controller;
    const auto& now = view().options.controller;
    if (was == now) {
        return;
    }
    listen(now);
    // Going from the caller's controller to an own one copies the whole value, so text and caret
    // survive the change.
    if (was && !now) {
        own_ = std::make_shared<engine::TextEditingController>(was->value());
    }
    // The new controller's text becomes the form's value. An own controller is dropped only when
    // there was one, that is when no controller was given before.
    if (now) {
        field_.setValue(now->text());
        if (!was) {
            own_.reset();
        }
    }
}

void TextFormFieldState::dispose() {
    // Listening ends first, so no late notification can reach a field that is being taken apart.
    listener_.reset();
    own_.reset();
    field_.detach();
}

void TextFormFieldState::handleControllerChanged() {
    // Selection changes notify as well, and they leave the text equal. The test also ends the loop
    // with didChange(): its write to the controller comes back here and finds both texts the same.
    if (effectiveController()->text() != field_.value()) {
        didChange(effectiveController()->text());
    }
}

void TextFormFieldState::didChange(const QString& value) {
    // The form's value has to change before the controller does, or the notification from
    // setValue() would see a difference and call this method again.
    field_.didChange(value);
    const auto& c = effectiveController();
    // While typing, the controller already holds the text and is left alone, which keeps the
    // caret. A value from elsewhere is written with offset −1, so the caret is lost.
    if (c->text() != value) {
        c->setValue(engine::TextEditingValue{value, engine::TextSelection::collapsed(-1), {}});
    }
}

ViewPtr TextFormFieldState::build(engine::BuildContext& context) {
    // Done in each build, as the surrounding form is found through the context; dispose()
    // detaches.
    field_.attachTo(context);
    const auto& f = view().options;
    TextField::Options o;
    o.controller = effectiveController();
    o.focusNode = f.focusNode;
    o.decoration = f.decoration;
    o.keyboardType = f.keyboardType;
    o.textInputAction = f.textInputAction;
    o.style = f.style;
    o.textAlign = f.textAlign;
    o.obscureText = f.obscureText;
    o.autocorrect = f.autocorrect;
    // Replacing dashes or quotes would alter a password without the user seeing it.
    o.smartDashesType = f.obscureText ? SmartDashesType::disabled : SmartDashesType::enabled;
    o.smartQuotesType = f.obscureText ? SmartQuotesType::disabled : SmartQuotesType::enabled;
    o.enableSuggestions = f.enableSuggestions;
    o.maxLines = 1;
    o.onChanged = [self = weak(this)](const QString& text) {
        if (!self) {
            return;
        }
        self->didChange(text);
        // Checked a second time because didChange() can run code that removes this field. The
        // callback is read from the present view, so a rebuild in between is respected, and by now
        // the form already holds the new text.
        if (self && self->view().options.onChanged) {
            self->view().options.onChanged(text);
        }
    };
    o.onEditingComplete = f.onEditingComplete;
    o.onSubmitted = f.onSubmitted;
    o.inputFormatters = f.inputFormatters;
    o.enabled = enabled();
    o.autofillHints = f.autofillHints;
    o.enableIMEPersonalizedLearning = f.enableIMEPersonalizedLearning;
    return make<TextField>(std::move(o));
}

}  // namespace orlith
