/*
 * Walks Unicode boundaries with a fresh finder per call, so no state is kept between calls.
 * Offsets are QString indices, in UTF-16 units. The finder answers -1 when it runs out of
 * boundaries, and each function turns that into an offset inside the text or into the end of a
 * loop.
 */
#include "engine/text/boundaries.h"

#include <QTextBoundaryFinder>

namespace engine::text_boundary {

int characterCount(const QString& text) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (f.toNextBoundary() > 0)
        ++n;
    return n;
}

// A count beyond the text stops at its end, and a count of zero or less gives 0.
int offsetOfCharacter(const QString& text, int count) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    int at = 0;
    for (int i = 0; i < count; ++i) {
        int next = f.toNextBoundary();
        if (next < 0)
            break;
        at = next;
    }
    return at;
}

int nextCharacter(const QString& text, int offset) {
    if (offset >= text.size())
        return int(text.size());
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.setPosition(std::max(0, offset));
    int n = f.toNextBoundary();
    return n < 0 ? int(text.size()) : n;
}

int previousCharacter(const QString& text, int offset) {
    if (offset <= 0)
        return 0;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    f.setPosition(std::min<int>(offset, int(text.size())));
    int p = f.toPreviousBoundary();
    return p < 0 ? 0 : p;
}

// Boundaries also fall where a word ends, so those that do not start an item are skipped: in "ab
// cd" from 0, the boundary at 2 is passed over and 3 returned.
int nextWordStart(const QString& text, int offset) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(std::clamp<int>(offset, 0, int(text.size())));
    while (true) {
        int n = f.toNextBoundary();
        if (n < 0 || n >= text.size())
            return int(text.size());
        if (f.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return n;
    }
}

int previousWordStart(const QString& text, int offset) {
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(std::clamp<int>(offset, 0, int(text.size())));
    while (true) {
        int p = f.toPreviousBoundary();
        if (p <= 0)
            return 0;
        if (f.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return p;
    }
}

TextRange wordAt(const QString& text, int offset) {
    int n = int(text.size());
    if (n == 0)
        return {0, 0};
    // At the very end, the word before the caret.
    int at = std::clamp(offset, 0, n - 1);
    QTextBoundaryFinder f(QTextBoundaryFinder::Word, text);
    f.setPosition(at);
    int start = f.isAtBoundary() ? at : f.toPreviousBoundary();
    // Looking for the start may have moved the finder, so it goes back before the end is sought.
    // In "ab cd" offset 4 gives 3 to 5, and offset 2 gives the space, 2 to 3.
    f.setPosition(at);
    int end = f.toNextBoundary();
    if (start < 0)
        start = 0;
    if (end < 0)
        end = n;
    return {start, end};
}

}  // namespace engine::text_boundary
