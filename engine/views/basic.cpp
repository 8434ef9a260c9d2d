/*
 * Connects immutable views to the render objects that lay out and paint. For a render view,
 * createRenderObject runs first and updateRenderObject later pushes a newer view's fields into the
 * same object, so both halves of a pair pass the same values, with directional geometry resolved
 * beforehand. Flexible and Positioned have no render object and write into their child's parent
 * data instead. Container, Text and the other composing views only build trees of these.
 * LayoutBuilder waits: its element hangs a callback on the render box, and the subtree is built
 * once layout supplies constraints.
 */
#include "engine/views/basic.h"

#include "engine/views/directionality.h"

namespace engine {

// The cast is unchecked, so R must fit what the same view's createRenderObject made; a mismatch is
// undefined behaviour, not an error.
template <class R>
static R& as(RenderObject& ro) {
    return static_cast<R&>(ro);
}

// Absolute geometry needs no direction, so only directional geometry depends on it.
static TextDirection directionFor(BuildContext& context, bool directional) {
    // Skipping the lookup keeps absolute geometry from being tied to direction changes; ltr is
    // then a filler that does not affect the result.
    return directional ? Directionality::of(context) : TextDirection::ltr;
}

RenderObjectPtr Padding::createRenderObject(BuildContext& context) const {
    return std::make_shared<RenderPadding>(
        padding.resolve(directionFor(context, padding.directional)));
}
void Padding::updateRenderObject(BuildContext& context, RenderObject& ro) const {
    as<RenderPadding>(ro).setPadding(padding.resolve(directionFor(context, padding.directional)));
}

RenderObjectPtr Align::createRenderObject(BuildContext& context) const {
    // A non-zero start marks a directional alignment. At 0 both directions resolve to the same
    // place, so none is asked for.
    return std::make_shared<RenderPositionedBox>(
        alignment.resolve(directionFor(context, alignment.start != 0)), widthFactor, heightFactor);
}
void Align::updateRenderObject(BuildContext& context, RenderObject& ro) const {
    as<RenderPositionedBox>(ro).set(alignment.resolve(directionFor(context, alignment.start != 0)),
                                    widthFactor, heightFactor);
}

RenderObjectPtr CustomSingleChildLayout::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderCustomSingleChildLayoutBox>(delegate);
}
void CustomSingleChildLayout::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderCustomSingleChildLayoutBox>(ro).setDelegate(delegate);
}

RenderObjectPtr ConstrainedBox::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderConstrainedBox>(constraints);
}
void ConstrainedBox::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderConstrainedBox>(ro).setAdditionalConstraints(constraints);
}

RenderObjectPtr Opacity::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderOpacity>(opacity);
}
void Opacity::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderOpacity>(ro).setOpacity(opacity);
}

RenderObjectPtr FadeTransition::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderAnimatedOpacity>(opacity);
}
void FadeTransition::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderAnimatedOpacity>(ro).setOpacity(opacity);
}

std::shared_ptr<const Transform> Transform::rotate(double radians, ViewPtr child) {
    Matrix m;
    m.rotateRadians(radians);
    return make<Transform>(m, std::move(child));
}
std::shared_ptr<const Transform> Transform::scale(double s, ViewPtr child) {
    // The constructor's default centre alignment applies, so the child shrinks evenly about its
    // middle: 100 wide at 0.5, it covers 25 to 75.
    return make<Transform>(Matrix::fromScale(s, s), std::move(child));
}
std::shared_ptr<const Transform> Transform::translate(Offset o, ViewPtr child) {
    // A translation comes out the same about any pivot, so the alignment is dropped.
    return make<Transform>(Matrix::fromTranslate(o.x(), o.y()), std::move(child), std::nullopt);
}
RenderObjectPtr Transform::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderTransform>(transform, origin, alignment, transformHitTests);
}
void Transform::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderTransform>(ro).set(transform, origin, alignment, transformHitTests);
}

RenderObjectPtr ClipRect::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderClip>(RenderClip::Spec{}, behavior);
}
void ClipRect::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderClip>(ro).set(RenderClip::Spec{}, behavior);
}

