// velquin-dev kit-popup-place: where the popup placement puts a popup.

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "orlith_ui/popup.h"
#include "tools/velquin-dev/command.h"

namespace {

// "N,N,…" with exactly `count` numbers, or "WxH" when `sep` is 'x'.
bool parseNumbers(const std::string& text, char sep, size_t count, std::vector<double>& out) {
    // Clearing first makes a repeated option replace its earlier value instead of adding to it. On
    // failure the vector may hold the numbers read so far, so the caller must not go on with it.
    out.clear();
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, sep)) {
        try {
            size_t used = 0;
            const double v = std::stod(part, &used);
            // Each part must be a number to its last character: "4a" is refused here, and an empty
            // part, as in "1,,2", makes stod throw.
            if (used != part.size() || !std::isfinite(v)) {
                return false;
            }
            out.push_back(v);
        } catch (const std::exception&) {
            return false;
        }
    }
    // Too few or too many numbers fail as well, so after success the caller may index up to count
    // without checking.
    return out.size() == count;
}

int kitPopupPlace(velquin::dev::DevContext& ctx, const std::vector<std::string>& args) {
    const char* usage =
        "usage: velquin-dev kit-popup-place --overlay WxH --anchor L,T,R,B --popup WxH "
        "--placement overAnchorEnd|belowPoint [--insets T,R,B,L] [--avoid L,T,R,B]\n";
    // An empty vector means the option was not given. The insets start as four zeros because they
    // are optional and are passed on in any case.
    std::vector<double> overlay, anchor, popup, insets{0, 0, 0, 0}, avoid;
    std::optional<orlith::PopupPlacement> placement;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) {
            ctx.err << "kit-popup-place: " << a << " needs a value\n" << usage;
            return 2;
        }
        const std::string& v = args[++i];
        bool ok = true;
        if (a == "--overlay") {
            // The sizes are read only after parseNumbers has succeeded, so the order of these
            // conditions keeps the indexing in range.
            ok = parseNumbers(v, 'x', 2, overlay) && overlay[0] >= 0 && overlay[1] >= 0;
        } else if (a == "--popup") {
            ok = parseNumbers(v, 'x', 2, popup) && popup[0] >= 0 && popup[1] >= 0;
        } else if (a == "--anchor") {
            ok = parseNumbers(v, ',', 4, anchor);
        } else if (a == "--insets") {
            ok = parseNumbers(v, ',', 4, insets);
        } else if (a == "--avoid") {
            ok = parseNumbers(v, ',', 4, avoid);
        } else if (a == "--placement") {
            placement = orlith::popupPlacementFromName(v);
            // A name the lookup does not know leaves the placement empty and is reported as a bad
            // value.
            ok = placement.has_value();
        } else {
            ctx.err << "kit-popup-place: unknown argument " << a << "\n" << usage;
            return 2;
        }
        if (!ok) {
            ctx.err << "kit-popup-place: bad value for " << a << ": " << v << "\n" << usage;
            return 2;
        }
    }
    if (overlay.empty() || anchor.empty() || popup.empty() || !placement) {
        ctx.err << usage;
        return 2;
    }
    // Stays empty without --avoid, which keeps "nothing to avoid" distinct from a rectangle of
    // zeros.
    std::optional<engine::Rect> avoided;
    if (!avoid.empty()) {
        avoided =
            engine::Rect(engine::Offset(avoid[0], avoid[1]), engine::Offset(avoid[2], avoid[3]));
    }
    // The option lists insets as top, right, bottom, left, but EdgeInsets starts at the left,
    // hence the reordered indices: 1,2,3,4 is passed as 4,1,2,3. The anchor is already in left,
    // top, right, bottom order and becomes two corner points.
    auto delegate = std::make_shared<orlith::PopupLayoutDelegate>(
        engine::Rect(engine::Offset(anchor[0], anchor[1]), engine::Offset(anchor[2], anchor[3])),
        engine::EdgeInsets{insets[3], insets[0], insets[1], insets[2]}, *placement, avoided,
        std::make_shared<orlith::PopupPin>());
    // The delegate is asked directly with the two sizes, so no view tree or application has to be
    // set up.
    const engine::Offset at =
        delegate->place(engine::Size(overlay[0], overlay[1]), engine::Size(popup[0], popup[1]));
    ctx.out << at.x() << ' ' << at.y() << '\n';
    return 0;
}

// Initialising this constant is what registers the command; nothing reads its value.
[[maybe_unused]] const bool registered = velquin::dev::registerCommand(
    {"kit-popup-place",
     "kit-popup-place --overlay WxH --anchor L,T,R,B --popup WxH --placement P [--insets "
     "T,R,B,L] [--avoid L,T,R,B]   print where a popup is placed (its top-left)",
     &kitPopupPlace});

}  // namespace
