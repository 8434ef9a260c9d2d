#include "orlith_ui/popup_menu.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/executor.h"
#include "engine/animation/animation.h"
#include "engine/animation/simulation.h"
#include "engine/gestures/recognizer.h"
#include "engine/navigation/navigator.h"
#include "engine/navigation/routes.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/gesture_detector.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/card.h"
#include "orlith_ui/emoji_text.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/liquid_glass.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/popup.h"
#include "orlith_ui/press_region.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"

namespace orlith {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::Size;
using engine::ViewPtr;

namespace {

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}
double span(double t, double begin, double end) {
    return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

const GlyphPtr& chevronGlyph() {
    static const GlyphPtr glyph = std::make_shared<const Glyph>(
        std::vector<GlyphShapePtr>{std::make_shared<GlyphPolyline>(
            GlyphRole::line, false,
            std::vector<GlyphVertex>{{8.75, 5.5, 0}, {15.25, 12.0, 0.4}, {8.75, 18.5, 0}}, false)},
        true);
    return glyph;
}

const GlyphPtr& checkGlyph() {
    static const GlyphPtr glyph =
        std::make_shared<const Glyph>(std::vector<GlyphShapePtr>{std::make_shared<GlyphPolyline>(
            GlyphRole::line, false,
            std::vector<GlyphVertex>{{4.8, 12.5, 0}, {9.6, 17.3, 0}, {19.4, 6.7, 0}}, false)});
    return glyph;
}

// ---- Row metadata, found by hit-testing the menu ----

struct MenuRow {
    int index = 0;  // -1: a submenu's header row
    std::function<void()> onPressed;
    bool holdable = false;
};

class RenderMenuRow final : public engine::RenderProxyBox {
public:
    MenuRow row;
    bool hitTestSelf(Offset) override { return true; }
};

class MenuRowMeta final : public engine::SingleChildRenderObjectView {
public:
    MenuRowMeta(MenuRow row, ViewPtr child)
        : SingleChildRenderObjectView(std::move(child)), row(std::move(row)) {}
    MenuRow row;
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        auto r = std::make_shared<RenderMenuRow>();
        r->row = row;
        return r;
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const override {
        static_cast<RenderMenuRow&>(ro).row = row;
    }
};

// ---- A level's scrolling content: as wide as its content within the constraints, as high
// as its content up to the maximum, scrolled by the wheel beyond that ----

class RenderMenuScroll final : public engine::RenderProxyBox {
public:
    double offset = 0;
    double extent() const { return child() ? child()->size().height() : 0; }
    double maxOffset() const { return std::max(0.0, extent() - size().height()); }
    void scrollTo(double v) {
        const double clamped = std::clamp(v, 0.0, maxOffset());
        if (clamped != offset) {
            offset = clamped;
            markNeedsPaint();
        }
    }

    void performLayout() override {
        const engine::BoxConstraints& c = constraints();
        if (!child()) {
            setSize(c.smallest());
            return;
        }
        double w = child()->getMaxIntrinsicWidth(engine::kInfinity);
        w = std::clamp(w, c.minWidth, c.maxWidth);
        child()->layout(engine::BoxConstraints(w, w, 0, engine::kInfinity), true);
        const double h = std::clamp(child()->size().height(), c.minHeight, c.maxHeight);
        setSize(Size(w, h));
        offset = std::clamp(offset, 0.0, maxOffset());
    }
    double computeMinIntrinsicWidth(double h) override {
        return child() ? child()->getMaxIntrinsicWidth(h) : 0;
    }
    void paint(engine::PaintingContext& context, Offset at) override {
        if (!child()) {
            return;
        }
        auto painter = [this](engine::PaintingContext& c, Offset o) {
            c.paintChild(*child(), o + Offset(0, -offset));
        };
        if (maxOffset() <= 0) {
            painter(context, at);
            return;
        }
        clip_ = context.pushClipRect(needsCompositing(), at, Rect(Offset(), size()), painter,
                                     engine::Clip::hardEdge, clip_);
    }
    bool hitTestChildren(engine::HitTestResult& result, Offset position) override {
        if (!child() || !Rect(Offset(), size()).contains(position)) {
            return false;
        }
        return hitTestChildAt(*child(), result, position, Offset(0, -offset));
    }
    void applyPaintTransform(const engine::RenderObject&,
                             engine::Matrix& transform) const override {
        transform = engine::Matrix::fromTranslate(0, -offset) * transform;
    }
    bool hitTestSelf(Offset) override { return maxOffset() > 0; }
    void handleEvent(const engine::PointerEvent& event, const engine::HitTestEntry&) override {
        if (event.type == engine::PointerEventType::scroll) {
            scrollTo(offset + event.scrollDelta.y());
        }
    }

private:
    std::shared_ptr<engine::ClipRectLayer> clip_;
};

class MenuScroll final : public engine::SingleChildRenderObjectView {
public:
    explicit MenuScroll(ViewPtr child, engine::KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)) {}
    engine::RenderObjectPtr createRenderObject(engine::BuildContext&) const override {
        return std::make_shared<RenderMenuScroll>();
    }
    void updateRenderObject(engine::BuildContext&, engine::RenderObject&) const override {}
};

// ---- The row recogniser: follows one press over the rows and claims it only on release, so
// a scroll of the card can still take a drag ----

class RowPressRecognizer final : public engine::OneSequenceGestureRecognizer {
public:
    std::function<bool(Offset)> onStart;
    std::function<void(Offset)> onSlide, onEnd;
    std::function<void()> onCancel;

