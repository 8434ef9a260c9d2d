/*
 * Display and window settings are shared down the view tree, with rebuilds limited to what a view
 * has read. A lookup with an aspect registers that single setting, one without registers the whole
 * data. When the data is replaced, updateShouldNotify tells whether anything differs, and
 * updateShouldNotifyDependent compares just the aspects a dependant registered.
 */
#include "orlith_ui/media_query.h"

namespace orlith {

namespace {

bool aspectChanged(const MediaQueryData& a, const MediaQueryData& b, MediaQueryAspect aspect) {
    // There is no default case, so compilers that check enum switches can point out a new aspect
    // without a comparison. A value outside the enum falls through to true, which costs a rebuild
    // rather than missing a change.
    switch (aspect) {
        case MediaQueryAspect::size:
            return a.size != b.size;
        case MediaQueryAspect::devicePixelRatio:
            return a.devicePixelRatio != b.devicePixelRatio;
        case MediaQueryAspect::textScale:
            return a.textScale != b.textScale;
        case MediaQueryAspect::platformBrightness:
            return a.platformBrightness != b.platformBrightness;
        case MediaQueryAspect::disableAnimations:
            return a.disableAnimations != b.disableAnimations;
        case MediaQueryAspect::padding:
            return a.padding != b.padding;
        case MediaQueryAspect::viewInsets:
            return a.viewInsets != b.viewInsets;
        case MediaQueryAspect::refreshRate:
            return a.refreshRate != b.refreshRate;
        case MediaQueryAspect::lifecycle:
            return a.lifecycle != b.lifecycle;
        case MediaQueryAspect::displayCornerRadii:
            return a.displayCornerRadii != b.displayCornerRadii;
    }
    return true;
}

}  // namespace

bool MediaQuery::updateShouldNotify(const engine::InheritedView& old) const {
    return static_cast<const MediaQuery&>(old).data != data;
}

bool MediaQuery::updateShouldNotifyDependent(const engine::InheritedView& old,
                                             const std::set<int>& aspects) const {
    const MediaQueryData& before = static_cast<const MediaQuery&>(old).data;
    // One changed aspect is enough. After a resize, a dependant registered for text scale alone
    // gets false, and one registered for size and text scale gets true. An empty set gives false.
    for (int a : aspects) {
        if (aspectChanged(before, data, MediaQueryAspect(a))) {
            return true;
        }
    }
    return false;
}

const MediaQueryData* MediaQuery::maybeOf(engine::BuildContext& context) {
    const MediaQuery* scope = context.dependOnInheritedViewOfExactType<MediaQuery>();
    // Points into the scope view itself, so read it during the build and don't store it.
    return scope ? &scope->data : nullptr;
}

const MediaQueryData* MediaQuery::maybeOf(engine::BuildContext& context, MediaQueryAspect aspect) {
    // Aspects travel as plain ints and are cast back in updateShouldNotifyDependent, so both sides
    // must use this enum.
    const MediaQuery* scope = context.dependOnInheritedViewOfExactType<MediaQuery>(int(aspect));
    return scope ? &scope->data : nullptr;
}

// Depends on text scale only, so a resize doesn't rebuild the caller. Outside a MediaQuery the
// text is unscaled.
double MediaQuery::textScaleOf(engine::BuildContext& context) {
    const MediaQueryData* data = maybeOf(context, MediaQueryAspect::textScale);
    return data ? data->textScale : 1.0;
}

}  // namespace orlith