RenderObjectPtr ClipRRect::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderClip>(RenderClip::Spec{RenderClip::Shape::rrect, radius, {}},
                                        behavior);
}
void ClipRRect::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderClip>(ro).set(RenderClip::Spec{RenderClip::Shape::rrect, radius, {}}, behavior);
}

RenderObjectPtr ClipRSuperellipse::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderClip>(
        RenderClip::Spec{RenderClip::Shape::rsuperellipse, radius, {}}, behavior);
}
void ClipRSuperellipse::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderClip>(ro).set(RenderClip::Spec{RenderClip::Shape::rsuperellipse, radius, {}},
                           behavior);
}

RenderObjectPtr ClipPath::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderClip>(RenderClip::Spec{RenderClip::Shape::path, {}, clipper},
                                        behavior);
}
void ClipPath::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderClip>(ro).set(RenderClip::Spec{RenderClip::Shape::path, {}, clipper}, behavior);
}

RenderObjectPtr CustomPaint::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderCustomPaint>(painter, foregroundPainter, size);
}
void CustomPaint::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderCustomPaint>(ro).set(painter, foregroundPainter, size);
}

RenderObjectPtr DecoratedBox::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderDecoratedBox>(decoration, position);
}
void DecoratedBox::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderDecoratedBox>(ro).set(decoration, position);
}

ViewPtr ColoredBox::build(BuildContext&) const {
    BoxDecoration d;
    d.color = color;
    return make<DecoratedBox>(d, child);
}

// Wraps from the inside out: alignment, padding, clip, decoration, size, margin. Each step takes
// the previous result as its child, so their order is the layout: with width 100 and padding 8 on
// each side, the child is left 84. The result is never null, since a missing child gets either the
// filler below or, under tight constraints, the sizing box.
ViewPtr Container::build(BuildContext&) const {
    const Options& o = options;
    ViewPtr current = child;
    // Without a child, an expanding box gives the decoration something to fill; tight constraints
    // already fix the size. Width and height are not tested here, but the sizing step further out
    // still bounds the filler.
    if (!current && (!o.constraints || !o.constraints->isTight()))
        current = make<ConstrainedBox>(BoxConstraints::expand(), nullptr);
    else if (o.alignment && current)
        current = make<Align>(*o.alignment, current);
    if (o.padding)
        current = make<Padding>(*o.padding, current);
    // A colour is shorthand for a decoration with nothing else set. When both are given, the
    // colour is ignored.
    std::optional<BoxDecoration> decoration = o.decoration;
    if (!decoration && o.color) {
        decoration = BoxDecoration{};
        decoration->color = o.color;
    }
    // Clipping before the decoration is wrapped round cuts the padded content to the decoration's
    // corners and leaves the decoration itself whole. Without a decoration there is no radius, and
    // clipBehavior has no effect.
    if (decoration && o.clipBehavior != Clip::none)
        current = make<ClipRRect>(decoration->borderRadius, current, o.clipBehavior);
    if (decoration)
        current = make<DecoratedBox>(*decoration, current);
    std::optional<BoxConstraints> c = o.constraints;
    if (o.width || o.height) {
        BoxConstraints t = BoxConstraints::tightFor(o.width, o.height);
        // The explicit constraints win over the requested size: a width of 300 under a maximum of
        // 200 becomes 200.
        c = c ? t.enforce(*c) : t;
    }
    if (c)
        current = make<ConstrainedBox>(*c, current);
    // The margin lies outside the sized box, so width 100 with 8 on each side takes up 116 where
    // the parent leaves room.
    if (o.margin)
        current = make<Padding>(*o.margin, current);
    return current;
}

// Fills in the ambient direction where the config names none and the layout depends on one. Create
// and update both go through here so that they agree; a centred column skips the lookup.
static FlexConfig resolvedConfig(const FlexConfig& config, BuildContext& context) {
    // A column only needs the direction for its cross start and end.
    const bool needed = config.direction == Axis::horizontal ||
                        config.crossAxisAlignment == CrossAxisAlignment::start ||
                        config.crossAxisAlignment == CrossAxisAlignment::end;
    if (config.textDirection || !needed)
        return config;
    FlexConfig c = config;
    c.textDirection = Directionality::maybeOf(context);
    return c;
}