    bool isPointerAllowed(const engine::PointerEvent& down) const override {
        return !pointer_ && down.buttons == engine::kPrimaryButton &&
               GestureRecognizer::isPointerAllowed(down);
    }
    void acceptGesture(int pointer) override {
        accepted_ = true;
        if (pointer_ == pointer && up_) {
            finish();
        }
    }
    void rejectGesture(int pointer) override {
        stopTrackingPointer(pointer);
        if (pointer_ == pointer) {
            pointer_.reset();
            up_.reset();
            if (onCancel) {
                onCancel();
            }
        }
    }

protected:
    void addAllowedPointer(const engine::PointerEvent& down) override {
        if (!onStart || !onStart(down.position)) {
            return;
        }
        pointer_ = down.pointer;
        up_.reset();
        accepted_ = false;
        startTrackingPointer(down.pointer, down.transform);
    }
    void handleEvent(const engine::PointerEvent& e) override {
        if (!pointer_ || e.pointer != *pointer_) {
            return;
        }
        switch (e.type) {
            case engine::PointerEventType::move:
                if (onSlide) {
                    onSlide(e.position);
                }
                break;
            case engine::PointerEventType::up:
                up_ = e.position;
                stopTrackingPointer(e.pointer);
                if (accepted_) {
                    finish();
                } else {
                    resolvePointer(e.pointer, engine::GestureDisposition::accepted);
                }
                break;
            case engine::PointerEventType::cancel:
                resolvePointer(e.pointer, engine::GestureDisposition::rejected);
                break;
            default:
                break;
        }
    }
    void didStopTrackingLastPointer(int) override {}

private:
    void finish() {
        const Offset at = *up_;
        pointer_.reset();
        up_.reset();
        if (onEnd) {
            onEnd(at);
        }
    }
    std::optional<int> pointer_;
    std::optional<Offset> up_;
    bool accepted_ = false;
};

struct MenuStep {
    int row = 0;
    double top = 0, height = 0, width = 160;
};

struct MenuLevel {
    const std::vector<PopupMenuItemPtr>* items = nullptr;
    PopupMenuItemPtr parent;
    std::optional<MenuStep> step;
    double top = 0;
    double fromWidth = PopupMenu::kRootMinWidth, minWidth = PopupMenu::kRootMinWidth,
           maxWidth = PopupMenu::kRootMaxWidth;
};

class PopupMenuState final : public engine::TickerProviderState<PopupMenu> {
public:
    void initState() override {
        auto self = weak(this);
        context().addPostFrameCallback([self] {
            if (self && self->mounted()) {
                self->revealChecked();
            }
        });
    }

    void didChangeDependencies() override {
        TickerProviderState::didChangeDependencies();
        const PopupScope* scope = PopupScope::maybeOf(context());
        BoolNotifierPtr platter = scope ? scope->platter : nullptr;
        if (platter != platter_ || !motion_) {
            platter_ = platter;
            unfold();  // makes the controller on first use
            motion_ = platter_ ? engine::Listenable::merge({unfold_, platter_})
                               : engine::ListenablePtr(unfold_);
        }
        runPicked_ = scope ? scope->runPicked : nullptr;
        clearSlots();
        carried_ = scope ? scope->carried : nullptr;
        surface_ = scope ? scope->surface : nullptr;
        auto self = weak(this);
        if (carried_) {
            carried_->slide = [self](Offset p) {
                if (self) {
                    self->slideCarried(p);
                }
            };
            carried_->release = [self](Offset p) {
                if (self) {
                    self->releaseCarried(p);
                }
            };
            carried_->cancel = [self] {
                if (self) {
                    self->cancelCarried();
                }
            };
        }
        if (surface_) {
            surface_->topCardIn = [self](const engine::RenderObject& o) -> std::optional<Rect> {
                return self ? self->topCardIn(o) : std::nullopt;
            };
        }
    }

    void dispose() override {
        clearSlots();
        cancelHold();
        if (unfold_) {
            unfold_->stop();
        }
        unfold_.reset();
        TickerProviderState::dispose();
    }

