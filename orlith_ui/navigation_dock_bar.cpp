// The floating navigation dock: the bar's state (pointer tracking and springs), its lens views
// and the render object that paints each destination through the lens.

#include <algorithm>
#include <cmath>

#include "engine/focus/actions.h"
#include "engine/gestures/velocity_tracker.h"
#include "engine/navigation/overlay.h"
#include "engine/painting/paragraph.h"
#include "engine/rendering/proxy_box.h"
#include "engine/views/basic.h"
#include "engine/views/directionality.h"
#include "engine/views/exclude_semantics.h"
#include "engine/views/mouse_region.h"
#include "orlith_ui/app_text_style.h"
#include "orlith_ui/bar_item_presence.h"
#include "orlith_ui/color_blend.h"
#include "orlith_ui/engine_color.h"
#include "orlith_ui/floating_bar.h"
#include "orlith_ui/hct/hct.h"
#include "orlith_ui/icons/glyph_icon.h"
#include "orlith_ui/media_query.h"
#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/shape.h"
#include "orlith_ui/surface.h"
#include "orlith_ui/theme.h"
#include "orlith_ui/tooltip.h"

namespace orlith {

using engine::make;
using engine::Offset;
using engine::Rect;
using engine::TextDirection;
using engine::ViewPtr;

namespace {

engine::Path pillPath(const Rect& r) {
    return engine::RSuperellipse::fromRectAndRadius(r, engine::Radius::circular(1000)).toPath();
}

Color scaleChannels(Color c, double factor) {
    auto ch = [factor](float v) { return float(std::min(1.0, v * factor)); };
    return Color(c.a(), ch(c.r()), ch(c.g()), ch(c.b()));
}

// A pill filled with a colour, optionally outlined and casting shadows.
class PillPainter final : public engine::CustomPainter {
public:
    PillPainter(Color fill, BorderSide side, std::vector<engine::BoxShadow> shadows)
        : fill_(fill), side_(side), shadows_(std::move(shadows)) {}
    void paint(engine::Canvas& canvas, engine::Size size) const override {
        const Rect r(Offset(), size);
        if (r.isEmpty()) {
            return;
        }
        if (!shadows_.empty()) {
            paintGlassShadows(canvas, r, BorderRadius::all(1000), shadows_);
        }
        const RoundedSuperellipseBorder shape = AppShape::pill().withSide(side_);
        shape.paintInterior(canvas, r, fill_);
        shape.paintSide(canvas, r);
    }
    bool shouldRepaint(const engine::CustomPainter& old) const override {
        const auto* o = dynamic_cast<const PillPainter*>(&old);
        return !o || o->fill_ != fill_ || !(o->side_ == side_) || o->shadows_ != shadows_;
    }

private:
    Color fill_;
    BorderSide side_;
    std::vector<engine::BoxShadow> shadows_;
};

ViewPtr pill(Color fill, ViewPtr child = nullptr, BorderSide side = BorderSide::none(),
             std::vector<engine::BoxShadow> shadows = {}) {
    return make<engine::CustomPaint>(std::make_shared<PillPainter>(fill, side, std::move(shadows)),
                                     std::move(child));
}

// A child placed at `rect` measured from the leading side of the stack.
ViewPtr placed(const Rect& rect, ViewPtr child) {
    engine::PositionedDirectional::Insets in;
    in.start = rect.left();
    in.top = rect.top();
    in.width = rect.width();
    in.height = rect.height();
    return make<engine::PositionedDirectional>(in, std::move(child));
}

bool isDark(const ColorScheme& s) {
    return s.isDark();
}

// The dock's own surface level: card in a light scheme, block in a dark one.
SurfaceLevel dockLevel(const ColorScheme& s) {
    return isDark(s) ? SurfaceLevel::block : SurfaceLevel::card;
}

}  // namespace

std::vector<engine::BoxShadow> dockShadows(const ColorScheme& scheme) {
    const double k = isDark(scheme) ? 3 : 1;
    engine::BoxShadow a, b;
    a.color = toEngineColor(scheme.shadow.withAlpha(float(std::min(1.0, 0.08 * k))));
    a.offset = Offset(0, 8);
    a.blurRadius = 24;
    b.color = toEngineColor(scheme.shadow.withAlpha(float(std::min(1.0, 0.04 * k))));
    b.offset = Offset(0, 1);
    b.blurRadius = 3;
    return {a, b};
}

std::vector<engine::BoxShadow> lensShadows(const ColorScheme& scheme, double t) {
    const double k = isDark(scheme) ? 3 : 1;
    engine::BoxShadow s;
    s.color = toEngineColor(
        scheme.shadow.withAlpha(float(std::min(1.0, k * 0.055 * std::clamp(t, 0.0, 1.0)))));
    s.offset = Offset(0, 8);
    s.blurRadius = 5;
    return {s};
}

// ---- lens tint ----

RenderLensTint::RenderLensTint(LensPart part, SpringPtr lens, double lensWidth, SpringPtr jelly,
                               SpringPtr lift, SpringPtr parallax, int index,
                               std::optional<Color> color, TextDirection direction)
    : part_(part),
      lens_(std::move(lens)),
      lensWidth_(lensWidth),
      jelly_(std::move(jelly)),
      lift_(std::move(lift)),
      parallax_(std::move(parallax)),
      index_(index),
      color_(color),
      direction_(direction) {}

RenderLensTint::~RenderLensTint() {
    for (const SpringPtr* s : {&lens_, &jelly_, &lift_, &parallax_}) {
        follow(*s, false);
    }
}

void RenderLensTint::follow(const SpringPtr& spring, bool on) {
    if (!spring) {
        return;
    }
    auto it = listening_.find(spring.get());
    if (on && it == listening_.end()) {
        listening_[spring.get()] = spring->addListener([this] { markNeedsPaint(); });
    } else if (!on && it != listening_.end()) {
        spring->removeListener(it->second);
        listening_.erase(it);
    }
}

void RenderLensTint::swap(SpringPtr& field, SpringPtr v) {
    if (field == v) {
        return;
    }
    if (attached()) {
        follow(field, false);
        follow(v, true);
    }
    field = std::move(v);
    markNeedsPaint();
}

void RenderLensTint::setPart(LensPart v) {
    if (part_ != v) {
        part_ = v;
        markNeedsPaint();
    }
}
void RenderLensTint::setLens(SpringPtr v) {
    swap(lens_, std::move(v));
}
void RenderLensTint::setLensWidth(double v) {
    if (lensWidth_ != v) {
        lensWidth_ = v;
        markNeedsPaint();
    }
}
void RenderLensTint::setJelly(SpringPtr v) {
    swap(jelly_, std::move(v));
}
void RenderLensTint::setLift(SpringPtr v) {
    swap(lift_, std::move(v));
}
void RenderLensTint::setParallax(SpringPtr v) {
    swap(parallax_, std::move(v));
}
void RenderLensTint::setIndex(int v) {
    if (index_ != v) {
        index_ = v;
        markNeedsPaint();
    }
}
void RenderLensTint::setColor(std::optional<Color> v) {
    if (color_ != v) {
        color_ = v;
        markNeedsPaint();
    }
}
void RenderLensTint::setTextDirection(TextDirection v) {
    if (direction_ != v) {
        direction_ = v;
        markNeedsPaint();
    }
}

void RenderLensTint::attach(engine::PipelineOwner* owner) {
    RenderProxyBox::attach(owner);
    for (const SpringPtr* s : {&lens_, &jelly_, &lift_, &parallax_}) {
        follow(*s, true);
    }
}

void RenderLensTint::detach() {
    for (const SpringPtr* s : {&lens_, &jelly_, &lift_, &parallax_}) {
        follow(*s, false);
    }
    RenderProxyBox::detach();
}

std::optional<engine::Matrix> RenderLensTint::motion(double f) const {
    double a = (parallax_ ? parallax_->value() : 0) * size().width();
    if (direction_ == TextDirection::rtl) {
        a = -a;
    }
    if (f == 1 && a == 0) {
        return std::nullopt;
    }
    const Offset c(size().width() / 2, size().height() / 2);
    return engine::Matrix(f, 0, 0, f, c.x() * (1 - f) + a, c.y() * (1 - f));
}

Rect RenderLensTint::lensBounds() const {
    const double w = size().width();
    Rect r =
        lensRect(size().height(), lift_ ? lift_->value() : 0, w,
                 (lens_ ? lens_->value() : 0) - index_, jelly_ ? jelly_->value() : 0, lensWidth_);
    if (direction_ == TextDirection::rtl) {
        r = Rect(w - r.right(), r.top(), r.width(), r.height());
    }
    return r;
}

void RenderLensTint::releaseInside() {
    insideClip_.reset();
    tint_.reset();
    insideMove_.reset();
}

void RenderLensTint::paintMoved(engine::PaintingContext& context, Offset offset,
                                const std::optional<engine::Matrix>& m,
                                std::shared_ptr<engine::TransformLayer>& layer) {
    if (!m) {
        layer.reset();
        context.paintChild(*child(), offset);
        return;
    }
    layer = context.pushTransform(
        needsCompositing(), offset, *m,
        [this](engine::PaintingContext& c, Offset o) { c.paintChild(*child(), o); }, layer);
}

void RenderLensTint::paintTinted(engine::PaintingContext& context, Offset offset, const Rect& lens,
                                 const std::optional<engine::Matrix>& m) {
    if (!color_) {
        tint_.reset();
        paintMoved(context, offset, m, insideMove_);
        return;
    }
    const engine::ColorFilter filter =
        engine::ColorFilter::fromMode(toEngineColor(*color_), QPainter::CompositionMode_SourceIn);
    if (needsCompositing()) {
        tint_ = context.pushColorFilter(
            offset, filter,
            [this, m](engine::PaintingContext& c, Offset o) { paintMoved(c, o, m, insideMove_); },
            tint_);
        return;
    }
    tint_.reset();
    engine::Paint paint;
    paint.colorFilter = filter;
    engine::Canvas& canvas = context.canvas();
    canvas.saveLayer(lens.translated(offset), paint);
    paintMoved(context, offset, m, insideMove_);
    context.canvas().restore();
}

void RenderLensTint::paint(engine::PaintingContext& context, Offset offset) {
    if (!child()) {
        return;
    }
    const double liftValue = lift_ ? lift_->value() : 0;
    const auto m1 = motion(1);
    const auto m2 = motion(1 + 0.16 * liftValue);
    const Rect bounds(Offset(), size());
    const Rect lens = lensBounds();
    const Rect narrowed = lens.adjusted(4, 0, -4, 0);
    const Rect moved1 = m1 ? m1->mapRect(bounds) : bounds;
    const Rect moved2 = m2 ? m2->mapRect(bounds) : bounds;
    if (!narrowed.intersects(moved1) && !narrowed.intersects(moved2)) {
        releaseInside();
        outsideClip_.reset();
        if (part_ == LensPart::inside) {
            outsideMove_.reset();
            return;
        }
        paintMoved(context, offset, m1, outsideMove_);
        return;
    }
    const Rect around = moved1.united(bounds).adjusted(-2, -2, 2, 2);
    const engine::Path lensPath = pillPath(lens);
    if (part_ != LensPart::inside) {
        engine::Path clip;
        clip.setFillRule(Qt::OddEvenFill);
        clip.addRect(around);
        clip.addPath(lensPath);
        outsideClip_ = context.pushClipPath(
            needsCompositing(), offset, around, clip,
            [this, m1](engine::PaintingContext& c, Offset o) {
                paintMoved(c, o, m1, outsideMove_);
            },
            engine::Clip::antiAlias, outsideClip_);
    } else {
        outsideClip_.reset();
        outsideMove_.reset();
    }
    if (part_ != LensPart::outside) {
        insideClip_ = context.pushClipPath(
            needsCompositing(), offset, lens, lensPath,
            [this, lens, m2](engine::PaintingContext& c, Offset o) { paintTinted(c, o, lens, m2); },
            engine::Clip::antiAlias, insideClip_);
    } else {
        releaseInside();
    }
}

bool RenderLensTint::hitTestChildren(engine::HitTestResult& result, Offset position) {
    if (!child()) {
        return false;
    }
    const auto m = motion(1);
    if (!m) {
        return RenderProxyBox::hitTestChildren(result, position);
    }
    return hitTestChildWithTransform(*child(), result, position, *m);
}

void RenderLensTint::applyPaintTransform(const engine::RenderObject&,
                                         engine::Matrix& transform) const {
    if (const auto m = motion(1)) {
        transform = transform * *m;
    }
}

engine::RenderObjectPtr LensTint::createRenderObject(engine::BuildContext&) const {
    return std::make_shared<RenderLensTint>(part, lens, lensWidth, jelly, lift, parallax, index,
                                            color, direction);
}

void LensTint::updateRenderObject(engine::BuildContext&, engine::RenderObject& ro) const {
    auto& r = static_cast<RenderLensTint&>(ro);
    r.setPart(part);
    r.setLens(lens);
    r.setLensWidth(lensWidth);
    r.setJelly(jelly);
    r.setLift(lift);
    r.setParallax(parallax);
    r.setIndex(index);
    r.setColor(color);
    r.setTextDirection(direction);
}

// ---- the lens views ----

namespace {

class Lens final : public engine::StatelessView {
public:
    Lens(Rect rect, double lift, bool glass) : rect(rect), lift(lift), glass(glass) {}
    Rect rect;
    double lift;
    bool glass;
    ViewPtr build(engine::BuildContext& c) const override {
        const ColorScheme& s = Theme::of(c)->scheme();
        const double a = std::clamp(lift, 0.0, 1.0);
        Color color;
        if (glass) {
            const Hct h = Hct::fromInt(s.secondary.toArgb32());
            const Color base =
                Color::fromArgb32(Hct::from(h.hue(), h.chroma(), isDark(s) ? 4 : 90).argb());
            color = base.withAlpha(float(0.85 * (1 - a)));
        } else {
            const Color under = SurfaceLevelExt::colorOf(SurfaceLevelExt::raised(dockLevel(s)), s);
            color = alphaBlend(s.onSurface.withAlpha(float(0.08 * a)), under);
        }
        return make<engine::Stack>(std::vector<ViewPtr>{placed(rect, pill(color))},
                                   engine::Alignment::topLeft(), engine::StackFit::expand,
                                   engine::Clip::none);
    }
};

class GlassLens final : public engine::StatelessView {
public:
    GlassLens(Rect rect, double lift) : rect(rect), lift(lift) {}
    Rect rect;
    double lift;
    ViewPtr build(engine::BuildContext& c) const override {
        if (!(lift > 0)) {
            return make<engine::SizedBox>(0.0, 0.0);
        }
        const ColorScheme& s = Theme::of(c)->scheme();
        LiquidGlass::Options o;
        o.shadows = lensShadows(s, lift);
        const LiquidGlassStyle look =
            LiquidGlassStyle::lerp(LiquidGlassStyle::neutral(), LiquidGlassStyle::lens(s), lift);
        return make<engine::IgnorePointer>(make<engine::Stack>(
            std::vector<ViewPtr>{placed(rect, make<LiquidGlass>(look, o))},
            engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::none));
    }
};

// The lens pill of `rect`, mirrored within the clipped size for right-to-left text.
std::function<engine::Path(engine::Size)> lensClip(Rect rect, TextDirection dir) {
    return [rect, dir](engine::Size size) {
        Rect r = rect;
        if (dir == TextDirection::rtl) {
            r = Rect(size.width() - r.right(), r.top(), r.width(), r.height());
        }
        return pillPath(r);
    };
}

class LensContent final : public engine::StatelessView {
public:
    LensContent(Rect rect, double lift, bool magnify, ViewPtr child)
        : rect(rect), lift(lift), magnify(magnify), child(std::move(child)) {}
    Rect rect;
    double lift;
    bool magnify;
    ViewPtr child;
    ViewPtr build(engine::BuildContext& c) const override {
        const TextDirection dir = engine::Directionality::of(c);
        ViewPtr content = child;
        engine::Clip clip = engine::Clip::antiAlias;
        if (magnify) {
            const ColorScheme& s = Theme::of(c)->scheme();
            const LiquidGlassStyle look = LiquidGlassStyle::lerp(
                LiquidGlassStyle::neutral(), LiquidGlassStyle::lensContent(s), lift);
            content = make<engine::Stack>(
                std::vector<ViewPtr>{engine::Positioned::fill(child),
                                     placed(rect, make<LiquidGlass>(look, LiquidGlass::Options{}))},
                engine::Alignment::topLeft(), engine::StackFit::expand, engine::Clip::none);
            clip = engine::Clip::antiAliasWithSaveLayer;
        }
        // The destinations under the lens are already in the semantics tree.
        return make<engine::IgnorePointer>(make<engine::ExcludeSemantics>(
            make<engine::ClipPath>(lensClip(rect, dir), content, clip)));
    }
};

class HoverHighlight final : public engine::StatelessView {
public:
    HoverHighlight(double start, double width, double show)
        : start(start), width(width), show(show) {}
    double start, width, show;
    ViewPtr build(engine::BuildContext& c) const override {
        const double alpha = std::clamp(show, 0.0, 1.0) * 0.08;
        if (alpha <= 0) {
            return make<engine::SizedBox>(0.0, 0.0);
        }
        const ColorScheme& s = Theme::of(c)->scheme();
        engine::PositionedDirectional::Insets in;
        in.start = start;
        in.top = 0;
        in.bottom = 0;
        in.width = width;
        return make<engine::Stack>(std::vector<ViewPtr>{make<engine::PositionedDirectional>(
                                       in, pill(s.onSurface.withAlpha(float(alpha))))},
                                   engine::Alignment::topLeft(), engine::StackFit::expand,
                                   engine::Clip::none);
    }
};

class DockSurface final : public engine::StatelessView {
public:
    DockSurface(bool glass, LiquidGlassStyle style,
                std::shared_ptr<engine::ValueNotifier<LiquidGlassGlow>> glow, ViewPtr child)
        : glass(glass), style(std::move(style)), glow(std::move(glow)), child(std::move(child)) {}
    bool glass;
    LiquidGlassStyle style;
    std::shared_ptr<engine::ValueNotifier<LiquidGlassGlow>> glow;
    ViewPtr child;
    ViewPtr build(engine::BuildContext& c) const override {
        if (glass) {
            auto g = glow;
            auto look = style;
            return make<engine::AnimatedBuilder>(
                glow,
                [g, look](engine::BuildContext&, const ViewPtr& inner) -> ViewPtr {
                    LiquidGlass::Options o;
                    o.glow = g->value();
                    return make<LiquidGlass>(look, o, inner);
                },
                child);
        }
        const ColorScheme& s = Theme::of(c)->scheme();
        return pill(Color(0, 0, 0, 0), child, BorderSide::none(), dockShadows(s));
    }
};

// Keeps the bar's content in a layer of its own; while a bar-item presence holds the bar
// unfilled, the content keeps its state but is neither painted nor hit.
class FilledBoundary final : public engine::StatelessView {
public:
    explicit FilledBoundary(ViewPtr child) : child(std::move(child)) {}
    ViewPtr child;
    ViewPtr build(engine::BuildContext& context) const override {
        ViewPtr boundary = make<engine::RepaintBoundary>(child);
        std::shared_ptr<engine::ValueNotifier<bool>> filled = BarItemPresence::filledOf(context);
        if (!filled) {
            return boundary;
        }
        return make<engine::AnimatedBuilder>(
            filled,
            [filled](engine::BuildContext&, const ViewPtr& content) -> ViewPtr {
                return make<engine::Visibility>(filled->value(), content, true);
            },
            std::move(boundary));
    }
};

struct ItemLens {
    LensPart part = LensPart::both;
    SpringPtr lens, jelly, lift, parallax;
    double lensWidth = 0;
};

class FloatingBarItem final : public engine::StatefulView {
public:
    FloatingBarItem(NavigationDockDestination destination, bool selected, int index, ItemLens lens,
                    engine::TextStyle labelStyle, double labelHeight, bool truncated,
                    std::function<void()> onTap, engine::KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          destination(std::move(destination)),
          selected(selected),
          index(index),
          lens(std::move(lens)),
          labelStyle(std::move(labelStyle)),
          labelHeight(labelHeight),
          truncated(truncated),
          onTap(std::move(onTap)) {}
    NavigationDockDestination destination;
    bool selected;
    int index;
    ItemLens lens;
    engine::TextStyle labelStyle;
    double labelHeight;
    bool truncated;
    std::function<void()> onTap;
    std::shared_ptr<engine::StateBase> createState() const override;
};

class FloatingBarItemState final : public engine::State<FloatingBarItem> {
public:
    ViewPtr build(engine::BuildContext& c) override {
        const FloatingBarItem& v = view();
        const ColorScheme& s = Theme::of(c)->scheme();
        const Color glyphColor = s.onSurfaceVariant;
        Color selectedColor = s.primary;
        if (v.lens.part == LensPart::inside &&
            LiquidGlassScope::qualityOf(c) == LiquidGlassQuality::standard) {
            selectedColor =
                scaleChannels(selectedColor, LiquidGlassStyle::lensContent(s).brightness);
        }
        const std::optional<Color> tint =
            v.destination.icon ? std::nullopt : std::optional<Color>(selectedColor);
        ViewPtr icon = v.destination.icon
                           ? ViewPtr(make<engine::SizedBox>(28.0, 28.0, v.destination.icon))
                           : ViewPtr(make<GlyphIcon>(v.destination.glyph,
                                                     GlyphIcon::Options{1.0, 28.0, glyphColor}));
        engine::TextStyle ls = v.labelStyle;
        ls.color = toEngineColor(v.selected && v.destination.icon ? selectedColor : glyphColor);
        engine::Text::Options to;
        to.style = ls;
        to.maxLines = 1;
        to.softWrap = false;
        to.overflow = engine::TextOverflow::ellipsis;
        ViewPtr label = make<engine::SizedBox>(
            std::nullopt, v.labelHeight,
            make<engine::Center>(make<engine::Text>(v.destination.label, to)));
        ViewPtr content = make<engine::Padding>(
            engine::EdgeInsets::symmetric(2, 0),
            engine::column({icon, make<engine::SizedBox>(std::nullopt, 2.0), label},
                           engine::columnConfig(engine::MainAxisAlignment::center)));
        content =
            make<LensTint>(v.lens.part, v.lens.lens, v.lens.lensWidth, v.lens.jelly, v.lens.lift,
                           v.lens.parallax, v.index, tint, engine::Directionality::of(c), content);
        if (v.lens.part == LensPart::inside) {
            return content;
        }
        if (v.truncated) {
            content = make<Tooltip>(v.destination.label, content);
        }
        const BorderSide side = focused_ ? focusRingSide(s) : BorderSide::none();
        content = pill(focused_ ? s.onSurface.withAlpha(0.1f) : Color(0, 0, 0, 0), content, side);
        engine::SemanticsConfiguration sem;
        sem.isButton = true;
        sem.mergesDescendants = true;
        sem.label = v.destination.label;
        sem.isSelected = v.selected;
        auto tap = v.onTap;
        if (tap) {
            sem.actions[engine::SemanticsAction::tap] = tap;
        }
        content = make<engine::Semantics>(sem, content);
        auto self = weak(this);
        engine::FocusableActionDetectorOptions fo;
        fo.actions = {engine::onIntent<engine::ActivateIntent>([self](const auto&) {
            if (auto* st = self.get(); st && st->view().onTap) {
                st->view().onTap();
            }
        })};
        fo.onShowFocusHighlight = [self](bool on) {
            if (auto* st = self.get(); st && st->focused_ != on) {
                st->setState([st, on] { st->focused_ = on; });
            }
        };
        fo.mouseCursor = engine::MouseCursor::click;
        return make<engine::FocusableActionDetector>(std::move(fo), content);
    }

private:
    bool focused_ = false;
};

std::shared_ptr<engine::StateBase> FloatingBarItem::createState() const {
    return std::make_shared<FloatingBarItemState>();
}

// ---- the bar ----

class FloatingNavigationBarState final : public engine::TickerProviderState<FloatingNavigationBar> {
public:
    void initState() override;
    void didUpdateView(const FloatingNavigationBar& old) override;
    void dispose() override;
    ViewPtr build(engine::BuildContext& context) override;

private:
    int count() const { return int(view().destinations.size()); }
    int last() const { return std::max(count() - 1, 0); }
    int selected() const { return std::clamp(view().selectedIndex, 0, last()); }
    DockGeometry geometry() const { return DockGeometry(barWidth_, count(), direction_); }
    double lensRest() const;
    void syncParallax();
    void down(const engine::PointerEvent& e);
    void move(const engine::PointerEvent& e);
    void end(const engine::PointerEvent& e, bool committed);
    void slide(Offset p);
    void fling(double v);
    void release(bool committed);
    void settleSwell(const SpringDescription& spring);
    void dropLift();
    void showHover();
    void hoverAt(Offset p);
    void hoverExit();
    void leanLens();
    void leanContent();
    void wobble();
    void noteLift();
    void shine();
    void to(Spring& s, const SpringDescription& d, double target) {
        if (s.destination() != target) {
            s.springTo(d, target);
        }
    }

