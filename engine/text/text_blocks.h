// Text laid out as one paragraph per hard line, so an edit lays out again only the lines
// it touched and painting records only the lines in view. Offsets are into the whole text.
#pragma once

#include <memory>
#include <vector>

#include "engine/painting/paragraph.h"
#include "engine/painting/picture.h"
#include "engine/text/value.h"

namespace engine {

class TextBlocks {
public:
    // `previous` lends its paragraphs for lines whose text did not change.
    TextBlocks(const QString& text, const TextStyle& style, TextAlign align, bool splitLines,
               const TextBlocks* previous = nullptr);
    // One paragraph of styled text.
    TextBlocks(const TextSpan& span, const TextStyle& style, TextAlign align);

    void layout(double width);
    double height() const { return height_; }
    double longestLine() const;
    double maxIntrinsicWidth() const;
    double alphabeticBaseline() const;
    double ideographicBaseline() const;
    const QString& text() const { return text_; }

    int positionForOffset(Offset local) const;
    Rect caretRect(int position) const;
    TextRange lineRangeAt(int position) const;
    std::vector<Rect> rangeRects(int start, int end) const;
    // Records the lines that meet the band [top, bottom) of the text's own coordinates.
    void paint(Canvas& canvas, Offset origin, double top, double bottom) const;

private:
    struct Block {
        int start = 0, length = 0;
        QString text;
        std::shared_ptr<Paragraph> paragraph;
        double y = 0;
    };
    const Block& blockAt(int position) const;
    const Block& blockAtY(double y) const;

    QString text_;
    std::vector<Block> blocks_;
    double height_ = 0;
};

}  // namespace engine