    ViewPtr build(engine::BuildContext& context) override {
        const std::vector<MenuLevel> levels = resolveLevels();
        const int top = int(levels.size()) - 1;
        while (cardKeys_.size() < levels.size()) {
            cardKeys_.push_back(engine::globalKey());
        }
        std::vector<ViewPtr> stack;
        for (int i = 0; i <= top; ++i) {
            stack.push_back(buildLevel(context, levels, i));
        }
        auto self = weak(this);
        std::vector<engine::GestureRecognizerFactory> gestures{
            engine::GestureRecognizerFactory::of<RowPressRecognizer>(
                [] { return std::make_unique<RowPressRecognizer>(); },
                [self](RowPressRecognizer& r) {
                    r.onStart = [self](Offset p) { return self && self->startPress(p); };
                    r.onSlide = [self](Offset p) {
                        if (self) {
                            self->slidePress(p);
                        }
                    };
                    r.onEnd = [self](Offset p) {
                        if (self) {
                            self->endPress(p);
                        }
                    };
                    r.onCancel = [self] {
                        if (self) {
                            self->cancelPress();
                        }
                    };
                })};
        ViewPtr menu = make<engine::RawGestureDetector>(
            std::move(gestures),
            make<engine::Stack>(std::move(stack), engine::Alignment::topRight(),
                                engine::StackFit::loose, engine::Clip::none),
            std::nullopt, menuKey_);
        ViewPtr elastic = make<engine::AnimatedBuilder>(
            platter_ ? engine::ListenablePtr(platter_) : engine::ListenablePtr(unfold_),
            [self](engine::BuildContext&, const ViewPtr& child) -> ViewPtr {
                ElasticPressOptions o;
                o.edgePull = true;
                o.swell = 16;
                o.enabled = !(self && self->platter_ && self->platter_->value());
                return make<ElasticPress>(child, o);
            },
            menu);
        const bool single = top == 0;
        return make<engine::PopScope>(elastic, single, [self](bool didPop, const QVariant&) {
            if (!didPop && self) {
                self->pop();
            }
        });
    }

private:
    const engine::AnimationControllerPtr& unfold() {
        if (!unfold_) {
            unfold_ = engine::AnimationController::unbounded(*this, 1.0);
        }
        return unfold_;
    }

    void clearSlots() {
        if (carried_) {
            *carried_ = {};
        }
        if (surface_) {
            surface_->topCardIn = nullptr;
        }
    }

    std::vector<MenuLevel> resolveLevels() const {
        std::vector<MenuLevel> levels;
        MenuLevel root;
        root.items = &view().items;
        levels.push_back(root);
        for (const MenuStep& step : steps_) {
            const MenuLevel& p = levels.back();
            if (step.row < 0 || step.row >= int(p.items->size()) ||
                (*p.items)[size_t(step.row)]->children.empty()) {
                break;
            }
            const PopupMenuItemPtr& entry = (*p.items)[size_t(step.row)];
            MenuLevel l;
            l.items = &entry->children;
            l.parent = entry;
            l.step = step;
            l.top = std::max(step.top - 8, 0.0);
            const PopupMenu::WidthRange w = PopupMenu::submenuWidths(step.width, p.minWidth);
            l.fromWidth = w.from;
            l.minWidth = w.min;
            l.maxWidth = w.max;
            levels.push_back(l);
        }
        return levels;
    }

    ViewPtr buildLevel(engine::BuildContext&, const std::vector<MenuLevel>& levels, int i) {
        const int top = int(levels.size()) - 1;
        const int depth = top - i;
        const bool covered = depth > 0;
        const MenuLevel level = levels[size_t(i)];
        const std::optional<int> pressedAway =
            i < top ? std::optional<int>(steps_[size_t(i)].row) : std::nullopt;
        const double y = i < top ? steps_[size_t(i)].top - level.top : 0.0;
        auto self = weak(this);
        auto key = cardKeys_[size_t(i)];
        ViewPtr levelView = make<engine::AnimatedBuilder>(
            motion_,
            [self, level, i, top, depth, covered, pressedAway, y, key](engine::BuildContext& c,
                                                                       const ViewPtr&) -> ViewPtr {
                if (!self) {
                    return make<engine::SizedBox>(0.0, 0.0);
                }
                return self->buildFrame(c, level, i, top, depth, covered, pressedAway, y, key);
            });
        if (covered) {
            engine::GestureCallbacks g;
            g.onTap = [self] {
                if (self) {
                    self->pop();
                }
            };
            levelView =
                make<engine::GestureDetector>(g, levelView, engine::HitTestBehavior::opaque);
        }
        return make<engine::Padding>(engine::EdgeInsets{0, level.top, 0, 0},
                                     make<engine::RepaintBoundary>(levelView), engine::valueKey(i));
    }