RenderObjectPtr Flex::createRenderObject(BuildContext& context) const {
    return std::make_shared<RenderFlex>(resolvedConfig(config, context));
}
void Flex::updateRenderObject(BuildContext& context, RenderObject& ro) const {
    as<RenderFlex>(ro).setConfig(resolvedConfig(config, context));
}

FlexConfig rowConfig(MainAxisAlignment m, CrossAxisAlignment c, MainAxisSize s, double spacing) {
    FlexConfig f;
    f.direction = Axis::horizontal;
    f.mainAxisAlignment = m;
    f.crossAxisAlignment = c;
    f.mainAxisSize = s;
    f.spacing = spacing;
    return f;
}
FlexConfig columnConfig(MainAxisAlignment m, CrossAxisAlignment c, MainAxisSize s, double spacing) {
    FlexConfig f = rowConfig(m, c, s, spacing);
    f.direction = Axis::vertical;
    return f;
}
ViewPtr row(std::vector<ViewPtr> children, FlexConfig config, KeyPtr key) {
    // Setting the axis here means that a config from columnConfig still gives a row.
    config.direction = Axis::horizontal;
    return make<Flex>(config, std::move(children), std::move(key));
}
ViewPtr column(std::vector<ViewPtr> children, FlexConfig config, KeyPtr key) {
    config.direction = Axis::vertical;
    return make<Flex>(config, std::move(children), std::move(key));
}

// Passes the flex values to the parent by way of the child's parent data. Under a parent that is
// not a flex the cast gives null and nothing happens.
void Flexible::applyParentData(RenderObject& ro) const {
    auto* pd = dynamic_cast<FlexParentData*>(ro.parentData());
    if (!pd)
        return;
    if (pd->flex != flex || pd->fit != fit) {
        pd->flex = flex;
        pd->fit = fit;
        // The parent divides the space, so it needs the new layout. An unattached child has no
        // parent to tell, and unchanged values never get here.
        if (ro.parent())
            ro.parent()->markNeedsLayout();
    }
}

ViewPtr spacer(int flex) {
    return make<Expanded>(make<SizedBox>(0.0, 0.0), flex);
}

RenderObjectPtr Stack::createRenderObject(BuildContext& context) const {
    return std::make_shared<RenderStack>(
        alignment.resolve(directionFor(context, alignment.start != 0)), fit, clip);
}
void Stack::updateRenderObject(BuildContext& context, RenderObject& ro) const {
    as<RenderStack>(ro).set(alignment.resolve(directionFor(context, alignment.start != 0)), fit,
                            clip);
}

// The start edge is left in ltr and right in rtl: start 10 with end unset becomes, in rtl, right
// 10 with left unset. Building a plain Positioned leaves the parent data to that class.
ViewPtr PositionedDirectional::build(BuildContext& context) const {
    const bool rtl = Directionality::of(context) == TextDirection::rtl;
    Positioned::Insets in;
    in.left = rtl ? insets.end : insets.start;
    in.right = rtl ? insets.start : insets.end;
    in.top = insets.top;
    in.bottom = insets.bottom;
    in.width = insets.width;
    in.height = insets.height;
    return make<Positioned>(in, child);
}

void Positioned::applyParentData(RenderObject& ro) const {
    auto* pd = dynamic_cast<StackParentData*>(ro.parentData());
    if (!pd)
        return;
    // The optionals are compared as such, so going from unset to 0 counts as a change: unset
    // leaves an edge free, 0 pins it.
    bool changed = pd->left != insets.left || pd->top != insets.top || pd->right != insets.right ||
                   pd->bottom != insets.bottom || pd->width != insets.width ||
                   pd->height != insets.height;
    if (!changed)
        return;
    pd->left = insets.left;
    pd->top = insets.top;
    pd->right = insets.right;
    pd->bottom = insets.bottom;
    pd->width = insets.width;
    pd->height = insets.height;
    if (ro.parent())
        ro.parent()->markNeedsLayout();
}

