#pragma once
// Read-only text that can be selected and copied with the kit's selection menu. It is shown
// through a read-only text field, so it selects, copies and offers its menu like one; a rich
// span keeps its styling although the field holds its plain text.

#include <QString>
#include <optional>

#include "engine/focus/focus_manager.h"
#include "engine/text/value.h"
#include "engine/views/framework.h"

namespace orlith {

class SelectableText final : public engine::StatefulView {
public:
    struct Options {
        std::optional<QString> data;
        // Wins over `data`.
        std::optional<engine::TextSpan> span;
        // Merged over the ambient default text style.
        std::optional<engine::TextStyle> style;
        engine::TextAlign textAlign = engine::TextAlign::start;
        // None: unlimited.
        std::optional<int> maxLines;
    };
    explicit SelectableText(Options o, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(o)) {}
    SelectableText(QString data, std::optional<engine::TextStyle> style = std::nullopt,
                   engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)) {
        options.data = std::move(data);
        options.style = std::move(style);
    }
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// A controller whose field shows a styled span over its plain text.
class SpanTextController final : public engine::TextEditingController {
public:
    explicit SpanTextController(engine::TextSpan span);
    const engine::TextSpan& span() const { return span_; }
    // Keeps the selection when the plain text stays the same, else drops it; a change of
    // styling alone also redraws.
    void setSpan(engine::TextSpan span);
    std::optional<engine::TextSpan> buildTextSpan(const engine::TextStyle& style) const override;

private:
    engine::TextSpan span_;
};

class SelectableTextState final : public engine::State<SelectableText> {
public:
    void initState() override;
    void didUpdateView(const SelectableText& old) override;
    void dispose() override;
    engine::ViewPtr build(engine::BuildContext& context) override;

    SpanTextController& controller();
    engine::FocusNode& focusNode() { return node_; }

private:
    engine::TextSpan span() const;

    std::shared_ptr<SpanTextController> controller_;
    engine::FocusNode node_{QStringLiteral("SelectableText")};
};

}  // namespace orlith