    ViewPtr buildFrame(engine::BuildContext& context, const MenuLevel& level, int i, int top,
                       int depth, bool covered, std::optional<int> pressedAway, double y,
                       const engine::KeyPtr& key) {
        const ThemeData& theme = *Theme::of(context);
        const ColorScheme& scheme = theme.scheme();
        const double u = unfold_->value();
        const double t = std::clamp(u, 0.0, 1.0);
        const bool opening = i == top && level.step.has_value();
        const double k = opening ? std::min(t / 0.3, 1.0) : 1.0;
        const double minW = lerp(level.fromWidth, level.minWidth, k);
        const double maxW = lerp(level.fromWidth, level.maxWidth, k);
        const double maxH = level.parent
                                ? engine::kInfinity
                                : PopupMenu::maxRootHeight(MediaQuery::textScaleOf(context));
        const double c = covered ? depth - 1 + t : 0.0;
        const double s = std::max(1 - 0.05 * c, 0.0);
        const double shadow = covered ? std::max(1 - c / 3, 1.0 / 6) : opening ? t : 1.0;

        ViewPtr content = make<engine::Padding>(
            engine::EdgeInsets::all(8),
            make<MenuScroll>(buildContent(context, level, i == top, pressedAway)));
        if (covered) {
            content = make<engine::IgnorePointer>(content);
        }
        ViewPtr surface = make<Surface>(Surface::Options{}, content);

        PopupMenuCard::Options o;
        o.unfold = opening ? u : 1.0;
        if (opening) {
            o.origin = PopupMenuCard::Origin{level.step->height, level.step->top - level.top};
        }
        o.shadows = menuShadows(scheme, shadow);
        o.fill = SurfaceLevelExt::colorOf(
            scheme.isDark() ? SurfaceLevel::block : SurfaceLevel::card, scheme);
        o.dim = scheme.surface.withAlpha(float(std::min(0.2 * c, 0.4)));
        o.fading = platter_ && platter_->value();
        ViewPtr card = make<PopupMenuCard>(
            o, make<engine::ConstrainedBox>(engine::BoxConstraints(minW, maxW, 0, maxH), surface),
            key);
        // Recedes toward its top-right corner, moved down to the row that opened the next. The
        // wrappers stay in place at rest so the keyed card is never moved.
        card = make<engine::Transform>(engine::Matrix::fromScale(s, s), card,
                                       engine::Alignment::topRight(), Offset(0, y));
        const double opacity = covered && platter_ && platter_->value() ? 0.0 : 1.0;
        return make<engine::Opacity>(opacity, card);
    }

    bool isChecked(const PopupMenuItemPtr& item) const {
        return item->checked.value_or(false) != (toggled_.count(item.get()) != 0);
    }

    ViewPtr buildContent(engine::BuildContext& context, const MenuLevel& level, bool isTop,
                         std::optional<int> pressedAway) {
        std::vector<ViewPtr> entries;
        bool checkedKeyUsed = false;
        for (size_t n = 0; n < level.items->size(); ++n) {
            const PopupMenuItemPtr& item = (*level.items)[n];
            if (item->section) {
                if (n > 0) {
                    entries.push_back(make<Divider>(17, 1));
                }
                if (item->section->title) {
                    entries.push_back(sectionTitle(context, *item->section->title));
                }
            }
            ViewPtr row = buildItem(context, item, int(n), isTop);
            if (pressedAway && *pressedAway == int(n)) {
                row = make<engine::Opacity>(0.0, row);
            }
            if (!level.parent && !checkedKeyUsed && item->checked.value_or(false)) {
                checkedKeyUsed = true;
                row = make<engine::KeyedSubtree>(row, checkedKey_);
            }
            entries.push_back(row);
        }
        const auto stretch =
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::stretch, engine::MainAxisSize::min);
        if (!level.parent) {
            return engine::column(std::move(entries), stretch);
        }
        auto self = weak(this);
        const double turns = isTop ? 0.25 * unfold_->value() : 0.25;
        ViewPtr header = buildRow(
            context, -1, level.parent,
            [self] {
                if (self) {
                    self->toggleTop();
                }
            },
            isTop && pressed_ == -1, turns, !folding_);
        entries.insert(entries.begin(), make<Divider>(17, 1));
        ViewPtr body = engine::column(std::move(entries), stretch);
        if (isTop) {
            body = make<engine::Opacity>(span(unfold_->value(), 0.05, 0.4), body);
            if (folding_) {
                body = make<engine::IgnorePointer>(body);
            }
        }
        return engine::column({header, body}, stretch);
    }

