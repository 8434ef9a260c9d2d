#pragma once
// The kit's text entry: the engine's editable text with the kit's colours, decoration frame,
// hover and focus handling, accessibility actions and autofill identity; and its form field.

#include <QString>
#include <optional>
#include <vector>

#include "engine/focus/focus_manager.h"
#include "engine/gestures/mouse_tracker.h"
#include "engine/text/editable_text.h"
#include "engine/views/form.h"
#include "orlith_ui/input_decorator.h"
#include "orlith_ui/text_selection_controls.h"

namespace orlith {

enum class TextInputType {
    text,
    multiline,
    number,
    phone,
    datetime,
    emailAddress,
    url,
    visiblePassword,
    name,
    streetAddress,
    none
};
enum class TextInputAction { unspecified, none, done, go, search, send, next, previous, newline };
enum class SmartDashesType { disabled, enabled };
enum class SmartQuotesType { disabled, enabled };

// What the field tells an autofill service about itself.
struct AutofillConfiguration {
    bool enabled = false;
    QString uniqueIdentifier;
    std::vector<QString> autofillHints;
    std::optional<QString> hintText;
    engine::TextEditingValue currentEditingValue;
    // Set for obscured fields: the value is never written out.
    bool obscured = false;
    // A readable form for logs; an obscured field's value is left out.
    QString toString() const;
};

class TextField final : public engine::StatefulView {
public:
    struct Options {
        engine::TextEditingControllerPtr controller;  // required
        engine::FocusNode* focusNode = nullptr;
        std::optional<InputDecoration> decoration;
        std::optional<TextInputType> keyboardType;
        std::optional<TextInputAction> textInputAction;
        std::optional<engine::TextStyle> style;
        engine::TextAlign textAlign = engine::TextAlign::start;
        std::optional<double> textAlignVertical;
        bool readOnly = false;
        std::optional<bool> showCursor;
        bool autofocus = false;
        bool obscureText = false;
        bool autocorrect = true;
        std::optional<SmartDashesType> smartDashesType;
        std::optional<SmartQuotesType> smartQuotesType;
        bool enableSuggestions = true;
        std::optional<int> maxLines = 1;
        std::optional<int> minLines;
        std::function<void(const QString&)> onChanged;
        std::function<void()> onEditingComplete;
        std::function<void(const QString&)> onSubmitted;
        std::vector<engine::TextInputFormatterPtr> inputFormatters;
        std::optional<bool> enabled;
        bool enableInteractiveSelection = true;
        std::optional<engine::MouseCursor> mouseCursor;
        // None switches autofill off.
        std::optional<std::vector<QString>> autofillHints = std::vector<QString>{};
        bool enableIMEPersonalizedLearning = true;
    };
    explicit TextField(Options o, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(o)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr double kCursorWidth = 2;
    static constexpr double kScrollPadding = 20;
};

class TextFieldState final : public engine::State<TextField> {
public:
    void initState() override;
    void didChangeDependencies() override;
    void didUpdateView(const TextField& old) override;
    void dispose() override;
    engine::ViewPtr build(engine::BuildContext& context) override;

    bool isEnabled() const;
    bool hasError() const;
    // Whether the editable text would show selection handles (never drawn on desktop).
    bool showSelectionHandles() const { return showHandles_; }
    // The handles of the running platform (the pointer set on desktop: empty, zero-size).
    const TextSelectionControls* selectionControls() const { return controls_; }
    bool hovering() const { return hover_; }
    engine::FocusNode& effectiveFocusNode() const;
    engine::EditableTextState* editableText() const;
    // The editable text's own configuration with its autofill part replaced.
    AutofillConfiguration autofillConfiguration() const;
    const QString& autofillId() const { return autofillId_; }
    // A value from an autofill service, taken as the user's.
    void autofill(const engine::TextEditingValue& value);
    // The input-method hints and enter key the options map onto.
    Qt::InputMethodHints inputMethodHints() const;
    std::optional<Qt::EnterKeyType> enterKeyType() const;
    // The last context-menu request of the editable text, until the selection changes or the
    // field loses focus.
    const std::optional<engine::ContextMenuRequest>& contextMenu() const { return menu_; }

private:
    bool canRequestFocus() const { return isEnabled(); }
    InputDecoration effectiveDecoration() const;
    void listenToNode(engine::FocusNode* node);
    void focusChanged();
    void handleSelectionChanged(engine::TextSelection selection, engine::SelectionCause cause);
    bool shouldShowSelectionHandles(engine::SelectionCause cause) const;
    void handleSelectionHandleTapped();
    void handleHover(bool hovering);

    std::unique_ptr<engine::FocusNode> ownNode_;
    engine::FocusNode* listened_ = nullptr;
    engine::ListenerId nodeListener_ = 0;
    bool hadFocus_ = false;
    bool hover_ = false;
    bool showHandles_ = false;
    const TextSelectionControls* controls_ = nullptr;
    std::optional<engine::ContextMenuRequest> menu_;
    std::shared_ptr<const engine::GlobalKey<engine::EditableTextState>> editableKey_;
    QString autofillId_;
};

class TextFormField final : public engine::StatefulView {
public:
    struct Options {
        bool autocorrect = true;
        engine::TextEditingControllerPtr controller;
        InputDecoration decoration;
        std::function<void(const QString&)> onSubmitted;
        std::optional<std::vector<QString>> autofillHints;
        bool enableIMEPersonalizedLearning = true;
        bool enableSuggestions = true;
        std::optional<bool> enabled;
        engine::FocusNode* focusNode = nullptr;
        std::optional<QString> initialValue;
        std::vector<engine::TextInputFormatterPtr> inputFormatters;
        std::optional<TextInputType> keyboardType;
        bool obscureText = false;
        std::function<void(const QString&)> onChanged;
        std::function<void()> onEditingComplete;
        std::optional<engine::TextStyle> style;
        engine::TextAlign textAlign = engine::TextAlign::start;
        std::optional<TextInputAction> textInputAction;
    };
    explicit TextFormField(Options o, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(o)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class TextFormFieldState final : public engine::State<TextFormField> {
public:
    void initState() override;
    void didUpdateView(const TextFormField& old) override;
    void dispose() override;
    engine::ViewPtr build(engine::BuildContext& context) override;

    const QString& value() const { return field_.value(); }
    bool enabled() const;
    const engine::FormFieldValue<QString>& field() const { return field_; }
    // Records the value, tells the form, and puts it into the controller when it differs.
    void didChange(const QString& value);
    engine::TextEditingController& controller() const { return *effectiveController(); }

private:
    const engine::TextEditingControllerPtr& effectiveController() const {
        return view().options.controller ? view().options.controller : own_;
    }
    void listen(const engine::TextEditingControllerPtr& c);
    void handleControllerChanged();

    engine::FormFieldValue<QString> field_;
    engine::TextEditingControllerPtr own_;
    engine::ListenerHandle listener_;
    QString initialValue_;
};

}  // namespace orlith
