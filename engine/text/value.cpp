/*
 * Derives new editing values from old ones and lets a controller publish them. The controller's
 * setters build a complete value and pass it to setValue, which clamps it, compares it with the
 * current one and only then stores it and notifies.
 */
#include "engine/text/value.h"

namespace engine {

QString TextEditingValue::selectedText() const {
    if (!selection.isValid())
        return {};
    TextRange r = clamped().selection.range();
    return text.mid(r.start, r.length());
}

TextEditingValue TextEditingValue::replaced(TextRange range, const QString& with) const {
    int n = int(text.size());
    // The end is clamped from `s` up, so a reversed or invalid range becomes an insertion.
    // Replacing 1 to 3 of "hello" with "XY" gives "hXYlo" with the caret at 3.
    int s = std::clamp(range.start, 0, n), e = std::clamp(range.end, s, n);
    TextEditingValue v;
    v.text = text.left(s) + with + text.mid(e);
    v.selection = TextSelection::collapsed(s + int(with.size()));
    return v;
}

TextEditingValue TextEditingValue::clamped() const {
    TextEditingValue v = *this;
    int n = int(text.size());
    // An invalid selection becomes a caret at the end of the text.
    if (!v.selection.isValid())
        v.selection = TextSelection::collapsed(n);
    v.selection.base = std::clamp(v.selection.base, 0, n);
    v.selection.extent = std::clamp(v.selection.extent, 0, n);
    // A composing range that runs past the text is dropped whole, not shortened.
    if (v.composing.isValid() && v.composing.end > n)
        v.composing = {};
    return v;
}

std::shared_ptr<TextEditingController> TextEditingController::withText(const QString& text) {
    TextEditingValue v;
    v.text = text;
    v.selection = TextSelection::collapsed(int(text.size()));
    return std::make_shared<TextEditingController>(v);
}

std::optional<TextSpan> TextEditingController::buildTextSpan(const TextStyle&) const {
    return std::nullopt;
}

void TextEditingController::setValue(TextEditingValue v) {
    v = v.clamped();
    // Compared after clamping, so a value that differs only by out-of-range offsets notifies
    // nobody.
    if (v == value_)
        return;
    value_ = std::move(v);
    notifyListeners();
}

void TextEditingController::setText(const QString& text) {
    TextEditingValue v;
    v.text = text;
    v.selection = TextSelection::collapsed(int(text.size()));
    setValue(v);
}

// Text and composing range are kept, while setText starts from a fresh value and so drops the
// composing range.
void TextEditingController::setSelection(TextSelection s) {
    TextEditingValue v = value_;
    v.selection = s;
    setValue(v);
}

}  // namespace engine
