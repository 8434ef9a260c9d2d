#pragma once
// The simple screens' shared views: the page frame and body, the titled row group, the icon
// tile, the button and the status pill. All stateless; colours come from the current scheme.

#include <functional>
#include <optional>
#include <vector>

#include "engine/rendering/box_constraints.h"
#include "engine/views/framework.h"
#include "orlith_ui/icons/glyph.h"

namespace velquin {

// Centres and caps the content of wide windows.
class SimplePageFrame final : public engine::StatelessView {
public:
    using Builder =
        std::function<engine::ViewPtr(engine::BuildContext&, const engine::BoxConstraints&)>;
    SimplePageFrame(bool wideLayout, Builder builder, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), wideLayout(wideLayout), builder(std::move(builder)) {}
    bool wideLayout;
    Builder builder;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    static constexpr double kMaxWidth = 1064;
    static constexpr double kWideWidth = 780;
    // Wide when the width over the user's text scale is at least 780.
    static bool isWide(engine::BuildContext& context, const engine::BoxConstraints& constraints);
};

// The scrolling page: one column, or two columns on wide windows.
class SimplePageBody final : public engine::StatelessView {
public:
    SimplePageBody(bool wideLayout, std::vector<engine::ViewPtr> children,
                   engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), wideLayout(wideLayout), children(std::move(children)) {}
    // `wideChildren` stands in for `children` in the two-column layout.
    SimplePageBody(bool wideLayout, std::vector<engine::ViewPtr> children,
                   std::vector<engine::ViewPtr> wideChildren, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          wideLayout(wideLayout),
          wideChildren(std::move(wideChildren)),
          children(std::move(children)) {}
    bool wideLayout;
    std::optional<std::vector<engine::ViewPtr>> wideChildren;
    std::vector<engine::ViewPtr> children;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A caption, the rows as one kit group, a footer.
class SimpleSection final : public engine::StatelessView {
public:
    SimpleSection(std::vector<engine::ViewPtr> children, std::optional<QString> title = {},
                  std::optional<QString> footer = {}, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          title(std::move(title)),
          footer(std::move(footer)),
          children(std::move(children)) {}
    std::optional<QString> title;
    std::optional<QString> footer;
    std::vector<engine::ViewPtr> children;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A 40 x 40 tile holding a glyph or a country's flag.
class SimpleIcon final : public engine::StatelessView {
public:
    SimpleIcon(orlith::GlyphPtr glyph, bool highlighted = false,
               std::optional<QString> countryCode = {}, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          glyph(std::move(glyph)),
          highlighted(highlighted),
          countryCode(std::move(countryCode)) {}
    orlith::GlyphPtr glyph;
    bool highlighted;
    std::optional<QString> countryCode;
    engine::ViewPtr build(engine::BuildContext& context) const override;

    // "assets/images/flags/<CODE>.svg" for two letters A-Z; nothing for any other text, so a
    // name taken from a subscription never reaches the file system as a path.
    static std::optional<QString> flagAssetOf(const QString& countryCode);
};

class SimpleActionButton final : public engine::StatelessView {
public:
    struct Options {
        std::function<void()> onPressed;  // none: disabled
        orlith::GlyphPtr glyph;
        bool prominent = false;
        // Only swaps the leading item; pass no onPressed to block taps while busy.
        bool busy = false;
    };
    SimpleActionButton(QString label, Options options, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), label(std::move(label)), options(std::move(options)) {}
    QString label;
    Options options;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

// A pill with a dot and a short label, green while active.
class SimpleStatusBadge final : public engine::StatelessView {
public:
    SimpleStatusBadge(QString label, bool active, engine::KeyPtr key = nullptr)
        : StatelessView(std::move(key)), label(std::move(label)), active(active) {}
    QString label;
    bool active;
    engine::ViewPtr build(engine::BuildContext& context) const override;
};

}  // namespace velquin
