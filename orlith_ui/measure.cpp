/*
 * Text is laid out without a width limit to learn its size, and the results are kept so that
 * repeated rows don't pay for layout again. The height calls end in computeTextSize, which looks
 * in the size cache before it builds a paragraph. Theme and text scale are fixed when a Measure is
 * made and are not part of the cache key, so a change of either needs a new Measure.
 */
#include "orlith_ui/measure.h"

#include <QHash>
#include <limits>

#include "orlith_ui/app_text_style.h"
#include "orlith_ui/layout_metrics.h"
#include "orlith_ui/theme.h"

namespace orlith {

namespace {

template <typename T>
void mix(std::size_t& h, const T& value) {
    // The multiplication comes before the xor, which makes the result depend on the order of the
    // fields, so equal values in different fields don't cancel out.
    h = h * 1000003u ^ std::hash<T>()(value);
}

void mixColor(std::size_t& h, const std::optional<engine::Color>& c) {
    mix(h, c ? std::size_t(c->rgba64()) : std::size_t(0));
}

}  // namespace

std::size_t MeasureKeyHash::operator()(const MeasureKey& key) const {
    std::size_t h = qHash(key.text);
    const engine::TextStyle& s = key.style;
    mixColor(h, s.color);
    mix(h, s.fontSize.value_or(-1));
    mix(h, s.fontWeight ? int(*s.fontWeight) : -1);
    mix(h, s.italic.value_or(false));
    mix(h, s.fontFamily ? std::size_t(qHash(*s.fontFamily)) : std::size_t(0));
    mix(h, s.letterSpacing.value_or(-1));
    mix(h, s.height.value_or(-1));
    mix(h, key.maxLines.value_or(-1));
    return h;
}

Measure::Measure(engine::BuildContext& context, double textScale)
    : Measure(Theme::of(context), textScale) {}

Measure::Measure(ThemeDataPtr theme, double textScale)
    : theme_(std::move(theme)), textScale_(textScale) {}

double Measure::textHeight(AppTextStyle style) {
    if (auto it = heights_.find(style); it != heights_.end()) {
        return it->second;
    }
    // The height is kept in its own map as well, so it survives the emptying of the size cache.
    const double height = computeTextSize("X", textStyleFor(*theme_, style)).height();
    heights_.emplace(style, height);
    return height;
}

double Measure::listRowHeight() {
    return listRowHeightFor(listTitleHeight());
}

engine::Size Measure::computeTextSize(const QString& text, const engine::TextStyle& style,
                                      std::optional<int> maxLines) {
    MeasureKey key{text, style, maxLines};
    if (const engine::Size* cached = sizes_.find(key)) {
        return *cached;
    }
    engine::ParagraphStyle paragraphStyle;
    paragraphStyle.maxLines = maxLines;
    paragraphStyle.ellipsis = QStringLiteral("...");
    paragraphStyle.textScale = textScale_;
    paragraphStyle.direction = engine::TextDirection::ltr;
    // The paragraph is released when this scope ends, also when layout throws.
    engine::Paragraph paragraph(engine::TextSpan{text, style, {}}, engine::TextStyle{},
                                paragraphStyle);
    paragraph.layout(std::numeric_limits<double>::infinity());
    const engine::Size size(paragraph.width(), paragraph.height());
    // The key is moved only here, after its last use, and a layout that throws leaves the cache
    // without an entry.
    return sizes_.insert(std::move(key), size);
}

engine::Size Measure::computeTextSize(const engine::Text& text) {
    // The whole string is measured in one style, the outer span's laid over the view's.
    return computeTextSize(text.span.toPlainText(), text.options.style.merge(text.span.style),
                           text.options.maxLines);
}

}  // namespace orlith
