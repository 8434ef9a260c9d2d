// The stock views: thin descriptions over the stock render boxes, plus builders, scopes and
// small helpers that keep view trees readable.
#pragma once

#include "engine/animation/animation.h"
#include "engine/rendering/flex.h"
#include "engine/rendering/paragraph_box.h"
#include "engine/rendering/proxy_box.h"
#include "engine/rendering/stack.h"
#include "engine/views/framework.h"

namespace engine {

// Single-child render views share this shape: config fields, a child, create and update.
#define ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(Name)                            \
    RenderObjectPtr createRenderObject(BuildContext& context) const override; \
    void updateRenderObject(BuildContext& context, RenderObject& ro) const override;

// Directional insets (start, end) follow the ambient Directionality.
class Padding final : public SingleChildRenderObjectView {
public:
    // The insets are kept unresolved, because turning start and end into left and right needs a
    // BuildContext, which exists only at create and update time.
    Padding(EdgeInsetsGeometry padding, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), padding(padding) {}
    // This overload and the next wrap their insets and delegate, so one field holds either kind
    // and the rendering side has a single path.
    Padding(EdgeInsets padding, ViewPtr child, KeyPtr key = nullptr)
        : Padding(EdgeInsetsGeometry(padding), std::move(child), std::move(key)) {}
    Padding(EdgeInsetsDirectional padding, ViewPtr child, KeyPtr key = nullptr)
        : Padding(EdgeInsetsGeometry(padding), std::move(child), std::move(key)) {}
    EdgeInsetsGeometry padding;
    // Declares the pair defined in basic.cpp. A field added to a view has to be passed in both
    // bodies: left out of update, it would keep its first value after a rebuild.
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(Padding)
};

// A directional alignment (start, end) follows the ambient Directionality.
class Align : public SingleChildRenderObjectView {
public:
    Align(AlignmentGeometry alignment, ViewPtr child, std::optional<double> widthFactor = {},
          std::optional<double> heightFactor = {}, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          alignment(alignment),
          widthFactor(widthFactor),
          heightFactor(heightFactor) {}
    AlignmentGeometry alignment;
    // Left unset, these reach the render box as empty optionals, which is not the same as a factor
    // of 0 or 1.
    std::optional<double> widthFactor, heightFactor;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(Align)
};

// An Align with a fixed alignment and no factors. It inherits create and update, and as its
// alignment is absolute it needs no Directionality.
class Center final : public Align {
public:
    explicit Center(ViewPtr child, KeyPtr key = nullptr)
        : Align(Alignment::center(), std::move(child), {}, {}, std::move(key)) {}
};

// Sizes itself and places its child as its delegate says.
class CustomSingleChildLayout final : public SingleChildRenderObjectView {
public:
    CustomSingleChildLayout(SingleChildLayoutDelegatePtr delegate, ViewPtr child,
                            KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          delegate(std::move(delegate)) {}
    // Shared with the render object and handed over again on each update, so a new view can bring
    // a different delegate.
    SingleChildLayoutDelegatePtr delegate;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(CustomSingleChildLayout)
};

// Its limits are added to those of the parent and do not replace them. A null child is allowed;
// Container uses that for its filler.
class ConstrainedBox : public SingleChildRenderObjectView {
public:
    ConstrainedBox(BoxConstraints constraints, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), constraints(constraints) {}
    BoxConstraints constraints;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(ConstrainedBox)
};

// Fixes only the axes that have a value: a width of 40 with no height leaves the height to the
// child and the parent. An empty value differs from 0, which forces the axis to nothing.
class SizedBox final : public ConstrainedBox {
public:
    SizedBox(std::optional<double> width, std::optional<double> height, ViewPtr child = nullptr,
             KeyPtr key = nullptr)
        : ConstrainedBox(BoxConstraints::tightFor(width, height), std::move(child),
                         std::move(key)) {}
};

class Opacity final : public SingleChildRenderObjectView {
public:
    Opacity(double opacity, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), opacity(opacity) {}
    // From 0 for transparent to 1 for opaque; the value is passed on as given, without clamping
    // here. Changing it takes a new view, unlike FadeTransition.
    double opacity;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(Opacity)
};

// Fades its child by an animation without rebuilding.
class FadeTransition final : public SingleChildRenderObjectView {
public:
    FadeTransition(DoubleAnimationPtr opacity, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          opacity(std::move(opacity)) {}
    // The render object receives the animation itself and not its current value. An update may
    // swap in another animation.
    DoubleAnimationPtr opacity;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(FadeTransition)
};

class Transform final : public SingleChildRenderObjectView {
public:
    // The default centre alignment makes the matrix act about the middle of the box. Pass nullopt
    // to drop that pivot, as translate does.
    Transform(Matrix transform, ViewPtr child,
              std::optional<Alignment> alignment = Alignment::center(),
              std::optional<Offset> origin = {}, bool transformHitTests = true,
              KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          transform(transform),
          alignment(alignment),
          origin(origin),
          transformHitTests(transformHitTests) {}
    // These three helpers take no key, origin or hit test flag; use the constructor where one is
    // needed.
    static std::shared_ptr<const Transform> rotate(double radians, ViewPtr child);
    static std::shared_ptr<const Transform> scale(double s, ViewPtr child);
    static std::shared_ptr<const Transform> translate(Offset o, ViewPtr child);
    Matrix transform;
    std::optional<Alignment> alignment;
    std::optional<Offset> origin;
    // When true, pointer positions are mapped through the matrix as well, so the child is hit
    // where it is seen.
    bool transformHitTests;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(Transform)
};

// Defaults to a hard edge, whereas the rounded and path clips below default to anti-aliasing: a
// straight upright edge has no curve to smooth.
class ClipRect final : public SingleChildRenderObjectView {
public:
    ClipRect(ViewPtr child, Clip behavior = Clip::hardEdge, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), behavior(behavior) {}
    Clip behavior;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(ClipRect)
};

// One Radius serves the whole shape. Container uses this view to clip its content to the corners
// of its decoration.
class ClipRRect final : public SingleChildRenderObjectView {
public:
    ClipRRect(Radius radius, ViewPtr child, Clip behavior = Clip::antiAlias, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          radius(radius),
          behavior(behavior) {}
    Radius radius;
    Clip behavior;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(ClipRRect)
};

// Takes the same inputs as ClipRRect and shares its render class; only the shape in the Spec
// differs.
class ClipRSuperellipse final : public SingleChildRenderObjectView {
public:
    ClipRSuperellipse(Radius radius, ViewPtr child, Clip behavior = Clip::antiAlias,
                      KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          radius(radius),
          behavior(behavior) {}
    Radius radius;
    Clip behavior;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(ClipRSuperellipse)
};

class ClipPath final : public SingleChildRenderObjectView {
public:
    ClipPath(std::function<Path(Size)> clipper, ViewPtr child, Clip behavior = Clip::antiAlias,
             KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          clipper(std::move(clipper)),
          behavior(behavior) {}
    // Takes a size and returns the path, so the shape can follow the box. Being a std::function,
    // it has no equality to tell an old clipper from a new one.
    std::function<Path(Size)> clipper;
    Clip behavior;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(ClipPath)
};

class CustomPaint final : public SingleChildRenderObjectView {
public:
    // The size comes before the foreground painter here, while the render object takes both
    // painters first; keep this in mind when adding an argument.
    CustomPaint(CustomPainterPtr painter, ViewPtr child = nullptr, Size size = {},
                CustomPainterPtr foregroundPainter = nullptr, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          painter(std::move(painter)),
          foregroundPainter(std::move(foregroundPainter)),
          size(size) {}
    CustomPainterPtr painter, foregroundPainter;
    Size size;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(CustomPaint)
};

// Lets the child repaint without its surroundings and the other way round. There is nothing to
// configure, so it overrides no update.
class RepaintBoundary final : public SingleChildRenderObjectView {
public:
    explicit RepaintBoundary(ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)) {}
    RenderObjectPtr createRenderObject(BuildContext&) const override {
        return std::make_shared<RenderRepaintBoundary>();
    }
};

class DecoratedBox final : public SingleChildRenderObjectView {
public:
    DecoratedBox(BoxDecoration decoration, ViewPtr child = nullptr,
                 RenderDecoratedBox::Position position = RenderDecoratedBox::Position::background,
                 KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          decoration(std::move(decoration)),
          position(position) {}
    BoxDecoration decoration;
    // A background is painted beneath the child; the other position paints the decoration over it.
    RenderDecoratedBox::Position position;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(DecoratedBox)
};

// Has no render object of its own: it builds a DecoratedBox whose decoration sets nothing but the
// colour.
class ColoredBox final : public StatelessView {
public:
    ColoredBox(Color color, ViewPtr child = nullptr, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), color(color), child(std::move(child)) {}
    Color color;
    ViewPtr child;
    ViewPtr build(BuildContext&) const override;
};

// Padding, decoration, size and alignment in one, for the common cases.
class Container final : public StatelessView {
public:
    // Every field is optional, and one left empty adds no wrapper. The geometry is absolute, so a
    // Container does not follow the Directionality.
    struct Options {
        // Acts only when there is a child to align.
        std::optional<Alignment> alignment;
        std::optional<EdgeInsets> padding, margin;
        std::optional<Color> color;
        std::optional<BoxDecoration> decoration;
        // Either one may be given alone; the other axis then keeps whatever constraints says, or
        // stays free.
        std::optional<double> width, height;
        std::optional<BoxConstraints> constraints;
        // Has an effect only together with a decoration or a colour, because the clip takes its
        // radius from there.
        Clip clipBehavior = Clip::none;
    };
    Container(Options o, ViewPtr child = nullptr, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), options(std::move(o)), child(std::move(child)) {}
    Options options;
    ViewPtr child;
    ViewPtr build(BuildContext&) const override;
};

// A row runs from the start of the ambient Directionality (right to left in rtl text) unless
// its config names a direction.
class Flex : public MultiChildRenderObjectView {
public:
    Flex(FlexConfig config, std::vector<ViewPtr> children, KeyPtr key = nullptr)
        : MultiChildRenderObjectView(std::move(children), std::move(key)), config(config) {}
    // Stored as given. The ambient direction is filled into a copy at create and update time, so
    // this field never shows the resolved value.
    FlexConfig config;
    RenderObjectPtr createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderObject& ro) const override;
};

FlexConfig rowConfig(MainAxisAlignment m = MainAxisAlignment::start,
                     CrossAxisAlignment c = CrossAxisAlignment::center,
                     MainAxisSize s = MainAxisSize::max, double spacing = 0);
// The arguments mean the same as in rowConfig but on swapped axes: m now places the children
// vertically and c horizontally.
FlexConfig columnConfig(MainAxisAlignment m = MainAxisAlignment::start,
                        CrossAxisAlignment c = CrossAxisAlignment::center,
                        MainAxisSize s = MainAxisSize::max, double spacing = 0);
// Both helpers overwrite the direction in config, so the function chosen decides the axis; the
// other fields are kept.
ViewPtr row(std::vector<ViewPtr> children, FlexConfig config = rowConfig(), KeyPtr key = nullptr);
ViewPtr column(std::vector<ViewPtr> children, FlexConfig config = columnConfig(),
               KeyPtr key = nullptr);

// Has no box of its own and only annotates the child for the flex around it. Under another kind of
// parent the values are dropped without an error.
class Flexible : public ParentDataViewBase {
public:
    Flexible(ViewPtr child, int flex = 1, FlexFit fit = FlexFit::loose, KeyPtr key = nullptr)
        : ParentDataViewBase(std::move(child), std::move(key)), flex(flex), fit(fit) {}
    // A weight relative to the siblings: with 200 free, children of flex 1 and 3 get shares of 50
    // and 150.
    int flex;
    // Loose lets the child be smaller than its share; tight, as used by Expanded, makes it fill
    // the share.
    FlexFit fit;
    void applyParentData(RenderObject& ro) const override;
};

class Expanded final : public Flexible {
public:
    explicit Expanded(ViewPtr child, int flex = 1, KeyPtr key = nullptr)
        : Flexible(std::move(child), flex, FlexFit::tight, std::move(key)) {}
};

// An Expanded around an empty box, so it belongs directly among the children of a row or column,
// where it takes up free space by its flex weight.
ViewPtr spacer(int flex = 1);

class Stack final : public MultiChildRenderObjectView {
public:
    // The default topLeft is absolute, so a plain Stack asks for no Directionality; an alignment
    // with a start component does.
    Stack(std::vector<ViewPtr> children, AlignmentGeometry alignment = Alignment::topLeft(),
          StackFit fit = StackFit::loose, Clip clip = Clip::hardEdge, KeyPtr key = nullptr)
        : MultiChildRenderObjectView(std::move(children), std::move(key)),
          alignment(alignment),
          fit(fit),
          clip(clip) {}
    AlignmentGeometry alignment;
    StackFit fit;
    Clip clip;
    RenderObjectPtr createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderObject& ro) const override;
};

// Writes its insets into the child's stack parent data and asks the parent for layout when one has
// changed. Outside a stack it does nothing.
class Positioned final : public ParentDataViewBase {
public:
    struct Insets {
        // The order matters: fill initialises these by position. An unset value leaves that edge
        // or size open.
        std::optional<double> left, top, right, bottom, width, height;
    };
    Positioned(Insets insets, ViewPtr child, KeyPtr key = nullptr)
        : ParentDataViewBase(std::move(child), std::move(key)), insets(insets) {}
    static std::shared_ptr<const Positioned> fill(ViewPtr child) {
        // Pinning all four edges at 0 with no width or height makes the child as large as the
        // stack.
        return make<Positioned>(Insets{0, 0, 0, 0, {}, {}}, std::move(child));
    }
    Insets insets;
    void applyParentData(RenderObject& ro) const override;
};

// A Positioned whose start and end insets follow the ambient Directionality.
class PositionedDirectional final : public StatelessView {
public:
    struct Insets {
        // The order runs start, top, end, bottom, parallel to Positioned::Insets with left and
        // right; build maps the fields by name.
        std::optional<double> start, top, end, bottom, width, height;
    };
    PositionedDirectional(Insets insets, ViewPtr child, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), insets(insets), child(std::move(child)) {}
    Insets insets;
    ViewPtr child;
    ViewPtr build(BuildContext& context) const override;
};

// The text style inherited by Text views below it.
class DefaultTextStyle final : public InheritedView {
public:
    // The line limit and overflow are inherited along with the style, but only Text reads them
    // here; of() returns the style alone.
    DefaultTextStyle(TextStyle style, ViewPtr child, std::optional<int> maxLines = {},
                     TextOverflow overflow = TextOverflow::clip, KeyPtr key = nullptr)
        : InheritedView(std::move(child), std::move(key)),
          style(std::move(style)),
          maxLines(maxLines),
          overflow(overflow) {}
    TextStyle style;
    std::optional<int> maxLines;
    // Not optional, unlike the option in Text: a scope supplies an overflow even if the caller
    // names none, so it also hides that of an outer scope.
    TextOverflow overflow;
    bool updateShouldNotify(const InheritedView& old) const override;
    static TextStyle of(BuildContext& context);
};

// Renders its config exactly as given and consults no DefaultTextStyle. Text resolves the
// inherited values first and then builds one of these.
class RichText final : public LeafRenderObjectView {
public:
    explicit RichText(TextConfig config, KeyPtr key = nullptr)
        : LeafRenderObjectView(std::move(key)), config(std::move(config)) {}
    TextConfig config;
    RenderObjectPtr createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderObject& ro) const override;
};

// Text in the inherited default style merged with its own.
class Text final : public StatelessView {
public:
    struct Options {
        TextStyle style;
        TextAlign align = TextAlign::start;
        // Empty means inherit: the nearest scope decides, and with no limit there either the text
        // is not limited. The overflow below works alike and ends at clip.
        std::optional<int> maxLines;
        std::optional<TextOverflow> overflow;
        bool softWrap = true;
    };
    // The string becomes a single span with its other fields empty, so all three constructors lead
    // to the same build.
    explicit Text(QString text, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), span{std::move(text), {}, {}} {}
    Text(QString text, Options o, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), span{std::move(text), {}, {}}, options(std::move(o)) {}
    Text(TextSpan span, Options o, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), span(std::move(span)), options(std::move(o)) {}
    TextSpan span;
    Options options;
    ViewPtr build(BuildContext& context) const override;
};
// Shorthand for the common case of a string and a style; the remaining options keep their defaults
// and can still be inherited.
ViewPtr text(QString s, TextStyle style = {}, KeyPtr key = nullptr);

class Listener final : public SingleChildRenderObjectView {
public:
    Listener(PointerCallbacks callbacks, ViewPtr child,
             HitTestBehavior behavior = HitTestBehavior::deferToChild, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          callbacks(std::move(callbacks)),
          behavior(behavior) {}
    // Replaced as a whole on update, so after a rebuild the closures of the newest view are the
    // ones called.
    PointerCallbacks callbacks;
    HitTestBehavior behavior;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(Listener)
};

class IgnorePointer final : public SingleChildRenderObjectView {
public:
    IgnorePointer(ViewPtr child, bool ignoring = true, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), ignoring(ignoring) {}
    // Switching this flag keeps the render object in place. Adding or removing the whole view
    // would change the tree's shape and could cost the subtree its state.
    bool ignoring;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(IgnorePointer)
};

class Semantics final : public SingleChildRenderObjectView {
public:
    Semantics(SemanticsConfiguration config, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)),
          config(std::move(config)) {}
    // An update hands over the complete configuration and does not merge it with the previous one.
    SemanticsConfiguration config;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(Semantics)
};

class ColorFiltered final : public SingleChildRenderObjectView {
public:
    ColorFiltered(ColorFilter filter, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), filter(filter) {}
    ColorFilter filter;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(ColorFiltered)
};

// Filters what the child itself paints, in contrast to BackdropFilter, which filters what is
// already painted behind the child.
class ImageFiltered final : public SingleChildRenderObjectView {
public:
    ImageFiltered(ImageFilter filter, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), filter(filter) {}
    ImageFilter filter;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(ImageFiltered)
};

class BackdropFilter final : public SingleChildRenderObjectView {
public:
    BackdropFilter(ImageFilter filter, ViewPtr child, KeyPtr key = nullptr)
        : SingleChildRenderObjectView(std::move(child), std::move(key)), filter(filter) {}
    ImageFilter filter;
    ENGINE_SINGLE_CHILD_VIEW_BOILERPLATE(BackdropFilter)
};

class RawImage final : public LeafRenderObjectView {
public:
    // An absolute alignment only, so the placement of the image does not mirror in rtl text.
    RawImage(QImage image, std::optional<double> width = {}, std::optional<double> height = {},
             BoxFit fit = BoxFit::contain, Alignment alignment = Alignment::center(),
             KeyPtr key = nullptr)
        : LeafRenderObjectView(std::move(key)),
          image(std::move(image)),
          width(width),
          height(height),
          fit(fit),
          alignment(alignment) {}
    // QImage shares its pixels implicitly, so copying it into the view and on to the render object
    // does not duplicate them.
    QImage image;
    std::optional<double> width, height;
    BoxFit fit;
    Alignment alignment;
    RenderObjectPtr createRenderObject(BuildContext&) const override;
    void updateRenderObject(BuildContext&, RenderObject& ro) const override;
};

// Gives a subtree a key without changing the child, which is of use when the child was made
// elsewhere. The key has no default because it is the whole purpose.
class KeyedSubtree final : public StatelessView {
public:
    KeyedSubtree(ViewPtr child, KeyPtr key)
        : StatelessView(std::move(key)), child(std::move(child)) {}
    ViewPtr child;
    ViewPtr build(BuildContext&) const override { return child; }
};

// Gives the builder a context of its own at this place in the tree, so that lookups can find
// scopes inserted just above it in the same build method.
class Builder final : public StatelessView {
public:
    explicit Builder(std::function<ViewPtr(BuildContext&)> builder, KeyPtr key = nullptr)
        : StatelessView(std::move(key)), builder(std::move(builder)) {}
    std::function<ViewPtr(BuildContext&)> builder;
    // An empty std::function would throw std::bad_function_call here, so a builder has to be
    // supplied.
    ViewPtr build(BuildContext& context) const override { return builder(context); }
};

class StatefulBuilder final : public StatefulView {
public:
    using SetState = std::function<void(const std::function<void()>&)>;
    explicit StatefulBuilder(std::function<ViewPtr(BuildContext&, const SetState&)> builder,
                             KeyPtr key = nullptr)
        : StatefulView(std::move(key)), builder(std::move(builder)) {}
    // The SetState argument refers to a temporary that lives only for the call, so a builder that
    // keeps it must copy it.
    std::function<ViewPtr(BuildContext&, const SetState&)> builder;
    std::shared_ptr<StateBase> createState() const override;
};

// Rebuilds `builder` whenever `listenable` notifies; `child` is passed through unchanged.
class AnimatedBuilder final : public StatefulView {
public:
    AnimatedBuilder(ListenablePtr listenable,
                    std::function<ViewPtr(BuildContext&, const ViewPtr& child)> builder,
                    ViewPtr child = nullptr, KeyPtr key = nullptr)
        : StatefulView(std::move(key)),
          listenable(std::move(listenable)),
          builder(std::move(builder)),
          child(std::move(child)) {}
    // Compared by pointer on update: another object moves the subscription, while the same object
    // keeps it.
    ListenablePtr listenable;
    std::function<ViewPtr(BuildContext&, const ViewPtr&)> builder;
    // Put the part that does not depend on the listenable here; it is then made once by the caller
    // and not again on each notification.
    ViewPtr child;
    std::shared_ptr<StateBase> createState() const override;
};

// Builds its child during layout, from the constraints it is given.
class LayoutBuilder final : public RenderObjectView {
public:
    explicit LayoutBuilder(std::function<ViewPtr(BuildContext&, const BoxConstraints&)> builder,
                           KeyPtr key = nullptr)
        : RenderObjectView(std::move(key)), builder(std::move(builder)) {}
    // Runs on the first layout, when the constraints differ from the last ones, and after an
    // update or rebuild of this view. Do not count on one call per layout.
    std::function<ViewPtr(BuildContext&, const BoxConstraints&)> builder;
    // A custom element is needed because the child is built in layout and not on mount; it also
    // supplies the callback that the render object starts without.
    ElementPtr createElement() const override;
    RenderObjectPtr createRenderObject(BuildContext&) const override;
};

}  // namespace engine
