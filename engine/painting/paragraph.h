// Styled text laid out with QTextLayout: spans with their own style and font families,
// max lines with an ellipsis, intrinsic widths and baselines.
#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <vector>

#include "engine/foundation/geometry.h"

namespace engine {

enum class FontWeight {
    w100 = 100,
    w200 = 200,
    w300 = 300,
    w400 = 400,
    w500 = 500,
    w600 = 600,
    w700 = 700,
    w800 = 800,
    w900 = 900
};
enum class TextAlign { start, end, left, right, center, justify };
enum class TextDecoration { none, underline, lineThrough };
// How the decoration line is drawn.
enum class TextDecorationStyle { solid, doubleLine };

// An OpenType feature for the shaper: a four-letter tag and its value (1 on, 0 off).
struct FontFeature {
    QString tag;
    int value = 1;
    // Figures of one width, so that changing numbers do not move what follows them.
    static FontFeature tabularFigures() { return {QStringLiteral("tnum"), 1}; }
    bool operator==(const FontFeature&) const = default;
};

// Every field is optional so that styles merge: a span inherits what it leaves unset.
struct TextStyle {
    std::optional<Color> color;
    std::optional<double> fontSize;
    std::optional<FontWeight> fontWeight;
    std::optional<bool> italic;
    std::optional<QString> fontFamily;
    std::optional<std::vector<QString>> fontFamilyFallback;
    std::optional<double> letterSpacing;
    std::optional<double> height;  // line height as a multiple of the font size
    std::optional<TextDecoration> decoration;
    // None: the text colour.
    std::optional<Color> decorationColor;
    std::optional<TextDecorationStyle> decorationStyle;
    std::optional<Color> backgroundColor;
    std::optional<std::vector<FontFeature>> fontFeatures;

    // `other`'s set fields win.
    TextStyle merge(const TextStyle& other) const;
    QFont toFont() const;
    // The value of feature `tag`, none when the style does not set it.
    std::optional<int> fontFeature(const QString& tag) const;
    bool operator==(const TextStyle&) const = default;
};

struct TextSpan {
    QString text;
    TextStyle style;
    std::vector<TextSpan> children;
    QString toPlainText() const;
    bool operator==(const TextSpan&) const = default;
};

struct ParagraphStyle {
    TextAlign align = TextAlign::start;
    TextDirection direction = TextDirection::ltr;
    std::optional<int> maxLines;
    QString ellipsis;  // shown at the end of the last line when text is cut; empty: cut only
    double textScale = 1.0;
    bool operator==(const ParagraphStyle&) const = default;
};

class Paragraph {
public:
    Paragraph(TextSpan root, TextStyle base, ParagraphStyle style);
    // Lays out within `width` (may be infinite). Re-laying out at the same width is free.
    void layout(double width);

    double width() const { return width_; }
    double height() const { return height_; }
    double longestLine() const { return longestLine_; }
    double minIntrinsicWidth();
    double maxIntrinsicWidth();
    double alphabeticBaseline() const { return alphabeticBaseline_; }
    double ideographicBaseline() const { return ideographicBaseline_; }
    // True when max lines (or an ellipsis) cut the text.
    bool didExceedMaxLines() const { return exceeded_; }
    int lineCount() const;
    const QString& plainText() const { return text_; }
    // The text actually shown (with the ellipsis when cut).
    QString shownText() const { return shownText_; }
    void paint(QPainter& p, Offset at) const;
    // Caret offset in the text for a point, and the rect of a caret at `position`.
    int positionForOffset(Offset local) const;
    Rect caretRect(int position) const;
    // The [start, end) text range of the laid-out line holding `position`.
    std::pair<int, int> lineRangeAt(int position) const;
    // One rect per line covered by the text range [start, end).
    std::vector<Rect> rangeRects(int start, int end) const;

private:
    void build(QTextLayout& l, const QString& text, double width, int* lines) const;
    double measureIntrinsic(bool minimum);

    TextSpan root_;
    TextStyle base_;
    ParagraphStyle style_;
    QString text_;
    void paintSecondUnderlines(QPainter& p, Offset at) const;
    struct Run {
        int start, length;
        TextStyle style;
    };
    std::vector<Run> runs_;
    QString shownText_;
    std::unique_ptr<QTextLayout> layout_;
    double laidOutWidth_ = -1;
    double width_ = 0, height_ = 0, longestLine_ = 0;
    double alphabeticBaseline_ = 0, ideographicBaseline_ = 0;
    bool exceeded_ = false;
    std::optional<double> minIntrinsic_, maxIntrinsic_;
    // The layout that measured the widest line, kept while layout() may take it in place of
    // shaping the text again, and its line count.
    std::unique_ptr<QTextLayout> measured_;
    int measuredLines_ = 0;
};
using ParagraphPtr = std::shared_ptr<Paragraph>;

}  // namespace engine
