// Input formatters see each edit (the old and the proposed value) and return what the
// field takes. They run on committed edits, not while an input method is composing.
#pragma once

#include <QRegularExpression>
#include <memory>
#include <vector>

#include "engine/text/value.h"

namespace engine {

class TextInputFormatter {
public:
    virtual ~TextInputFormatter() = default;
    virtual TextEditingValue format(const TextEditingValue& oldValue,
                                    const TextEditingValue& newValue) const = 0;
};
using TextInputFormatterPtr = std::shared_ptr<const TextInputFormatter>;

// At most `maxLength` user-perceived characters: "e" with a combining accent counts once.
class LengthLimitingFormatter final : public TextInputFormatter {
public:
    explicit LengthLimitingFormatter(int maxLength) : maxLength_(maxLength) {}
    TextEditingValue format(const TextEditingValue& oldValue,
                            const TextEditingValue& newValue) const override;
    int maxLength() const { return maxLength_; }

private:
    int maxLength_;
};

// Replaces every match of `pattern` in the new text with `replacement`.
class DenyListFormatter final : public TextInputFormatter {
public:
    explicit DenyListFormatter(QRegularExpression pattern, QString replacement = {})
        : pattern_(std::move(pattern)), replacement_(std::move(replacement)) {}
    TextEditingValue format(const TextEditingValue& oldValue,
                            const TextEditingValue& newValue) const override;

private:
    QRegularExpression pattern_;
    QString replacement_;
};

// Line breaks removed: what a single-line field applies.
TextInputFormatterPtr singleLineFormatter();

TextEditingValue applyFormatters(const std::vector<TextInputFormatterPtr>& formatters,
                                 const TextEditingValue& oldValue, TextEditingValue newValue);

}  // namespace engine
