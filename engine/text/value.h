// What a text field holds: its text, the selection and the range an input method is still
// composing. Offsets are UTF-16 code units into the text.
#pragma once

#include <QString>
#include <algorithm>
#include <memory>

#include "engine/foundation/listenable.h"
#include "engine/painting/paragraph.h"

namespace engine {

struct TextRange {
    int start = -1, end = -1;
    static TextRange empty() { return {}; }
    bool isValid() const { return start >= 0 && end >= start; }
    bool isCollapsed() const { return start == end; }
    int length() const { return isValid() ? end - start : 0; }
    bool operator==(const TextRange&) const = default;
};

// `base` stays put while `extent` moves (shift+arrows, a drag).
struct TextSelection {
    int base = -1, extent = -1;
    static TextSelection collapsed(int offset) { return {offset, offset}; }
    bool isValid() const { return base >= 0 && extent >= 0; }
    bool isCollapsed() const { return base == extent; }
    int start() const { return std::min(base, extent); }
    int end() const { return std::max(base, extent); }
    TextRange range() const { return {start(), end()}; }
    bool operator==(const TextSelection&) const = default;
};

struct TextEditingValue {
    QString text;
    TextSelection selection = TextSelection::collapsed(0);
    TextRange composing;

    bool isComposing() const { return composing.isValid() && !composing.isCollapsed(); }
    QString selectedText() const;
    // `range` replaced by `with`, the caret after it and no composing range.
    TextEditingValue replaced(TextRange range, const QString& with) const;
    // Offsets clamped into the text (after the text changed under them).
    TextEditingValue clamped() const;
    bool operator==(const TextEditingValue&) const = default;
};

// The value of a text field, shared by the field and whoever reads or sets it. A field
// given another controller (or none) shows the new one's value.
class TextEditingController : public ChangeNotifier {
public:
    explicit TextEditingController(TextEditingValue value = {}) : value_(std::move(value)) {}
    ~TextEditingController() override = default;
    static std::shared_ptr<TextEditingController> withText(const QString& text);

    const TextEditingValue& value() const { return value_; }
    void setValue(TextEditingValue v);
    const QString& text() const { return value_.text; }
    // Replaces the text; the caret goes to its end.
    void setText(const QString& text);
    const TextSelection& selection() const { return value_.selection; }
    void setSelection(TextSelection s);
    void clear() { setText({}); }
    // What the field shows for the text in `style`: none shows the plain text. A controller
    // that styles its text returns a span whose plain text is the value's text.
    virtual std::optional<TextSpan> buildTextSpan(const TextStyle& style) const;

private:
    TextEditingValue value_;
};
using TextEditingControllerPtr = std::shared_ptr<TextEditingController>;

}  // namespace engine