    ViewPtr buildItem(engine::BuildContext& context, const PopupMenuItemPtr& item, int index,
                      bool isTop) {
        auto self = weak(this);
        std::function<void()> action;
        if (!item->children.empty()) {
            action = [self, index] {
                if (self) {
                    self->push(index);
                }
            };
        } else if (item->onPressed) {
            std::weak_ptr<const PopupMenuItem> weakItem = item;
            if (item->toggles) {
                action = [self, weakItem] {
                    if (auto it = weakItem.lock(); it && self) {
                        self->toggle(it);
                    }
                };
            } else {
                action = [self, weakItem] {
                    if (auto it = weakItem.lock(); it && self) {
                        self->select(it->onPressed);
                    }
                };
            }
        }
        return buildRow(context, index, item, action, isTop && pressed_ == index, std::nullopt,
                        !item->children.empty());
    }

    ViewPtr buildRow(engine::BuildContext& context, int index, const PopupMenuItemPtr& item,
                     std::function<void()> action, bool highlighted,
                     std::optional<double> arrowTurns, bool holdable) {
        const ThemeData& theme = *Theme::of(context);
        const ColorScheme& scheme = theme.scheme();
        const bool enabled = action != nullptr;
        const Color textColor = enabled ? scheme.onSurface : scheme.onSurface.withAlpha(0.3f);
        const Color detailColor =
            enabled ? scheme.onSurfaceVariant : scheme.onSurfaceVariant.withAlpha(0.3f);
        const bool hasChildren = !item->children.empty();
        const bool checked = item->checked.has_value() && isChecked(item);

        ViewPtr mark;
        if (hasChildren) {
            mark = make<GlyphIcon>(chevronGlyph(), GlyphIcon::Options{{}, 16.0, textColor});
            const double turns = arrowTurns.value_or(0);
            if (turns != 0) {
                mark = make<engine::Transform>(engine::Matrix().rotate(turns * 360), mark);
            }
        } else if (checked) {
            mark = make<GlyphIcon>(checkGlyph(), GlyphIcon::Options{{}, 16.0, textColor});
        }

        engine::TextStyle label = textStyleOf(context, AppTextStyle::subheadline);
        label.color = toEngineColor(textColor);
        std::vector<ViewPtr> texts{make<EmojiText>(item->label, label, 1)};
        if (item->detail) {
            engine::TextStyle detail = textStyleOf(context, AppTextStyle::footnote);
            detail.color = toEngineColor(detailColor);
            texts.push_back(make<EmojiText>(*item->detail, detail, 2));
        }
        std::vector<ViewPtr> parts;
        if (item->glyph) {
            parts.push_back(make<GlyphIcon>(item->glyph, GlyphIcon::Options{{}, 20.0, textColor}));
            parts.push_back(make<engine::SizedBox>(12.0, 0.0));
        }
        parts.push_back(make<engine::Expanded>(engine::column(
            std::move(texts),
            engine::columnConfig(engine::MainAxisAlignment::start,
                                 engine::CrossAxisAlignment::start, engine::MainAxisSize::min))));
        if (mark) {
            parts.push_back(make<engine::SizedBox>(8.0, 0.0));
            parts.push_back(mark);
        }
        const engine::EdgeInsets padding =
            mark ? engine::EdgeInsets{12, 12, 8, 12} : engine::EdgeInsets::all(12);
        ViewPtr content = make<engine::Padding>(padding, engine::row(std::move(parts)));
        const RoundedSuperellipseBorder shape = AppShape::all(16);
        if (highlighted) {
            const Color fill = Color::fromArgb32(scheme.isDark() ? 0x40CCCCCC : 0x66BCBCBC);
            engine::BoxDecoration fillDecoration;
            fillDecoration.color = toEngineColor(fill);
            content = make<engine::ClipRSuperellipse>(
                engine::Radius(16, 16), make<engine::DecoratedBox>(fillDecoration, content));
        }
        PressRegion::Options po;
        po.onPressed = action;
        po.shape = shape;
        po.overlay = PressOverlay::standard();
        po.excludeSemantics = true;
        ViewPtr region = make<PressRegion>(po, content);
        engine::SemanticsConfiguration sem;
        sem.isButton = true;
        sem.isEnabled = enabled;
        sem.mergesDescendants = true;
        if (item->checked.has_value()) {
            sem.isChecked = isChecked(item);
        }
        if (enabled) {
            sem.actions[engine::SemanticsAction::tap] = action;
        }
        const bool rowHoldable = index == -1 ? holdable : !item->children.empty();
        return make<MenuRowMeta>(MenuRow{index, action, rowHoldable},
                                 make<engine::Semantics>(sem, region));
    }

