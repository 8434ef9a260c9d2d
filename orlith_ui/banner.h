#pragma once
// In-app notices above every route. A banner drops in at the top of the window, stays for a
// time that depends on its level, can be tapped when it carries an action, can be flung away
// upwards and leaves by itself. Notices that arrive while the screen is full wait in a queue
// of at most 8 (errors first); a repeat of a shown or waiting notice merges into it. Stacked
// hosts show up to three in a column, others one at a time.

#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/executor.h"
#include "engine/foundation/listenable.h"
#include "engine/views/framework.h"
#include "orlith_ui/banner_level.h"
#include "orlith_ui/color.h"
#include "orlith_ui/color_scheme.h"

namespace orlith {

namespace BannerLevelExt {
// The card's fill: none for info, else the level's container colour.
std::optional<Color> fillOf(BannerLevel level, const ColorScheme& scheme);
// The text colour on that fill.
Color contentOf(BannerLevel level, const ColorScheme& scheme);
}  // namespace BannerLevelExt

struct BannerMessage {
    int id = 0;
    QString text;
    BannerLevel level = BannerLevel::info;
    std::function<void()> onTap;

    // info and success 3 s, warning 5 s, error 6 s; at least 6 s with a tap action.
    engine::Duration duration() const;
    // Same text and level; the tap action is not compared.
    bool repeats(const BannerMessage& other) const {
        return text == other.text && level == other.level;
    }
};

struct BannerEntry {
    BannerMessage message;
    bool shown = true;  // false while the banner leaves
};

class BannerHostState;

class BannerHost final : public engine::StatefulView {
public:
    static constexpr size_t kMaxQueued = 8;
    static constexpr int kMinimumMillis = 3150;
    static constexpr double kMaxWidth = 556;

    BannerHost(bool stacked, double topOffset, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          stacked(stacked),
          topOffset(topOffset),
          child(std::move(child)) {}
    bool stacked;
    double topOffset;  // below the window's top inset
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    // The host above `context`, or null; registers no dependency.
    static BannerHostState* maybeOf(const engine::BuildContext& context);
};

class BannerHostState final : public engine::State<BannerHost> {
public:
    // Shows a notice; an empty text does nothing.
    void show(const QString& text, BannerLevel level, std::function<void()> onTap = {});

    // Every banner on screen, newest first, shown or leaving.
    const std::vector<BannerEntry>& entries() const { return entries_->value(); }
    const std::deque<BannerMessage>& queue() const { return queue_; }
    bool paused() const { return draggingId_.has_value(); }

    void dispose() override;
    engine::ViewPtr build(engine::BuildContext& context) override;

    // What the banners report back.
    void remove(int id);
    void dismiss(int id);
    void setDragging(int id, bool dragging);

private:
    struct Entries final : engine::ChangeNotifier {
        const std::vector<BannerEntry>& value() const { return list; }
        void publish(std::vector<BannerEntry> next) {
            list = std::move(next);
            notifyListeners();
        }
        std::vector<BannerEntry> list;
    };

    bool merge(const BannerMessage& message);
    void trimBuffer();
    void processQueue();
    void startTimers(const BannerMessage& message);
    void cancelTimersOf(int id);
    void cancelTimers();
    void resumeTimers();
    void hide(int id);
    size_t visibleCount() const;
    engine::ViewPtr buildLayer(engine::BuildContext& context, double top);

    std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
    std::deque<BannerMessage> queue_;
    std::map<int, base::TimerId> hideTimers_;
    std::map<int, base::TimerId> minimumTimers_;
    std::set<int> evictable_;
    int nextId_ = 0;
    std::optional<int> draggingId_;
};

}  // namespace orlith
