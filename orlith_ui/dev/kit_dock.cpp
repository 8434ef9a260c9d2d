// velquin-dev kit-dock: the floating dock's size and its row's numbers for a window width.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/geometry.h"
#include "orlith_ui/floating_bar.h"
#include "tools/velquin-dev/command.h"

namespace {

// Accepts the text only if stod uses all of it: "12px" stops after 2 of 4 characters and fails.
// Infinity and NaN parse but are refused, and text that is no number or is out of range arrives as
// an exception. On failure out may already have been overwritten.
bool parseNumber(const std::string& text, double& out) {
    try {
        size_t used = 0;
        out = std::stod(text, &used);
        return used == text.size() && std::isfinite(out);
    } catch (const std::exception&) {
        return false;
    }
}

int kitDock(velquin::dev::DevContext& ctx, const std::vector<std::string>& args) {
    const char* usage =
        "usage: velquin-dev kit-dock --width W --count N [--text-scale S] [--bottom-inset B]\n";
    // Minus one marks a required option as not given. Negative input is refused during parsing, so
    // the check after the loop cannot confuse the two.
    double width = -1, count = -1, textScale = 1, bottomInset = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each option takes a value, so a name in last place is an error whether or not it is
        // known.
        if (i + 1 >= args.size()) {
            ctx.err << "kit-dock: " << a << " needs a value\n" << usage;
            return 2;
        }
        const std::string& v = args[++i];
        bool ok = false;
        if (a == "--width") {
            ok = parseNumber(v, width) && width >= 0;
        } else if (a == "--count") {
            // The count is read as a double, so the floor test is what turns away 3.5, while "1e2"
            // passes as 100. The upper bound keeps the later cast to int exact.
            ok = parseNumber(v, count) && count >= 0 && count <= 1000 && count == std::floor(count);
        } else if (a == "--text-scale") {
            ok = parseNumber(v, textScale) && textScale > 0 && textScale <= 10;
        } else if (a == "--bottom-inset") {
            ok = parseNumber(v, bottomInset) && bottomInset >= 0;
        } else {
            ctx.err << "kit-dock: unknown option " << a << "\n" << usage;
            return 2;
        }
        if (!ok) {
            ctx.err << "kit-dock: bad value for " << a << ": " << v << "\n" << usage;
            return 2;
        }
    }
    if (width < 0 || count < 0) {
        ctx.err << "kit-dock: --width and --count are required\n" << usage;
        return 2;
    }
    // The slots are computed from the bar's width, which is derived from the window width, and in
    // left-to-right order.
    const orlith::DockGeometry geometry(orlith::dockBarWidth(width), static_cast<int>(count),
                                        engine::TextDirection::ltr);
    const orlith::DockLayout& layout = geometry.layout();
    // The plain height depends on the text scale alone, whereas the box height also takes the
    // bottom inset.
    ctx.out << "height " << orlith::dockHeight(textScale) << " box "
            << orlith::dockBoxHeight(textScale, bottomInset) << " lead " << layout.lead << " lens "
            << layout.lensWidth << " stride " << layout.stride << "\n";
    return 0;
}

}  // namespace

VELQUIN_DEV_COMMAND_NAMED(kit_dock, "kit-dock",
                          "kit-dock     print the floating dock's size and slots for a width") {
    return kitDock(ctx, args);
}
