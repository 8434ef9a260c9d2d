#pragma once
// Empty, error and no-results states: the status view (an animated illustration, a title, an
// optional message and action entering one after another), the switcher that chooses between
// loading, empty, no-results and content and cross-fades between them, and the presence that a
// slot's switch animation hands to what it shows.

#include <QString>
#include <optional>

#include "engine/animation/animation.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"

namespace orlith {

// What a status picture shows: the glyph in its middle, and whether it tells of an error
// (drawn in the scheme's error colour instead of its primary).
class Illustration {
public:
    virtual ~Illustration() = default;
    virtual GlyphPtr glyph() const = 0;
    virtual bool isError() const = 0;
};
using IllustrationPtr = std::shared_ptr<const Illustration>;

// A soft shape (circle, nine- or twelve-lobed cookie or rounded square, picked at random) in a
// faint tint, the illustration's glyph filling in at its middle and a few accents around it.
// Plays one of three entrances, picked at random, over 900 ms when first shown, unless motion
// is reduced or the page is still arriving.
class EmptyIllustration final : public engine::StatefulView {
public:
    EmptyIllustration(IllustrationPtr illustration, double size, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), illustration(std::move(illustration)), size(size) {}
    IllustrationPtr illustration;
    double size;
    std::shared_ptr<engine::StateBase> createState() const override;

    // 160 when the screen is at least 560 high (or its height is unknown), else 120.
    static double dimensionOf(engine::BuildContext& context);
    static constexpr engine::Duration kEntrance = std::chrono::milliseconds(900);
};

class NullStatus final : public engine::StatefulView {
public:
    NullStatus(QString title, IllustrationPtr illustration,
               std::optional<QString> message = std::nullopt, engine::ViewPtr action = nullptr,
               engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          title(std::move(title)),
          message(std::move(message)),
          action(std::move(action)),
          illustration(std::move(illustration)) {}
    QString title;
    std::optional<QString> message;
    engine::ViewPtr action;  // a tonal button, shown as it is
    IllustrationPtr illustration;
    std::shared_ptr<engine::StateBase> createState() const override;
};

// Decides from a page's flags which slot to show (loading, empty, no results, content) and
// cross-fades between slots. The first load's end latches: a later reload keeps what it shows.
class NullStatusSwitcher final : public engine::StatefulView {
public:
    struct Options {
        bool isLoading = false;
        bool isEmpty = false;
        bool isSearching = false;
        engine::ViewPtr loading;                  // required unless holdArrival
        std::shared_ptr<const NullStatus> empty;  // required when the data can be empty
        bool holdArrival = false;
    };
    NullStatusSwitcher(Options options, engine::ViewPtr child, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)), child(std::move(child)) {}
    Options options;
    engine::ViewPtr child;
    std::shared_ptr<engine::StateBase> createState() const override;

    static constexpr engine::Duration kLoadingDelay = std::chrono::milliseconds(400);
    static constexpr engine::Duration kSwitchIn = std::chrono::milliseconds(300);
    static constexpr engine::Duration kSwitchOut = std::chrono::milliseconds(150);
};

// Carries the switch animation of a status slot to the views inside it (the relay activity
// indicator shrinks with it). Dependants hear of a different animation object.
class ActivityPresence final : public engine::InheritedView {
public:
    ActivityPresence(engine::DoubleAnimationPtr animation, engine::ViewPtr child,
                     engine::KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)), animation(std::move(animation)) {}
    engine::DoubleAnimationPtr animation;
    bool updateShouldNotify(const engine::InheritedView& old) const override {
        return static_cast<const ActivityPresence&>(old).animation != animation;
    }
    // The nearest presence animation (registering a dependency), none without one.
    static engine::DoubleAnimationPtr maybeOf(engine::BuildContext& context);
};

}  // namespace orlith
