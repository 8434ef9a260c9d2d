/*
 * Breaks text into blocks of one paragraph each, stacks them from top to bottom and converts
 * between offsets in the whole text and offsets in a block. The constructors set each block's
 * start and length; layout() then sets its y, so it has to run before anything that asks for
 * geometry or paints. Blocks are ordered by both start and y, which lets the lookups use binary
 * search. Both constructors add at least one block, and the lookups and baselines count on that
 * when they take front().
 */
#include "engine/text/text_blocks.h"

#include <algorithm>
#include <cmath>

#include "engine/text/value.h"

namespace engine {

// Lines are matched with those of `previous` by their text alone, so `previous` has to come from
// the same style and alignment.
TextBlocks::TextBlocks(const QString& text, const TextStyle& style, TextAlign align,
                       bool splitLines, const TextBlocks* previous)
    : text_(text) {
    std::vector<QString> lines;
    if (splitLines) {
        for (const QString& l : text.split(QChar('\n')))
            lines.push_back(l);
    } else {
        // A trailing break opens an empty last line; a zero-width space (past the text's end)
        // makes the layout create it.
        lines.push_back(text.endsWith('\n') ? text + QChar(0x200B) : text);
    }
    ParagraphStyle ps;
    ps.align = align;
    // Unchanged lines at the start and the end keep their paragraphs (and their layout).
    size_t n = lines.size(), prefix = 0, suffix = 0;
    size_t m = previous ? previous->blocks_.size() : 0;
    while (prefix < n && prefix < m && previous->blocks_[prefix].text == lines[prefix])
        ++prefix;
    // The suffix stops where the prefix ended, so no line is matched twice: going from "a", "a" to
    // "a" gives prefix 1 and suffix 0.
    while (suffix < n - prefix && suffix < m - prefix &&
           previous->blocks_[m - 1 - suffix].text == lines[n - 1 - suffix])
        ++suffix;
    int start = 0;
    blocks_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Block b;
        b.start = start;
        // The cap leaves out an added zero-width space: "ab\n" kept as one line has 4 units with
        // it, but length 3.
        b.length = int(std::min<qsizetype>(lines[i].size(), text.size() - start));
        b.text = lines[i];
        if (i < prefix)
            b.paragraph = previous->blocks_[i].paragraph;
        else if (i >= n - suffix)
            b.paragraph = previous->blocks_[m - (n - i)].paragraph;
        else
            b.paragraph = std::make_shared<Paragraph>(TextSpan{lines[i], {}, {}}, style, ps);
        // The extra 1 steps over the line break, which is in no block's length: "ab\ncd" gives
        // starts 0 and 3, both with length 2.
        start += b.length + 1;
        blocks_.push_back(std::move(b));
    }
}

TextBlocks::TextBlocks(const TextSpan& span, const TextStyle& style, TextAlign align)
    : text_(span.toPlainText()) {
    ParagraphStyle ps;
    ps.align = align;
    Block b;
    b.length = int(text_.size());
    b.text = text_;
    b.paragraph = std::make_shared<Paragraph>(span, style, ps);
    blocks_.push_back(std::move(b));
}

// Reused paragraphs go through here as well, because lines above them may have come, gone or
// changed height and their y has to be summed again.
void TextBlocks::layout(double width) {
    double y = 0;
    for (Block& b : blocks_) {
        b.paragraph->layout(width);
        b.y = y;
        y += b.paragraph->height();
    }
    height_ = y;
}

double TextBlocks::longestLine() const {
    double w = 0;
    for (const Block& b : blocks_)
        w = std::max(w, b.paragraph->longestLine());
    return w;
}

double TextBlocks::maxIntrinsicWidth() const {
    double w = 0;
    for (const Block& b : blocks_)
        w = std::max(w, b.paragraph->maxIntrinsicWidth());
    return w;
}

// The baseline of the whole text is that of its first block.
double TextBlocks::alphabeticBaseline() const {
    return blocks_.front().paragraph->alphabeticBaseline();
}

double TextBlocks::ideographicBaseline() const {
    return blocks_.front().paragraph->ideographicBaseline();
}

// Finds the last block that starts at or before `position`. With starts 0 and 3, position 2 is the
// end of the first block and 3 the start of the second; a negative position gives the first block.
const TextBlocks::Block& TextBlocks::blockAt(int position) const {
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), position,
                               [](int p, const Block& b) { return p < b.start; });
    return it == blocks_.begin() ? blocks_.front() : *std::prev(it);
}

// The same search by height: a y above the text gives the first block, one below it the last.
const TextBlocks::Block& TextBlocks::blockAtY(double y) const {
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), y,
                               [](double v, const Block& b) { return v < b.y; });
    return it == blocks_.begin() ? blocks_.front() : *std::prev(it);
}

int TextBlocks::positionForOffset(Offset local) const {
    const Block& b = blockAtY(local.y());
    int p = b.paragraph->positionForOffset(local - Offset(0, b.y));
    // The clamp keeps the result off an added zero-width space, which is not part of text_.
    return b.start + std::clamp(p, 0, b.length);
}

Rect TextBlocks::caretRect(int position) const {
    const Block& b = blockAt(position);
    return b.paragraph->caretRect(std::clamp(position - b.start, 0, b.length)).translated(0, b.y);
}

TextRange TextBlocks::lineRangeAt(int position) const {
    const Block& b = blockAt(position);
    // The paragraph knows only its own text, so the position goes in relative to the block and the
    // range comes back shifted by its start.
    auto [s, e] = b.paragraph->lineRangeAt(position - b.start);
    return {b.start + std::clamp(s, 0, b.length), b.start + std::clamp(e, 0, b.length)};
}

std::vector<Rect> TextBlocks::rangeRects(int start, int end) const {
    std::vector<Rect> out;
    for (const Block& b : blocks_) {
        int s = std::max(start, b.start), e = std::min(end, b.start + b.length);
        if (b.start > end)
            break;
        // Blocks before the range and empty lines end up here, so a selected empty line adds no
        // rectangle. For "ab\ncd" and the range 1 to 4, the blocks are asked for 1 to 2 and 0 to
        // 1.
        if (s >= e)
            continue;
        for (const Rect& r : b.paragraph->rangeRects(s - b.start, e - b.start))
            out.push_back(r.translated(0, b.y));
    }
    return out;
}

void TextBlocks::paint(Canvas& canvas, Offset origin, double top, double bottom) const {
    // Starts at the block that holds `top` and walks a plain pointer through the vector's
    // contiguous storage until a block begins at or below `bottom`.
    for (auto it = &blockAtY(top); it != blocks_.data() + blocks_.size(); ++it) {
        if (it->y >= bottom)
            break;
        canvas.drawParagraph(it->paragraph, origin + Offset(0, it->y));
    }
}

}  // namespace engine