    ViewPtr sectionTitle(engine::BuildContext& context, const QString& title) {
        engine::TextStyle style = textStyleOf(context, AppTextStyle::footnote);
        style.color = toEngineColor(Theme::of(context)->scheme().onSurfaceVariant);
        engine::SemanticsConfiguration sem;
        sem.isHeader = true;
        sem.label = title;
        return make<engine::Semantics>(sem,
                                       make<engine::Padding>(engine::EdgeInsets{12, 8, 12, 2},
                                                             make<EmojiText>(title, style, 1)));
    }

    // ---- Actions ----

    void select(const std::function<void()>& action) {
        if (engine::NavigatorState* nav = engine::Navigator::of(context())) {
            nav->pop();
        }
        if (runPicked_) {
            runPicked_(action);
        } else if (action) {
            action();
        }
    }

    void toggle(const PopupMenuItemPtr& item) {
        if (!toggled_.erase(item.get())) {
            toggled_.insert(item.get());
        }
        setState();
        if (item->onPressed) {
            item->onPressed();
        }
    }

    void push(int index) {
        MenuStep step;
        auto* menuBox = menuBox_();
        if (engine::RenderBox* rowBox = rowBoxOf(index);
            rowBox && menuBox && rowBox->hasSize() && menuBox->hasSize()) {
            const Offset o = rowBox->localToGlobal(Offset(), menuBox);
            step.top = o.y();
            step.height = rowBox->size().height();
            step.width = rowBox->size().width() + 16;
        }
        step.row = index;
        PopupUnfoldNotification().dispatch(context());
        setState([&] {
            folding_ = false;
            steps_.push_back(step);
        });
        unfold_->setValue(0);
        unfoldTop();
    }

    void unfoldTop() {
        static const engine::SpringDescription spring =
            springWithDuration(engine::fromMillis(420), 0.15);
        springTo(spring, 1.0);
        landUnfold().detach();
    }

    base::Task<void> landUnfold() {
        auto self = weak(this);
        engine::AnimationControllerPtr c = unfold_;
        const bool done = co_await c->finished();
        if (done && self && self->mounted() && !self->folding_) {
            c->setValue(1);
        }
    }

    void pop() {
        if (steps_.empty() || folding_) {
            return;
        }
        static const engine::SpringDescription spring =
            springWithDuration(engine::fromMillis(340), 0);
        setState([&] { folding_ = true; });
        springTo(spring, 0.0);
        landFold().detach();
    }

    base::Task<void> landFold() {
        auto self = weak(this);
        engine::AnimationControllerPtr c = unfold_;
        const bool done = co_await c->finished();
        if (!done || !self || !self->mounted() || !self->folding_) {
            co_return;
        }
        self->setState([&] {
            self->folding_ = false;
            const MenuStep last = self->steps_.back();
            self->steps_.pop_back();
            if (self->pressed_ == -1) {
                self->pressed_ = last.row;
            }
        });
        c->setValue(1);
    }

    void toggleTop() {
        if (folding_) {
            setState([&] { folding_ = false; });
            unfoldTop();
        } else {
            pop();
        }
    }

    void springTo(const engine::SpringDescription& spring, double target) {
        unfold_->animateWith(std::make_shared<engine::SpringSimulation>(
            spring, unfold_->value(), target, unfold_->velocity()));
    }

    // ---- Finding rows ----

    engine::RenderBox* menuBox_() const {
        engine::BuildContext* c = menuKey_->currentContext();
        return c ? dynamic_cast<engine::RenderBox*>(c->findRenderObject()) : nullptr;
    }

    engine::RenderBox* rowBoxOf(int index) const {
        // The top level's row of this index.
        engine::RenderBox* found = nullptr;
        const size_t top = resolveLevels().size() - 1;
        engine::BuildContext* c =
            top < cardKeys_.size() ? cardKeys_[top]->currentContext() : nullptr;
        if (!c) {
            return nullptr;
        }
        std::function<void(engine::RenderObject&)> walk = [&](engine::RenderObject& o) {
            if (found) {
                return;
            }
            if (auto* r = dynamic_cast<RenderMenuRow*>(&o); r && r->row.index == index) {
                found = r;
                return;
            }
            o.visitChildren(walk);
        };
        if (engine::RenderObject* ro = c->findRenderObject()) {
            walk(*ro);
        }
        return found;
    }

    std::optional<MenuRow> rowAt(Offset global) const {
        engine::RenderBox* box = menuBox_();
        if (!box || !box->hasSize() || box->size().width() <= 0 || box->size().height() <= 0) {
            return std::nullopt;
        }
        Offset local = box->globalToLocal(global);
        const Rect painted = ElasticPress::paintBoundsOf(*box);
        if (painted.width() > 0 && painted.height() > 0) {
            local = Offset((local.x() - painted.left()) * box->size().width() / painted.width(),
                           (local.y() - painted.top()) * box->size().height() / painted.height());
        }
        engine::HitTestResult result;
        box->hitTest(result, local);
        for (const engine::HitTestEntry& e : result.path()) {
            if (auto* r = dynamic_cast<RenderMenuRow*>(e.target.get())) {
                return r->row;
            }
        }
        return std::nullopt;
    }

