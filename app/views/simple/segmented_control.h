#pragma once
// The simple screens' pill-shaped segmented control: equal cells on a track, a primary pill
// under the selected one that slides when the selection changes. It never changes the
// selection itself: the caller passes the new value back in.

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/views/framework.h"

namespace velquin {

// The control over segment indices, which the typed control below maps to its values.
class SegmentedTrack final : public engine::StatefulView {
public:
    struct Options {
        bool compact = false;
        std::vector<QString> labels;
        std::optional<int> selected;
        std::function<void(int)> onChanged;
    };
    explicit SegmentedTrack(Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The greater of 52 (42 compact) and the text-scaled body line height plus 20 (12).
    static double heightFor(bool compact, double textScale);
    // The indicator's place from -1 (start) to +1 (end) for segment `index` of `count`.
    static double indicatorPosition(int index, int count);
    static constexpr engine::Duration kSlide = std::chrono::milliseconds(250);
    static constexpr engine::Duration kLabelFade = std::chrono::milliseconds(200);
};

template <class T>
class SimpleSegmentedControl final : public engine::StatelessView {
public:
    SimpleSegmentedControl(std::vector<std::pair<T, QString>> segments, T selected,
                           std::function<void(T)> onChanged, bool compact = false,
                           engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          compact(compact),
          segments(std::move(segments)),
          selected(std::move(selected)),
          onChanged(std::move(onChanged)) {}
    bool compact;
    std::vector<std::pair<T, QString>> segments;
    T selected;
    std::function<void(T)> onChanged;

    engine::ViewPtr build(engine::BuildContext&) const override {
        SegmentedTrack::Options o;
        o.compact = compact;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            o.labels.push_back(segments[i].second);
            if (!o.selected && segments[i].first == selected)
                o.selected = static_cast<int>(i);
        }
        o.onChanged = [values = segments, fn = onChanged](int index) {
            if (fn)
                fn(values[static_cast<std::size_t>(index)].first);
        };
        return engine::make<SegmentedTrack>(std::move(o));
    }
};

}  // namespace velquin
