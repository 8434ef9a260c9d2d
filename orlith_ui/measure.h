#pragma once
// Text measuring for list rows and headers, with two caches: sizes by (text, style, max lines),
// emptied whole at 512 entries, and one line's height per ramp member. The root view makes a
// new Measure whenever its text-scale step rebuilds, so the caches never outlive a change of
// text scale or theme.

#include <QString>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>

#include "engine/painting/paragraph.h"
#include "engine/views/basic.h"
#include "engine/views/framework.h"
#include "orlith_ui/detail/flushing_cache.h"
#include "orlith_ui/theme_data.h"
#include "orlith_ui/typography.h"

namespace orlith {

struct MeasureKey {
    QString text;
    engine::TextStyle style;
    std::optional<int> maxLines;
    friend bool operator==(const MeasureKey&, const MeasureKey&) = default;
};

struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& key) const;
};

class Measure {
public:
    static constexpr std::size_t kSizeCacheCapacity = 512;

    // Measures with the theme of `context` (registering the dependency) at `textScale`.
    Measure(engine::BuildContext& context, double textScale);
    Measure(ThemeDataPtr theme, double textScale);

    double textScale() const { return textScale_; }
    const ThemeDataPtr& theme() const { return theme_; }

    // One line of the ramp member (regular weight): the measured height of "X".
    double textHeight(AppTextStyle style);
    double listTitleHeight() { return textHeight(AppTextStyle::body); }
    // The title line plus 20, at least 56.
    double listRowHeight();
    // The laid-out size of the text with no width limit.
    engine::Size computeTextSize(const QString& text, const engine::TextStyle& style,
                                 std::optional<int> maxLines = std::nullopt);
    // A text view's string, its own style (the span's over the view's) and line limit.
    engine::Size computeTextSize(const engine::Text& text);

    std::size_t sizeCacheSize() const { return sizes_.size(); }

private:
    ThemeDataPtr theme_;
    double textScale_;
    detail::FlushingCache<MeasureKey, engine::Size, MeasureKeyHash> sizes_{kSizeCacheCapacity};
    std::map<AppTextStyle, double> heights_;
};

using MeasurePtr = std::shared_ptr<Measure>;

}  // namespace orlith