    std::optional<Rect> topCardIn(const engine::RenderObject& other) const {
        const size_t top = resolveLevels().size() - 1;
        if (top == 0 || top >= cardKeys_.size()) {
            return std::nullopt;
        }
        engine::BuildContext* c = cardKeys_[top]->currentContext();
        auto* card = c ? dynamic_cast<RenderPopupMenuCard*>(c->findRenderObject()) : nullptr;
        auto* to = dynamic_cast<const engine::RenderBox*>(&other);
        if (!card || !to || !card->attached() || !card->hasSize()) {
            return std::nullopt;
        }
        const Rect r = card->visibleRect();
        const Offset a = to->globalToLocal(card->localToGlobal(r.topLeft()));
        const Offset b = to->globalToLocal(card->localToGlobal(r.bottomRight()));
        return Rect(a, b);
    }

    // ---- Presses ----

    bool startPress(Offset global) {
        std::optional<MenuRow> row = rowAt(global);
        if (!row) {
            return false;
        }
        hold(row);
        return true;
    }

    void hold(const std::optional<MenuRow>& row) {
        cancelHold();
        holdFired_ = false;
        const std::optional<int> index =
            row && row->onPressed ? std::optional<int>(row->index) : std::nullopt;
        if (index != pressed_) {
            setState([&] { pressed_ = index; });
        }
        if (row && row->onPressed && row->holdable) {
            auto self = weak(this);
            const int at = row->index;
            std::function<void()> action = row->onPressed;
            holdTimer_ = base::Executor::current().postDelayed(
                base::Millis(PopupMenu::kHoldMillis), [self, at, action] {
                    if (!self || !self->mounted() || self->pressed_ != at) {
                        return;
                    }
                    self->holdTimer_.reset();
                    action();
                    if (self) {
                        self->setState([&] {
                            self->pressed_ = -1;
                            self->holdFired_ = true;
                        });
                    }
                });
        }
    }

    void cancelHold() {
        if (holdTimer_) {
            base::Executor::current().cancel(*holdTimer_);
            holdTimer_.reset();
        }
    }

    void slidePress(Offset global) {
        std::optional<MenuRow> row = rowAt(global);
        if (row && !row->onPressed) {
            row.reset();
        }
        const std::optional<int> index = row ? std::optional<int>(row->index) : std::nullopt;
        if (index == pressed_) {
            return;
        }
        hold(row);
    }

    void endPress(Offset global) {
        std::function<void()> action;
        if (!holdFired_) {
            if (std::optional<MenuRow> row = rowAt(global)) {
                action = row->onPressed;
            }
        }
        cancelPress();
        if (action) {
            action();
        }
    }

    void cancelPress() {
        cancelHold();
        holdFired_ = false;
        if (mounted() && pressed_) {
            setState([&] { pressed_.reset(); });
        }
    }

    ElasticPressState* elastic() const {
        engine::BuildContext* c = menuKey_->currentContext();
        return c ? ElasticPress::maybeOf(*c) : nullptr;
    }

    void slideCarried(Offset global) {
        if (!engaged_ && !(platter_ && platter_->value())) {
            engaged_ = true;
            if (ElasticPressState* e = elastic()) {
                e->press(global);
            }
        }
        if (engaged_) {
            if (ElasticPressState* e = elastic()) {
                e->drag(global);
            }
        }
        slidePress(global);
    }

    void releaseCarried(Offset global) {
        disengage();
        endPress(global);
    }

    void cancelCarried() {
        disengage();
        cancelPress();
    }

    void disengage() {
        if (engaged_) {
            engaged_ = false;
            if (ElasticPressState* e = elastic()) {
                e->release();
            }
        }
    }

    void revealChecked() {
        engine::BuildContext* c = checkedKey_->currentContext();
        if (!c) {
            return;
        }
        auto* row = dynamic_cast<engine::RenderBox*>(c->findRenderObject());
        engine::RenderObject* o = row ? row->parent() : nullptr;
        while (o && !dynamic_cast<RenderMenuScroll*>(o)) {
            o = o->parent();
        }
        auto* scroll = dynamic_cast<RenderMenuScroll*>(o);
        if (!scroll || !row->hasSize() || !scroll->child()) {
            return;
        }
        const double rowTop = row->localToGlobal(Offset(), scroll->child()).y();
        const double alignment = 6.0 / 13.0;
        scroll->scrollTo(rowTop - (scroll->size().height() - row->size().height()) * alignment);
    }

