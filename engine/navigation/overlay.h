// Overlays: a stack of entries drawn over each other (routes, popups, tooltips). Entries
// below an opaque one are not drawn; those that maintain state stay built, offstage, with
// their tickers muted. Offstage and Visibility live here too, since the overlay needs them.
#pragma once

#include "engine/views/basic.h"

namespace engine {

// Lays its child out but neither paints nor hit-tests it, and takes no space.
class RenderOffstage final : public RenderProxyBox {
public:
    explicit RenderOffstage(bool offstage) : offstage_(offstage) {}
    bool offstage() const { return offstage_; }
    void setOffstage(bool o);
    void performLayout() override;
    void paint(PaintingContext& context, Offset offset) override;
    bool hitTest(HitTestResult& result, Offset position) override;
    void describeSemanticsConfiguration(SemanticsConfiguration& c) const override;

protected:
    Size computeDryLayout(const BoxConstraints& c) override;

private:
    bool offstage_;
};

class Offstage final : public SingleChildRenderObjectView {
public:
    Offstage(bool offstage, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), offstage(offstage) {}
    bool offstage;
    RenderObjectPtr createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderObject& ro) const override;
};

// Hides its child; with `maintainState` the hidden child keeps its state (built, offstage,
// tickers muted), otherwise it is replaced.
class Visibility final : public StatelessView {
public:
    Visibility(bool visible, ViewPtr child, bool maintainState = false,
               ViewPtr replacement = nullptr, KeyPtr key = nullptr)
        : StatelessView(std::move(key)),
          visible(visible),
          child(std::move(child)),
          maintainState(maintainState),
          replacement(std::move(replacement)) {}
    bool visible;
    ViewPtr child;
    bool maintainState;
    ViewPtr replacement;
    ViewPtr build(BuildContext&) const override;
};

class OverlayState;

class OverlayEntry final : public std::enable_shared_from_this<OverlayEntry> {
public:
    explicit OverlayEntry(std::function<ViewPtr(BuildContext&)> builder, bool opaque = false,
                          bool maintainState = false)
        : builder(std::move(builder)), opaque_(opaque), maintainState_(maintainState) {}
    std::function<ViewPtr(BuildContext&)> builder;

    bool opaque() const { return opaque_; }
    void setOpaque(bool v);
    bool maintainState() const { return maintainState_; }
    void setMaintainState(bool v);
    // In an overlay (inserted and not removed).
    bool mounted() const { return overlay_.get() != nullptr; }
    OverlayState* overlay() const { return overlay_.get(); }
    // Takes the entry out of its overlay.
    void remove();
    // Builds the entry's view again in the next frame.
    void markNeedsBuild();
    const KeyPtr& key() const { return key_; }

private:
    friend class OverlayState;
    friend class OverlayEntryViewState;
    bool opaque_;
    bool maintainState_;
    WeakRef<OverlayState> overlay_;
    WeakRef<StateBase> view_;
    KeyPtr key_ = uniqueKey();
};
using OverlayEntryPtr = std::shared_ptr<OverlayEntry>;

class Overlay final : public StatefulView {
public:
    explicit Overlay(std::vector<OverlayEntryPtr> initialEntries = {}, Clip clip = Clip::hardEdge,
                     KeyPtr key = nullptr)
        : StatefulView(std::move(key)), initialEntries(std::move(initialEntries)), clip(clip) {}
    std::vector<OverlayEntryPtr> initialEntries;
    Clip clip;
    std::shared_ptr<StateBase> createState() const override;

    // The nearest overlay, or the root one (the outermost).
    static OverlayState* of(const BuildContext& context, bool rootOverlay = false);
};

class OverlayState final : public State<Overlay> {
public:
    WeakRef<OverlayState> weakSelf() { return weak(this); }
    const std::vector<OverlayEntryPtr>& entries() const { return entries_; }
    // Inserts above `above` or below `below` (at most one given), else at the top.
    void insert(OverlayEntryPtr entry, OverlayEntry* below = nullptr,
                OverlayEntry* above = nullptr);
    void insertAll(const std::vector<OverlayEntryPtr>& entries, OverlayEntry* below = nullptr,
                   OverlayEntry* above = nullptr);
    void remove(OverlayEntry& entry);
    // Whether the entry is drawn (nothing opaque above it).
    bool isOnstage(const OverlayEntry& entry) const;

    void initState() override;
    void dispose() override;
    ViewPtr build(BuildContext& context) override;

private:
    friend class OverlayEntry;
    size_t insertionIndex(OverlayEntry* below, OverlayEntry* above) const;
    void changed();
    std::vector<OverlayEntryPtr> entries_;
};

// Shows `overlayChildBuilder` in an overlay (the nearest, or the root one) while its
// controller says so; the portal's own child stays where it is.
class OverlayPortalController final : public ChangeNotifier {
public:
    bool isShowing() const { return showing_; }
    void show();
    void hide();
    void toggle() { showing_ ? hide() : show(); }

private:
    bool showing_ = false;
};
using OverlayPortalControllerPtr = std::shared_ptr<OverlayPortalController>;

class OverlayPortal final : public StatefulView {
public:
    OverlayPortal(OverlayPortalControllerPtr controller,
                  std::function<ViewPtr(BuildContext&)> overlayChildBuilder, ViewPtr child,
                  bool rootOverlay = false, KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          controller(std::move(controller)),
          overlayChildBuilder(std::move(overlayChildBuilder)),
          child(std::move(child)),
          rootOverlay(rootOverlay) {}
    OverlayPortalControllerPtr controller;
    std::function<ViewPtr(BuildContext&)> overlayChildBuilder;
    ViewPtr child;
    bool rootOverlay;
    std::shared_ptr<StateBase> createState() const override;
};

}  // namespace engine