    SpringPtr lens_, lift_, hover_, hoverShow_, swell_, stretch_, jelly_, glow_, glowSpread_;
    std::vector<SpringPtr> parallax_;
    std::vector<std::pair<std::shared_ptr<engine::ChangeNotifier>, engine::ListenerId>> listeners_;
    engine::ListenablePtr barMotion_, motion_, hoverMotion_;
    std::shared_ptr<engine::ValueNotifier<LiquidGlassGlow>> glowValue_;
    std::shared_ptr<engine::ValueNotifier<std::optional<double>>> hoverIndex_;
    Offset glowPosition_;
    bool lifted_ = false;
    std::optional<int> tracked_;
    std::optional<int> pressed_;
    double pressX_ = 0;
    bool sliding_ = false;
    bool dropPending_ = false;
    std::optional<engine::VelocityTracker> tracker_;
    std::optional<Offset> hoverPosition_;
    double barWidth_ = 0;
    double barHeight_ = 0;
    TextDirection direction_ = TextDirection::ltr;
};

void FloatingNavigationBarState::initState() {
    lens_ = std::make_shared<Spring>(*this, double(selected()));
    lift_ = std::make_shared<Spring>(*this, 0.0);
    hover_ = std::make_shared<Spring>(*this, 0.0);
    hoverShow_ = std::make_shared<Spring>(*this, 0.0);
    swell_ = std::make_shared<Spring>(*this, 0.0);
    stretch_ = std::make_shared<Spring>(*this, 0.0);
    jelly_ = std::make_shared<Spring>(*this, 0.0, 0.003);
    glow_ = std::make_shared<Spring>(*this, 0.0);
    glowSpread_ = std::make_shared<Spring>(*this, 0.0);
    barMotion_ = engine::Listenable::merge({swell_, stretch_});
    motion_ = engine::Listenable::merge({lens_, lift_, jelly_});
    hoverMotion_ = engine::Listenable::merge({hover_, hoverShow_});
    glowValue_ = std::make_shared<engine::ValueNotifier<LiquidGlassGlow>>(LiquidGlassGlow{});
    hoverIndex_ = std::make_shared<engine::ValueNotifier<std::optional<double>>>(std::nullopt);
    // Views and render objects may hold the springs a little longer than this state lives, so
    // the state's own listeners go with it.
    listeners_ = {{lens_, lens_->addListener([this] {
                       wobble();
                       dropLift();
                   })},
                  {lift_, lift_->addListener([this] {
                       dropLift();
                       noteLift();
                   })},
                  {glow_, glow_->addListener([this] { shine(); })},
                  {glowSpread_, glowSpread_->addListener([this] { shine(); })},
                  {hoverIndex_, hoverIndex_->addListener([this] { leanContent(); })}};
    syncParallax();
}

void FloatingNavigationBarState::syncParallax() {
    const std::size_t n = view().destinations.size();
    while (parallax_.size() > n) {
        parallax_.pop_back();
    }
    while (parallax_.size() < n) {
        parallax_.push_back(std::make_shared<Spring>(*this, 0.0, 0.001));
    }
}

void FloatingNavigationBarState::didUpdateView(const FloatingNavigationBar&) {
    syncParallax();
    leanContent();
    if (!pressed_) {
        to(*lens_, travelSpring(), lensRest());
    }
}

void FloatingNavigationBarState::dispose() {
    for (auto& [notifier, id] : listeners_) {
        notifier->removeListener(id);
    }
    listeners_.clear();
    parallax_.clear();
    motion_.reset();
    barMotion_.reset();
    hoverMotion_.reset();
    lens_.reset();
    lift_.reset();
    hover_.reset();
    hoverShow_.reset();
    swell_.reset();
    stretch_.reset();
    jelly_.reset();
    glow_.reset();
    glowSpread_.reset();
    glowValue_.reset();
    hoverIndex_.reset();
}

double FloatingNavigationBarState::lensRest() const {
    const DockGeometry g = geometry();
    if (const auto& h = hoverIndex_->value(); h && g.indexAt(*h) == selected()) {
        return g.leanAt(*h);
    }
    return selected();
}

void FloatingNavigationBarState::down(const engine::PointerEvent& e) {
    if (tracked_ || !(e.buttons & engine::kPrimaryButton)) {
        return;
    }
    tracked_ = e.pointer;
    tracker_.emplace();
    tracker_->addPosition(e.timeStamp, e.position);
    hoverShow_->springTo(fadeSpring(), 0);
    hoverIndex_->setValue(std::nullopt);
    swell_->springTo(pressSpring(), 1);
    glowPosition_ = e.localPosition;
    glowSpread_->jumpTo(0);
    glow_->springTo(glowInSpring(), 1);
    if (count() > 0) {
        const DockGeometry g = geometry();
        const auto p = g.positionAt(e.localPosition.x());
        pressed_ = p ? g.indexAt(*p) : selected();
        pressX_ = e.localPosition.x();
        sliding_ = false;
        dropPending_ = false;
        lift_->springTo(liftSpring(), 1);
        lens_->springTo(travelSpring(), *pressed_);
    }
}

void FloatingNavigationBarState::move(const engine::PointerEvent& e) {
    if (tracked_ != e.pointer) {
        return;
    }
    if (tracker_) {
        tracker_->addPosition(e.timeStamp, e.position);
    }
    glowPosition_ = e.localPosition;
    shine();
    slide(e.localPosition);
}

void FloatingNavigationBarState::shine() {
    if (!glow_ || !glowValue_) {
        return;
    }
    const double g = glow_->value();
    glowValue_->setValue(
        LiquidGlassGlow{glowPosition_, (3 * glowSpread_->value() + 1) * 28, 0.06 * g * g, 0.7});
}

void FloatingNavigationBarState::slide(Offset p) {
    if (!pressed_) {
        return;
    }
    if (!sliding_) {
        if (std::abs(p.x() - pressX_) < kDockSlideThreshold) {
            return;
        }
        sliding_ = true;
    }
    const double limit = 0.21875 * std::min(barWidth_, barHeight_);
    to(*stretch_, trackSpring(), rubberBand(p.x() - std::clamp(p.x(), 0.0, barWidth_), limit));
    const DockGeometry g = geometry();
    const auto pos = g.positionAt(p.x());
    if (!pos) {
        return;
    }
    to(*lens_, followSpring(), *pos);
    if (const int i = g.indexAt(*pos); i != *pressed_) {
        pressed_ = i;
    }
}

void FloatingNavigationBarState::fling(double v) {
    if (!sliding_ || !pressed_) {
        return;
    }
    const int target = geometry().flingTarget(*pressed_, lens_->destination(), v);
    if (target != *pressed_) {
        pressed_ = target;
    }
}

void FloatingNavigationBarState::release(bool committed) {
    if (!pressed_) {
        return;
    }
    const int index = *pressed_;
    pressed_.reset();
    sliding_ = false;
    dropPending_ = true;
    lens_->springTo(travelSpring(), committed ? index : selected());
    dropLift();
    if (committed && view().selectedIndex != index && view().onSelected) {
        view().onSelected(index);
    }
}

void FloatingNavigationBarState::end(const engine::PointerEvent& e, bool committed) {
    if (tracked_ != e.pointer) {
        return;
    }
    tracked_.reset();
    std::optional<engine::VelocityTracker> tracker = std::move(tracker_);
    tracker_.reset();
    if (committed && tracker) {
        fling(tracker->getVelocity().pixelsPerSecond.x());
    }
    auto self = weak(this);
    release(committed);
    if (!self.get() || !mounted()) {
        return;
    }
    glow_->springTo(glowOutSpring(), 0);
    glowSpread_->springTo(glowOutSpring(), 1);
    stretch_->springTo(pressSpring(), 0);
    if (hoverPosition_ && e.kind != engine::PointerDeviceKind::touch) {
        hoverPosition_ = e.localPosition;
        showHover();
    }
    settleSwell(pressSpring());
}

void FloatingNavigationBarState::settleSwell(const SpringDescription& spring) {
    const double target = hoverPosition_ ? 0.4 : 0;
    if (!tracked_ && swell_->destination() != target) {
        swell_->springTo(spring, target);
    }
}

void FloatingNavigationBarState::dropLift() {
    if (!dropPending_ || tracked_ || !lift_ || lift_->value() < 0.975 ||
        std::abs(lens_->destination() - lens_->value()) > 0.04) {
        return;
    }
    dropPending_ = false;
    lift_->springTo(liftSpring(), 0);
}

void FloatingNavigationBarState::hoverAt(Offset p) {
    hoverPosition_ = p;
    showHover();
    settleSwell(settleSpring());
}

void FloatingNavigationBarState::showHover() {
    if (!hoverPosition_ || tracked_ || count() == 0) {
        return;
    }
    const DockGeometry g = geometry();
    const auto p = g.positionAt(hoverPosition_->x());
    if (!p) {
        return;
    }
    hoverIndex_->setValue(*p);
    const double lean = g.leanAt(*p);
    if (hoverShow_->destination() != 0 || hoverShow_->value() != 0) {
        to(*hover_, hoverSpring(), lean);
    } else {
        hover_->jumpTo(lean);
    }
    to(*hoverShow_, fadeSpring(), 1);
    leanLens();
}

void FloatingNavigationBarState::hoverExit() {
    hoverPosition_.reset();
    hoverIndex_->setValue(std::nullopt);
    to(*hoverShow_, fadeSpring(), 0);
    leanLens();
    settleSwell(settleSpring());
}

void FloatingNavigationBarState::leanLens() {
    if (pressed_ || geometry().indexAt(lens_->destination()) != selected()) {
        return;
    }
    to(*lens_, hoverSpring(), lensRest());
}

void FloatingNavigationBarState::leanContent() {
    if (!hoverIndex_) {
        return;
    }
    const auto& h = hoverIndex_->value();
    for (std::size_t i = 0; i < parallax_.size(); ++i) {
        to(*parallax_[i], hoverSpring(), contentLeanTarget(h, int(i)));
    }
}

void FloatingNavigationBarState::wobble() {
    if (!lens_ || !jelly_) {
        return;
    }
    to(*jelly_, jellySpring(), jellyTarget(lens_->velocity(), lens_->acceleration()));
}

void FloatingNavigationBarState::noteLift() {
    const bool now = lift_->value() > 0;
    if (now != lifted_) {
        setState([this, now] { lifted_ = now; });
    }
}

}  // namespace

std::shared_ptr<engine::StateBase> FloatingNavigationBar::createState() const {
    return std::make_shared<FloatingNavigationBarState>();
}

namespace {

ViewPtr FloatingNavigationBarState::build(engine::BuildContext& c) {
    const ColorScheme& s = Theme::of(c)->scheme();
    const bool glass = LiquidGlassScope::of(c);
    const bool ultra = LiquidGlassScope::qualityOf(c) == LiquidGlassQuality::ultra;
    direction_ = engine::Directionality::of(c);
    const double textScale = MediaQuery::textScaleOf(c);
    const int n = count();
    const int sel = selected();

    // Labels are measured once per build.
    const engine::TextStyle labelBase = customTextStyle(c, 10, 14.5, 500);
    std::vector<double> widths;
    double widest = 0, tallest = 0;
    for (const auto& d : view().destinations) {
        engine::ParagraphStyle ps;
        ps.direction = direction_;
        ps.maxLines = 1;
        ps.textScale = textScale;
        engine::Paragraph p(engine::TextSpan{d.label, {}, {}}, labelBase, ps);
        p.layout(engine::kInfinity);
        const double w = p.maxIntrinsicWidth();
        widths.push_back(w);
        widest = std::max(widest, w);
        tallest = std::max(tallest, p.height());
    }

    auto self = weak(this);
    const bool split = glass && lifted_ && n > 0;
    auto layout = [self, widths, widest, tallest, labelBase, glass, ultra, split, n, sel](
                      engine::BuildContext& lc, const engine::BoxConstraints& k) -> ViewPtr {
        auto* st = self.get();
        const double inner = std::max(k.maxWidth, 0.0);
        const double height = std::isfinite(k.maxHeight) ? k.maxHeight : 54;
        st->barWidth_ = inner + 2 * kDockPadding;
        st->barHeight_ = height + 2 * kDockPadding;
        const DockLayout L = dockLayout(inner, n);
        const double room = L.stride - 4;
        const double scale = widest > room ? std::max(room / widest, 0.9) : 1.0;
        engine::TextStyle labelStyle = labelBase;
        labelStyle.fontSize = 10 * scale;
        const double stride = L.stride, lensWidth = L.lensWidth, lead = L.lead;
        auto lensAt = [st, height, stride, lensWidth, lead] {
            Rect r = lensRect(height, st->lift_->value(), stride, st->lens_->value(),
                              st->jelly_->value(), lensWidth);
            return r.translated(lead, 0);
        };
        auto rowOf = [&](LensPart part) {
            std::vector<ViewPtr> items;
            for (int i = 0; i < n; ++i) {
                const auto& d = st->view().destinations[std::size_t(i)];
                ItemLens il{
                    part,     st->lens_, st->jelly_, st->lift_, st->parallax_[std::size_t(i)],
                    lensWidth};
                auto weakState = self;
                items.push_back(make<engine::Expanded>(make<FloatingBarItem>(
                    d, i == sel, i, il, labelStyle, tallest, widths[std::size_t(i)] * scale > room,
                    [weakState, i] {
                        if (auto* s2 = weakState.get(); s2 && s2->view().onSelected) {
                            s2->view().onSelected(i);
                        }
                    })));
            }
            return make<engine::Padding>(
                engine::EdgeInsets::symmetric(std::max(lead, 0.0), 0),
                engine::row(std::move(items),
                            engine::rowConfig(engine::MainAxisAlignment::start,
                                              engine::CrossAxisAlignment::stretch)));
        };
        std::vector<ViewPtr> layers;
        if (n > 0) {
            layers.push_back(engine::Positioned::fill(make<engine::AnimatedBuilder>(
                st->motion_, [st, lensAt, glass](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                    return make<Lens>(lensAt(), st->lift_->value(), glass);
                })));
            auto geo = DockGeometry(st->barWidth_, n, st->direction_);
            layers.push_back(engine::Positioned::fill(make<engine::AnimatedBuilder>(
                st->hoverMotion_,
                [st, geo, lensWidth](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                    return make<HoverHighlight>(geo.highlightStart(st->hover_->value()), lensWidth,
                                                st->hoverShow_->value());
                })));
            if (glass) {
                layers.push_back(engine::Positioned::fill(make<engine::AnimatedBuilder>(
                    st->motion_, [st, lensAt](engine::BuildContext&, const ViewPtr&) -> ViewPtr {
                        return make<GlassLens>(lensAt(), st->lift_->value());
                    })));
            }
        }
        layers.push_back(
            engine::Positioned::fill(rowOf(split ? LensPart::outside : LensPart::both)));
        if (split) {
            layers.push_back(engine::Positioned::fill(make<engine::AnimatedBuilder>(
                st->motion_,
                [st, lensAt, ultra](engine::BuildContext&, const ViewPtr& inside) -> ViewPtr {
                    return make<LensContent>(lensAt(), st->lift_->value(), ultra, inside);
                },
                rowOf(LensPart::inside))));
        }
        (void)lc;
        return make<engine::Stack>(std::move(layers), engine::Alignment::topLeft(),
                                   engine::StackFit::expand, engine::Clip::none);
    };

    engine::PointerCallbacks pc;
    pc.onDown = [self](const engine::PointerEvent& e) {
        if (auto* st = self.get(); st && st->mounted()) {
            st->down(e);
        }
    };
    pc.onMove = [self](const engine::PointerEvent& e) {
        if (auto* st = self.get(); st && st->mounted()) {
            st->move(e);
        }
    };
    pc.onUp = [self](const engine::PointerEvent& e) {
        if (auto* st = self.get(); st && st->mounted()) {
            st->end(e, true);
        }
    };
    pc.onCancel = [self](const engine::PointerEvent& e) {
        if (auto* st = self.get(); st && st->mounted()) {
            st->end(e, false);
        }
    };
    engine::MouseRegionCallbacks mc;
    auto hover = [self](const engine::PointerEvent& e) {
        if (auto* st = self.get();
            st && st->mounted() && e.kind != engine::PointerDeviceKind::touch) {
            st->hoverAt(e.localPosition);
        }
    };
    mc.onEnter = hover;
    mc.onHover = hover;
    mc.onExit = [self](const engine::PointerEvent& e) {
        if (auto* st = self.get();
            st && st->mounted() && e.kind != engine::PointerDeviceKind::touch) {
            st->hoverExit();
        }
    };
    ViewPtr content = make<engine::Listener>(
        std::move(pc),
        make<engine::MouseRegion>(
            std::move(mc),
            make<engine::Padding>(engine::EdgeInsets::all(kDockPadding),
                                  make<FilledBoundary>(make<engine::LayoutBuilder>(layout))),
            engine::MouseCursor::defer, false),
        engine::HitTestBehavior::opaque);
    Surface::Options so;
    so.color = glass ? Color(0, 0, 0, 0) : SurfaceLevelExt::colorOf(dockLevel(s), s);
    so.shape = AppShape::pill();
    so.absorbsHits = true;
    ViewPtr surface = make<Surface>(so, content);
    ViewPtr docked = make<DockSurface>(glass, LiquidGlassStyle::pill(s), glowValue_, surface);
    return make<engine::AnimatedBuilder>(
        barMotion_,
        [self](engine::BuildContext&, const ViewPtr& child) -> ViewPtr {
            auto* st = self.get();
            const double v = st->swell_->value();
            return make<PressTransform>(v, v, Offset(st->stretch_->value(), 0), child, 16);
        },
        docked);
}

}  // namespace

// ---- the dock ----

double NavigationDock::heightOf(engine::BuildContext& context) {
    return dockHeight(MediaQuery::textScaleOf(context));
}

double NavigationDock::insetOf(engine::BuildContext& context) {
    const MediaQueryData* m = MediaQuery::maybeOf(context);
    return dockInsetOf(MediaQuery::textScaleOf(context), m ? m->padding.bottom : 0);
}

ViewPtr NavigationDock::build(engine::BuildContext& context) const {
    const double h = heightOf(context);
    const MediaQueryData* m = MediaQuery::maybeOf(context);
    const double bottom = dockBottomMargin(m ? m->padding.bottom : 0);
    auto dests = destinations;
    const int sel = selectedIndex;
    auto cb = onSelected;
    return make<engine::RepaintBoundary>(make<engine::LayoutBuilder>(
        [dests, sel, cb, h, bottom](engine::BuildContext&,
                                    const engine::BoxConstraints&) -> ViewPtr {
            ViewPtr bar = make<HitSlop>(make<FloatingNavigationBar>(dests, sel, cb));
            ViewPtr row = make<engine::SizedBox>(
                std::nullopt, h,
                engine::row({make<engine::Expanded>(bar)},
                            engine::rowConfig(engine::MainAxisAlignment::center,
                                              engine::CrossAxisAlignment::stretch)));
            return make<engine::SizedBox>(
                std::nullopt, h + kDockTopGap + bottom,
                make<engine::Padding>(
                    engine::EdgeInsets{kDockMargin, kDockTopGap, kDockMargin, bottom},
                    make<HitSlop>(row)));
        }));
}

}  // namespace orlith
