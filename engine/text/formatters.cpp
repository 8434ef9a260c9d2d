/*
 * Turns a proposed edit into the value a field accepts, by capping its length or replacing pattern
 * matches. Formatters run as a chain in which each works on the previous one's result, so their
 * order matters. A formatter that changes the text also drops the composing range, whose offsets
 * belonged to the text before the change.
 */
#include "engine/text/formatters.h"

#include "engine/text/boundaries.h"

namespace engine {

TextEditingValue LengthLimitingFormatter::format(const TextEditingValue& oldValue,
                                                 const TextEditingValue& newValue) const {
    if (maxLength_ < 0 || text_boundary::characterCount(newValue.text) <= maxLength_)
        return newValue;
    // A full field with a caret refuses the edit rather than cutting off its end.
    if (text_boundary::characterCount(oldValue.text) == maxLength_ &&
        oldValue.selection.isCollapsed())
        return oldValue;
    // Reached when the old text was short of the limit or had a selection. With a limit of 5,
    // "hello" with "ell" replaced by "abcd" proposes "habcdo", which becomes "habcd".
    TextEditingValue v = newValue;
    v.text = newValue.text.left(text_boundary::offsetOfCharacter(newValue.text, maxLength_));
    v.composing = {};
    return v.clamped();
}

TextEditingValue DenyListFormatter::format(const TextEditingValue&,
                                           const TextEditingValue& newValue) const {
    QString out;
    int last = 0;
    bool matched = false;
    int base = newValue.selection.base, extent = newValue.selection.extent;
    int newBase = base, newExtent = extent;
    auto it = pattern_.globalMatch(newValue.text);
    while (it.hasNext()) {
        QRegularExpressionMatch m = it.next();
        int s = int(m.capturedStart()), e = int(m.capturedEnd());
        if (e == s)
            continue;
        matched = true;
        out += newValue.text.mid(last, s - last);
        out += replacement_;
        int outEnd = int(out.size());
        // Comparisons use the original offsets while the shifts add up in newBase and newExtent.
        // For "a\nb" with the caret at 3 and an empty replacement, delta is -1 and the caret lands
        // at 2.
        int delta = int(replacement_.size()) - (e - s);
        // Offsets after a match move with it; one inside lands after its replacement.
        if (base > s)
            newBase = base >= e ? newBase + delta : outEnd;
        if (extent > s)
            newExtent = extent >= e ? newExtent + delta : outEnd;
        last = e;
    }
    if (!matched)
        return newValue;
    out += newValue.text.mid(last);
    TextEditingValue v = newValue;
    v.text = out;
    v.selection = {newBase, newExtent};
    v.composing = {};
    return v.clamped();
}

TextInputFormatterPtr singleLineFormatter() {
    static const auto f = std::make_shared<DenyListFormatter>(
        QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}]")));
    return f;
}

TextEditingValue applyFormatters(const std::vector<TextInputFormatterPtr>& formatters,
                                 const TextEditingValue& oldValue, TextEditingValue newValue) {
    // Each formatter gets the same oldValue, the one before the edit; null entries are skipped.
    for (const auto& f : formatters)
        if (f)
            newValue = f->format(oldValue, newValue);
    return newValue;
}

}  // namespace engine