bool DefaultTextStyle::updateShouldNotify(const InheritedView& old) const {
    auto& o = static_cast<const DefaultTextStyle&>(old);
    return !(o.style == style) || o.maxLines != maxLines || o.overflow != overflow;
}

// Makes the caller a dependent of the nearest scope. With no scope above, it gets an empty
// TextStyle.
TextStyle DefaultTextStyle::of(BuildContext& context) {
    auto* s = context.dependOnInheritedViewOfExactType<DefaultTextStyle>();
    return s ? s->style : TextStyle{};
}

RenderObjectPtr RichText::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderParagraph>(config);
}
void RichText::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderParagraph>(ro).setConfig(config);
}

// Style, line limit and overflow fall back to the nearest DefaultTextStyle: with a scope maxLines
// of 2, an unset option gives 2 and an option of 1 gives 1. Alignment and soft wrap are not
// inherited.
ViewPtr Text::build(BuildContext& context) const {
    auto* scope = context.dependOnInheritedViewOfExactType<DefaultTextStyle>();
    TextConfig c;
    c.baseStyle = scope ? scope->style.merge(options.style) : options.style;
    c.text = span;
    c.align = options.align;
    c.maxLines = options.maxLines ? options.maxLines : scope ? scope->maxLines : std::nullopt;
    c.overflow = options.overflow.value_or(scope ? scope->overflow : TextOverflow::clip);
    c.softWrap = options.softWrap;
    return make<RichText>(std::move(c));
}

ViewPtr text(QString s, TextStyle style, KeyPtr key) {
    Text::Options o;
    o.style = std::move(style);
    return make<Text>(std::move(s), std::move(o), std::move(key));
}

RenderObjectPtr Listener::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderPointerListener>(callbacks, behavior);
}
void Listener::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderPointerListener>(ro).set(callbacks, behavior);
}

RenderObjectPtr IgnorePointer::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderIgnorePointer>(ignoring);
}
void IgnorePointer::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderIgnorePointer>(ro).setIgnoring(ignoring);
}

RenderObjectPtr Semantics::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderSemanticsAnnotations>(config);
}
void Semantics::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderSemanticsAnnotations>(ro).setConfiguration(config);
}

RenderObjectPtr ColorFiltered::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderColorFiltered>(filter);
}
void ColorFiltered::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderColorFiltered>(ro).setFilter(filter);
}

RenderObjectPtr ImageFiltered::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderImageFiltered>(filter);
}
void ImageFiltered::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderImageFiltered>(ro).setFilter(filter);
}

RenderObjectPtr BackdropFilter::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderBackdropFilter>(filter);
}
void BackdropFilter::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderBackdropFilter>(ro).setFilter(filter);
}

RenderObjectPtr RawImage::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderImage>(image, width, height, fit, alignment);
}
void RawImage::updateRenderObject(BuildContext&, RenderObject& ro) const {
    as<RenderImage>(ro).set(image, width, height, fit, alignment);
}

