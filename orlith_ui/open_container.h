#pragma once
// A closed view (a list row, a card) that opens into a full page. The closed view is built by
// `closedBuilder` with the action that opens it; the page by `openBuilder` with the action
// that closes it again, optionally with a result for whoever opened it.

#include <QVariant>
#include <functional>
#include <optional>
#include <string>

#include "engine/views/framework.h"
#include "orlith_ui/shape.h"

namespace orlith {

// How the container opens: `push` opens the page as an ordinary card page route;
// `containerTransform` grows the page out of the closed container and shrinks it back.
enum class OpenContainerTransition { push, containerTransform };

// "OpenContainerTransition.push", "OpenContainerTransition.containerTransform"
std::string toString(OpenContainerTransition transition);

class OpenContainer final : public engine::StatefulView {
public:
    using CloseAction = std::function<void(QVariant returnValue)>;
    using ClosedBuilder =
        std::function<engine::ViewPtr(engine::BuildContext&, std::function<void()> open)>;
    using OpenBuilder = std::function<engine::ViewPtr(engine::BuildContext&, CloseAction close)>;
    // Called with the page's result once it has been closed (invalid without one).
    using OnClosed = std::function<void(const QVariant&)>;

    struct Options {
        std::optional<RoundedSuperellipseBorder> shape;
        ClosedBuilder closedBuilder;
        OpenBuilder openBuilder;
        engine::Clip clipBehavior = engine::Clip::none;
        OpenContainerTransition transition = OpenContainerTransition::push;
        OnClosed onClosed;
    };
    explicit OpenContainer(Options options, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)), options(std::move(options)) {}
    Options options;
    std::shared_ptr<engine::StateBase> createState() const override;
};

}  // namespace orlith
