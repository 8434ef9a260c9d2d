/*
 * Builds the sign-in form as one stateful view whose state holds the two text controllers, the
 * focus flags and the status line. Each build passes the same controllers and the same
 * process-wide keys to the fields, so text and focus carry over a rebuild. A field's callbacks
 * reach the state through a weak handle and call setState, which brings the new border or status
 * to the screen. The keys also let one field's submit put the focus in the other.
 */
#include "engine/demo/form.h"

#include "engine/focus/actions.h"
#include "engine/text/editable_text.h"

namespace engine::sample {

namespace {

using FieldKey = std::shared_ptr<const GlobalKey<EditableTextState>>;

// The static hands out the same key on every call, so a rebuild keeps the field's state, and
// focusField() can find that state from outside the field's own subtree.
FieldKey nameKey() {
    static FieldKey k = globalKey<EditableTextState>();
    return k;
}
FieldKey passwordKey() {
    static FieldKey k = globalKey<EditableTextState>();
    return k;
}

// Does nothing while no field holds the key, since currentState() is null then.
void focusField(const FieldKey& k) {
    if (auto* s = k->currentState())
        s->requestFocus();
}

TextStyle style(double size, Color color = colorFromArgb(0xff0f172a),
                FontWeight weight = FontWeight::w400) {
    TextStyle s;
    s.fontSize = size;
    s.color = color;
    s.fontWeight = weight;
    return s;
}

const Color kBorder = colorFromArgb(0xff9aa5b1);
const Color kFocused = colorFromArgb(0xff2563eb);

class Form final : public StatefulView {
public:
    std::shared_ptr<StateBase> createState() const override;
};

class FormState final : public State<Form> {
    TextEditingControllerPtr name_ = std::make_shared<TextEditingController>();
    TextEditingControllerPtr password_ = std::make_shared<TextEditingController>();
    QString status_ = QStringLiteral("Type a name, Tab, a password, Enter.");
    bool nameFocused_ = false, passwordFocused_ = false;

    // `obscure` also tells the fields apart: false is the name, which takes focus at the start,
    // and true is the password. It picks the flag that onFocusChanged sets and what onSubmitted
    // does.
    ViewPtr field(const QString& label, const FieldKey& key, TextEditingControllerPtr c,
                  bool obscure, bool focused) {
        EditableTextOptions o;
        o.controller = std::move(c);
        o.obscureText = obscure;
        o.autofocus = !obscure;
        o.style.fontSize = 16;
        o.cursorColor = kFocused;
        o.inputFormatters = {std::make_shared<LengthLimitingFormatter>(40)};
        // The callbacks sit in the view tree and may run after the state has gone, so they hold a
        // weak handle and test it; a captured `this` would dangle.
        auto w = weak(this);
        o.onFocusChanged = [w, obscure](bool f) {
            if (auto* s = w.get())
                s->setState([&] { (obscure ? s->passwordFocused_ : s->nameFocused_) = f; });
        };
        o.onSubmitted = [w, obscure](const QString&) {
            auto* s = w.get();
            if (!s)
                return;
            if (!obscure) {
                focusField(passwordKey());
                return;
            }
            // Just the name is checked. With "Ada" and eight characters the status reads "Signed
            // in as Ada (password of 8 characters)."; an empty password is accepted and counted as
            // 0. size() counts UTF-16 units, so an emoji counts as 2.
            s->setState([&] {
                s->status_ = s->name_->text().isEmpty()
                                 ? QStringLiteral("A name is needed.")
                                 : QStringLiteral("Signed in as %1 (password of %2 characters).")
                                       .arg(s->name_->text())
                                       .arg(s->password_->text().size());
            });
        };
        Container::Options box;
        box.padding = EdgeInsets::symmetric(10, 8);
        BoxDecoration d;
        d.color = Qt::white;
        d.border = BorderSide{focused ? kFocused : kBorder, focused ? 2.0 : 1.0};
        d.borderRadius = Radius::circular(6);
        box.decoration = d;
        return column(
            {text(label, style(13, colorFromArgb(0xff334155))), make<SizedBox>(std::nullopt, 6),
             make<Container>(std::move(box), make<EditableText>(std::move(o), key))},
            columnConfig(MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min));
    }

    ViewPtr build(BuildContext&) override {
        Container::Options page;
        page.padding = EdgeInsets::all(32);
        page.color = colorFromArgb(0xfff1f5f9);
        return make<Container>(
            std::move(page),
            column({text("Sign in", style(24, colorFromArgb(0xff0f172a), FontWeight::w600)),
                    make<SizedBox>(std::nullopt, 20),
                    field("Name", nameKey(), name_, false, nameFocused_),
                    make<SizedBox>(std::nullopt, 16),
                    field("Password", passwordKey(), password_, true, passwordFocused_),
                    make<SizedBox>(std::nullopt, 20),
                    text(status_, style(14, colorFromArgb(0xff475569)))},
                   columnConfig(MainAxisAlignment::start, CrossAxisAlignment::stretch)));
    }
};

std::shared_ptr<StateBase> Form::createState() const {
    return std::make_shared<FormState>();
}

}  // namespace

ViewPtr formApp() {
    // Tab and Shift+Tab move between the fields through the focus system.
    return defaultShortcutsAndActions(make<Form>());
}

}  // namespace engine::sample