namespace {

class StatefulBuilderState final : public State<StatefulBuilder> {
public:
    ViewPtr build(BuildContext& context) override {
        // The builder may keep the callback, for instance in a button handler, so it holds the
        // state weakly and does nothing once the state is gone.
        auto self = weak(this);
        return view().builder(context, [self](const std::function<void()>& fn) {
            if (auto* s = self.get())
                s->setState(fn);
        });
    }
};

// Turns each notification into a setState. handle_ holds the one current subscription and is reset
// in dispose, because the listener captures a raw this that must not be called later.
class AnimatedBuilderState final : public State<AnimatedBuilder> {
public:
    void initState() override { listen(); }
    void didUpdateView(const AnimatedBuilder& old) override {
        if (old.listenable != view().listenable)
            listen();
    }
    void dispose() override { handle_.reset(); }
    ViewPtr build(BuildContext& context) override { return view().builder(context, view().child); }

private:
    void listen() {
        handle_ = ListenerHandle(view().listenable, [this] { setState(); });
    }
    ListenerHandle handle_;
};

// Runs its callback during layout, and only if a build was requested or the constraints changed.
// Two layouts under a maximum width of 200 build once; a change to 150 builds again.
class RenderLayoutBuilder final : public RenderProxyBox {
public:
    std::function<void(const BoxConstraints&)> callback;
    void markNeedsBuild() {
        needsBuild_ = true;
        markNeedsLayout();
    }
    void performLayout() override {
        const BoxConstraints& c = constraints();
        if (needsBuild_ || !last_ || !(*last_ == c)) {
            // Cleared before the callback, so that a request made while it runs is kept for the
            // next layout.
            needsBuild_ = false;
            last_ = c;
            if (callback)
                invokeLayoutCallback([&] { callback(c); });
        }
        // Comes after the callback, which may just have put in a different child.
        RenderProxyBox::performLayout();
    }

private:
    bool needsBuild_ = true;
    std::optional<BoxConstraints> last_;
};

// Joins the view's builder to the render box. Mounting builds no child; the first layout does, and
// later updates and rebuilds merely mark the render box.
class LayoutBuilderElement final : public RenderObjectElement {
public:
    using RenderObjectElement::RenderObjectElement;
    void mount(Element* parent, int slot) override {
        // The base call goes first because ro() needs the render object it sets up. The callback
        // holds the element weakly in case the render object outlives it.
        RenderObjectElement::mount(parent, slot);
        ro().callback = [self = weak()](const BoxConstraints& c) {
            if (auto* e = static_cast<LayoutBuilderElement*>(self.get()))
                e->layout(c);
        };
    }
    void update(ViewPtr v) override {
        // After this call view() is the new view. Its builder must run even under unchanged
        // constraints, as it may have captured other values.
        RenderObjectElement::update(std::move(v));
        ro().markNeedsBuild();
    }
    void unmount() override {
        // Cut while renderObject_ is still at hand, so a late layout cannot build into an
        // unmounted element.
        ro().callback = nullptr;
        RenderObjectElement::unmount();
    }
    void visitChildren(const std::function<void(Element&)>& fn) const override {
        if (child_)
            fn(*child_);
    }
    void forgetChild(Element& c) override {
        if (child_.get() == &c)
            child_.reset();
    }
    void insertRenderObjectChild(RenderObjectPtr child, int) override {
        ro().setChildObject(std::move(child));
    }
    // The identity check keeps the removal of an old child from clearing a newer one already in
    // its place.
    void removeRenderObjectChild(RenderObject& child, int) override {
        if (ro().childObject() == &child)
            ro().setChildObject(nullptr);
    }

protected:
    // Marking the element dirty also leads to layout, since the builder cannot run without
    // constraints.
    void performRebuild() override {
        ro().markNeedsBuild();
        RenderObjectElement::performRebuild();
    }

private:
    RenderLayoutBuilder& ro() const { return static_cast<RenderLayoutBuilder&>(*renderObject_); }
    void layout(const BoxConstraints& c) {
        // The lambda borrows c, so it has to finish within this call. Passing *this as the context
        // ties the builder's inherited lookups to this element.
        auto build = [&] {
            ViewPtr built = static_cast<const LayoutBuilder&>(view()).builder(*this, c);
            child_ = updateChild(child_, built, 0);
        };
        if (owner())
            owner()->buildScope(build);
        else
            build();
    }
    ElementPtr child_;
};

}  // namespace

std::shared_ptr<StateBase> StatefulBuilder::createState() const {
    return std::make_shared<StatefulBuilderState>();
}

std::shared_ptr<StateBase> AnimatedBuilder::createState() const {
    return std::make_shared<AnimatedBuilderState>();
}

ElementPtr LayoutBuilder::createElement() const {
    return std::make_shared<LayoutBuilderElement>(self());
}

RenderObjectPtr LayoutBuilder::createRenderObject(BuildContext&) const {
    return std::make_shared<RenderLayoutBuilder>();
}

}  // namespace engine