    engine::AnimationControllerPtr unfold_;
    engine::ListenablePtr motion_;
    std::vector<MenuStep> steps_;
    bool folding_ = false;
    std::optional<int> pressed_;
    bool holdFired_ = false;
    bool engaged_ = false;
    std::optional<base::TimerId> holdTimer_;
    std::shared_ptr<const engine::GlobalKey<>> menuKey_ = engine::globalKey();
    std::vector<std::shared_ptr<const engine::GlobalKey<>>> cardKeys_;
    std::shared_ptr<const engine::GlobalKey<>> checkedKey_ = engine::globalKey();
    std::set<const PopupMenuItem*> toggled_;
    BoolNotifierPtr platter_;
    PopupScope::RunPicked runPicked_;
    CarriedPressPtr carried_;
    PopupSurfacePtr surface_;
};

}  // namespace

std::shared_ptr<engine::StateBase> PopupMenu::createState() const {
    return std::make_shared<PopupMenuState>();
}

double PopupMenu::maxRootHeight(double textScale) {
    const double row = 24 + 20 * textScale;
    return 7.5 * row + 16;
}

PopupMenu::WidthRange PopupMenu::submenuWidths(double rowWidth, double parentMin) {
    const double w = std::max(rowWidth, parentMin);
    return {w, 1.12 * w, std::max(1.12 * w, kRootMaxWidth)};
}

// ---- Card ----

Rect PopupMenuCard::rectOf(Size size, double unfold, std::optional<Origin> origin) {
    const Rect bounds(Offset(), size);
    if (!origin) {
        return bounds;
    }
    const double l = lerp(8, bounds.left(), unfold);
    const double t = lerp(origin->top, bounds.top(), unfold);
    const double r = lerp(size.width() - 8, bounds.right(), unfold);
    const double b = lerp(origin->top + origin->height, bounds.bottom(), unfold);
    return Rect(Offset(l, t), Offset(r, b));
}

double PopupMenuCard::radiusOf(double unfold, std::optional<Origin> origin) {
    return origin ? std::max(lerp(16, 24, unfold), 0.0) : 24.0;
}

engine::RenderObjectPtr PopupMenuCard::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderPopupMenuCard>(options);
}

void PopupMenuCard::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    static_cast<RenderPopupMenuCard&>(ro).setOptions(options);
}

void RenderPopupMenuCard::setOptions(PopupMenuCard::Options options) {
    const bool same = options.unfold == options_.unfold && options.origin == options_.origin &&
                      options.shadows == options_.shadows && options.fill == options_.fill &&
                      options.dim == options_.dim && options.fading == options_.fading;
    options_ = std::move(options);
    if (!same) {
        markNeedsPaint();
    }
}

Rect RenderPopupMenuCard::visibleRect() const {
    return PopupMenuCard::rectOf(size(), options_.unfold, options_.origin);
}

bool RenderPopupMenuCard::hitTest(engine::HitTestResult& result, Offset position) {
    if (!hasSize() || !visibleRect().contains(position)) {
        return false;
    }
    return RenderProxyBox::hitTest(result, position);
}

void RenderPopupMenuCard::paint(engine::PaintingContext& context, Offset offset) {
    const Rect rect = visibleRect();
    if (!child() || rect.width() <= 0 || rect.height() <= 0) {
        clip_.reset();
        return;
    }
    const double radius = PopupMenuCard::radiusOf(options_.unfold, options_.origin);
    const engine::Radius rr(radius, radius);
    engine::Canvas& canvas = context.canvas();
    for (const engine::BoxShadow& s : options_.shadows) {
        engine::Paint p = engine::Paint::fill(s.color);
        p.maskBlurSigma = s.blurSigma();
        canvas.drawRSuperellipse(
            engine::RSuperellipse::fromRectAndRadius(rect.translated(offset + s.offset), rr), p);
    }
    const engine::RSuperellipse outline =
        engine::RSuperellipse::fromRectAndRadius(rect.translated(offset), rr);
    canvas.drawRSuperellipse(outline, engine::Paint::fill(toEngineColor(options_.fill)));
    engine::Path path;
    path.addPath(engine::RSuperellipse::fromRectAndRadius(rect, rr).toPath());
    const Color dim = options_.dim;
    clip_ = context.pushClipPath(
        needsCompositing(), offset, Rect(Offset(), size()), path,
        [this, dim, rect, rr](engine::PaintingContext& c, Offset o) {
            c.paintChild(*child(), o);
            if (dim.a() > 0) {
                c.canvas().drawRSuperellipse(
                    engine::RSuperellipse::fromRectAndRadius(rect.translated(o), rr),
                    engine::Paint::fill(toEngineColor(dim)));
            }
        },
        engine::Clip::antiAlias, clip_);
}

}  // namespace orlith
