// velquin-dev kit-motion: prints the kit's named springs and the route durations they give.

#include <iomanip>
#include <ostream>

#include "orlith_ui/navigation_dock.h"
#include "orlith_ui/open_container_route.h"
#include "orlith_ui/page_transition.h"
#include "tools/velquin-dev/command.h"

VELQUIN_DEV_COMMAND_NAMED(kit_motion, "kit-motion",
                          "kit-motion   print the kit's named springs and route durations") {
    using namespace orlith;
    // Any argument ends the command with code 2 before a row is printed.
    if (!args.empty()) {
        ctx.err << "kit-motion: takes no arguments\n";
        return 2;
    }
    // setw applies to the next item only, but alignment, fixed notation and precision stay on the
    // stream, so each row sets them again. The name is padded to 18 characters and never cut. Mass
    // is rounded to a whole number, the other figures to three decimals.
    auto row = [&](const std::string& name, const SpringDescription& s) {
        ctx.out << std::left << std::setw(18) << name << std::right << std::fixed
                << std::setprecision(0) << " mass " << s.mass << std::setprecision(3)
                << "  stiffness " << std::setw(9) << s.stiffness << "  damping " << std::setw(8)
                << s.damping << "  ratio " << std::setprecision(3) << dampingRatioOf(s) << "\n";
    };
    // The named list comes first; the three route springs below come from their own functions.
    for (const NamedSpring& n : namedSprings()) {
        row(n.name, n.spring);
    }
    row("pushSpring", pushSpring());
    row("openSpring", containerOpenSpring());
    row("closeSpring", containerCloseSpring());
    ctx.out << "card " << cardTransitionDuration().count() << " ms\n";
    ctx.out << "container open " << containerOpenDuration().count() << " ms\n";
    ctx.out << "container close " << containerCloseDuration().count() << " ms\n";
    return 0;
}
