// A box showing a paragraph of styled text.
#pragma once

#include "engine/painting/paragraph.h"
#include "engine/rendering/box.h"

namespace engine {

// With ellipsis, long text is kept to the box width even when soft wrap is off; visible lets it
// paint outside the box by turning the clip off.
enum class TextOverflow { clip, ellipsis, visible };

// The defaulted equality decides both whether setConfig does any work and whether a cached layout
// fits, so each field that affects layout must take part in it.
struct TextConfig {
    TextSpan text;
    TextStyle baseStyle;
    TextAlign align = TextAlign::start;
    TextDirection direction = TextDirection::ltr;
    bool softWrap = true;
    TextOverflow overflow = TextOverflow::clip;
    // Unset means no limit while softWrap is on, and one line when it is off.
    std::optional<int> maxLines;
    double textScale = 1.0;
    bool operator==(const TextConfig&) const = default;
};

class RenderParagraph final : public RenderBox {
public:
    explicit RenderParagraph(TextConfig c) : config_(std::move(c)) {}
    const TextConfig& config() const { return config_; }
    void setConfig(TextConfig c);
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    // The blank space beside and below the glyphs counts as a hit too.
    bool hitTestSelf(Offset) override { return true; }
    void describeSemanticsConfiguration(SemanticsConfiguration& config) const override;
    bool didExceedMaxLines() const { return paragraph_ && paragraph_->didExceedMaxLines(); }
    const Paragraph* paragraph() const { return paragraph_.get(); }

    // A selected range of the plain text, painted under the glyphs so that it moves, clips
    // and re-wraps with them.
    struct SelectionHighlight {
        // The range runs from start up to but not including end, counted in units of the plain
        // text's size().
        int start = 0, end = 0;
        Color color;
        bool operator==(const SelectionHighlight&) const = default;
    };
    void setSelectionHighlight(std::optional<SelectionHighlight> h);
    const std::optional<SelectionHighlight>& selectionHighlight() const { return highlight_; }

protected:
    double computeMinIntrinsicWidth(double h) override;
    double computeMaxIntrinsicWidth(double h) override;
    double computeMinIntrinsicHeight(double w) override;
    double computeMaxIntrinsicHeight(double w) override;
    Size computeDryLayout(const BoxConstraints& c) override;
    std::optional<double> computeDistanceToActualBaseline(TextBaseline b) override;
    std::optional<double> computeDryBaseline(const BoxConstraints& c, TextBaseline b) override;

private:
    std::shared_ptr<Paragraph> make() const;
    Paragraph& measurer();
    double widthFor(const BoxConstraints& c, Paragraph& p) const;
    TextConfig config_;
    // May be shared with the layout cache and other boxes; replace it rather than laying it out
    // again.
    std::shared_ptr<Paragraph> paragraph_;
    std::shared_ptr<Paragraph> measurer_;
    // Set by performLayout and read by paint, so it describes the last layout.
    bool needsClip_ = false;
    std::optional<SelectionHighlight> highlight_;
};

}  // namespace engine
