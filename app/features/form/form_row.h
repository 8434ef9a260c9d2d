#pragma once
// The editing forms' pieces: a labelled row (label at the start, input at the end), its
// borderless end-aligned text field, the password variant with a show and hide button, and
// the error banner that slides open above the rows.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "engine/text/editable_text.h"
#include "engine/views/framework.h"
#include "orlith_ui/text_field.h"

namespace velquin {

class FormRow final : public engine::StatelessView {
public:
    FormRow(QString title, engine::ViewPtr field, bool error = false, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          title(std::move(title)),
          field(std::move(field)),
          error(error) {}
    QString title;
    engine::ViewPtr field;
    bool error;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    static constexpr double kGap = 16;
    static constexpr double kFieldShift = 3;
    // At most half the row less 8: (width - 16) / 2.
    static double labelMaxWidth(double rowWidth) { return (rowWidth - kGap) * 0.5; }
};

struct FormRowTextFieldOptions {
    engine::TextEditingControllerPtr controller;
    std::optional<QString> initialValue;
    QString hint;  // empty: none
    std::optional<orlith::TextInputType> keyboardType;
    std::optional<orlith::TextInputAction> textInputAction;
    std::vector<engine::TextInputFormatterPtr> inputFormatters;
    bool obscureText = false;
    bool autocorrect = true;
    bool enableSuggestions = true;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
};

class FormRowTextField final : public engine::StatelessView {
public:
    using Options = FormRowTextFieldOptions;
    explicit FormRowTextField(Options options, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), options(std::move(options)) {}
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// Starts obscured; its eye button shows and hides the text.
class FormRowSecretTextField final : public engine::StatefulView {
public:
    FormRowSecretTextField(engine::TextEditingControllerPtr controller, QString hint = {},
                           std::function<void(const QString&)> onChanged = {},
                           std::function<void(const QString&)> onSubmitted = {},
                           engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          controller(std::move(controller)),
          hint(std::move(hint)),
          onChanged(std::move(onChanged)),
          onSubmitted(std::move(onSubmitted)) {}
    engine::TextEditingControllerPtr controller;
    QString hint;
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onSubmitted;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Nothing without a text; the error block with one, opening and closing over 300 ms.
class ErrorBanner final : public engine::StatelessView {
public:
    explicit ErrorBanner(engine::KeyPtr key = nullptr) : StatelessView(std::move(key)) {}
    explicit ErrorBanner(QString text, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), text(std::move(text)) {}
    // The form's current error, if any.
    static std::shared_ptr<const ErrorBanner> of(const std::optional<QString>& error) {
        return error ? engine::make<ErrorBanner>(*error) : engine::make<ErrorBanner>();
    }
    std::optional<QString> text;
    engine::ViewPtr build(engine::BuildContext& context) const override;
    static constexpr engine::Duration kMotion = std::chrono::milliseconds(300);
};

}  // namespace velquin
