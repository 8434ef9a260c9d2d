#pragma once
// The kit's pill-shaped search input: a magnifier before the text, a clear button while
// there is text, and a focus ring when focus arrived by key.

#include <optional>

#include "engine/focus/focus_manager.h"
#include "engine/text/value.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"

namespace orlith {

class SearchField final : public engine::StatefulView {
public:
    struct Options {
        std::function<void(const QString&)> onChanged;  // every edit, and "" on clear
        engine::TextEditingControllerPtr controller;
        engine::FocusNode* focusNode = nullptr;
        bool autofocus = false;
        // None: the bar height of tonal buttons.
        std::optional<double> height;
    };
    explicit SearchField(Options o, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(o)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr int kMaxLength = 256;
    static constexpr double kDefaultHeight = 44;

    // A line circle with a handle.
    static const GlyphPtr& magnifierGlyph();
    // A filled circle crossed by two detail lines.
    static const GlyphPtr& clearGlyph();
};

}  // namespace orlith
