// Editable text: a field over a TextEditingController that takes typing and desktop editing
// keys, input method compositions and the clipboard; SelectableText lets a paragraph be
// selected and copied. Keys come through the field's focus node; while it has focus the
// field is the text input's client.
#pragma once

#include <QInputMethodEvent>

#include "engine/focus/focus_manager.h"
#include "engine/services/text_input.h"
#include "engine/text/editable_box.h"
#include "engine/text/formatters.h"
#include "engine/text/selection_controls.h"
#include "engine/views/framework.h"

namespace engine {

// What a secondary click offers; the kit builds its menu from it. Only the items that
// apply to the selection and the field are listed (an obscured field lists no cut or copy).
enum class ContextMenuItemKind { cut, copy, paste, selectAll };
struct ContextMenuItem {
    ContextMenuItemKind kind;
    std::function<void()> onPressed;
};
struct ContextMenuRequest {
    Offset primaryAnchor;  // root logical pixels: where the click was
    TextEditingValue value;
    QString selectedText;  // empty for an obscured field
    std::vector<ContextMenuItem> items;
    bool has(ContextMenuItemKind kind) const;
    void press(ContextMenuItemKind kind) const;
};

struct EditableTextOptions {
    // None: the field keeps its own controller.
    TextEditingControllerPtr controller;
    // None: the field keeps its own node.
    FocusNode* focusNode = nullptr;
    TextStyle style;
    TextAlign align = TextAlign::start;
    bool obscureText = false;
    std::optional<int> maxLines = 1;
    int minLines = 1;
    bool readOnly = false;
    bool autofocus = false;
    bool showCursor = true;
    bool isTextField = true;
    // False: as wide as the text instead of the whole width offered.
    bool forceLine = true;
    Color cursorColor = Qt::black;
    Color selectionColor = QColor(0x33, 0x99, 0xff, 0x66);
    double revealMargin = 20;
    std::vector<TextInputFormatterPtr> inputFormatters;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    // Enter in a one-line field, after onSubmitted.
    std::function<void()> onEditingComplete;
    std::function<void(TextSelection, SelectionCause)> onSelectionChanged;
    // Added to the field's own hints (the keyboard type, no suggestions, no capitals...).
    Qt::InputMethodHints inputMethodHints = Qt::ImhNone;
    std::optional<Qt::EnterKeyType> enterKeyType;
    std::function<void(const ContextMenuRequest&)> onContextMenu;
    std::function<void(bool)> onFocusChanged;
    // Handles at the selection's ends, drawn by these controls while showSelectionHandles
    // is set and the field has focus. None: no handles.
    const TextSelectionControls* selectionControls = nullptr;
    bool showSelectionHandles = false;
    std::function<void()> onSelectionHandleTapped;
};

class EditableText final : public StatefulView {
public:
    explicit EditableText(EditableTextOptions o, KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(o)) {}
    EditableTextOptions options;
    std::shared_ptr<StateBase> createState() const override;
};

class EditableTextState final : public State<EditableText>, public TextInputClient {
public:
    ~EditableTextState() override;
    void initState() override;
    void didUpdateView(const EditableText& old) override;
    void dispose() override;
    ViewPtr build(BuildContext& context) override;

    const TextEditingController& controller() const { return *controller_; }
    // The field's box, once laid out.
    RenderEditable* box() const;
    FocusNode& focusNode() const;
    bool hasFocus() const { return focusNode().hasFocus(); }
    void requestFocus();
    void unfocus();

    bool copySelection();
    bool cutSelection();
    bool paste();
    void selectAll(SelectionCause cause = SelectionCause::keyboard);
    // The menu at `position` (root logical pixels), or below the caret.
    void showContextMenu(Offset position);
    void showContextMenu();
    // Whether the last press on the field may show the selection menu and handles (a touch
    // may, a mouse click may not); true before any press.
    bool shouldShowSelectionToolbar() const;
    bool shouldShowSelectionHandles() const;
    bool undo();
    bool redo();

    // TextInputClient.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void inputMethodEvent(const QInputMethodEvent& event) override;
    void connectionClosed() override;

    // Keys from the focus node; false lets them go on (to traversal, shortcuts).
    bool handleKey(const KeyEvent& event);

private:
    enum class EditKind { typing, deleting, other };
    const TextEditingValue& value() const { return controller_->value(); }
    void listenTo(TextEditingControllerPtr c);
    // A user's edit: formatted, recorded for undo, reported.
    void edit(TextEditingValue next, EditKind kind);
    void moveSelection(TextSelection s, SelectionCause cause = SelectionCause::keyboard);
    void setValueFromUser(const TextEditingValue& next);
    bool handleShortcut(const KeyEvent& e);
    ViewPtr withHandles(BuildContext& context, ViewPtr field);
    void dragHandle(TextSelectionHandleType type, Offset global);
    void focusChanged(bool focused);
    void endComposition();
    std::vector<TextInputFormatterPtr> formatters() const;

    TextEditingControllerPtr controller_;
    TextEditingControllerPtr own_;  // when the view gives none
    ListenerHandle listener_;
    std::unique_ptr<FocusNode> ownNode_;
    std::vector<TextEditingValue> undo_, redo_;
    std::optional<EditKind> lastEdit_;
    std::optional<TextEditingValue> beforeComposition_;
    bool focused_ = false;
    bool disposing_ = false;
    // From the finger dragging a handle to the end it moves.
    Offset handleGrab_;
};

// A paragraph whose text can be selected (by drag, double or triple click, keys) and
// copied, but not edited.
class SelectableText final : public StatefulView {
public:
    SelectableText(QString text, TextStyle style = {},
                   std::function<void(const ContextMenuRequest&)> onContextMenu = {},
                   KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          text(std::move(text)),
          style(std::move(style)),
          onContextMenu(std::move(onContextMenu)) {}
    QString text;
    TextStyle style;
    std::function<void(const ContextMenuRequest&)> onContextMenu;
    // Within the text's own width, which is that of its longest line.
    TextAlign textAlign = TextAlign::start;
    std::shared_ptr<StateBase> createState() const override;
};

}  // namespace engine
