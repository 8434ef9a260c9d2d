// velquin-dev commands for the shared helpers: order keys and version comparison.
#include <QString>
#include <stdexcept>

#include "app/common/changelog.h"
#include "app/common/util/indexing.h"
#include "tools/velquin-dev/command.h"

VELQUIN_DEV_COMMAND(keys, "keys N        print N fractional order keys, one a line") {
    if (args.size() != 1) {
        ctx.err << "usage: velquin-dev keys N\n";
        return 2;
    }
    int n = 0;
    try {
        // stoi stops at the first character it cannot use. For "12x" it returns 12 with used at 2,
        // and the size of 3 shows the leftover, so the argument is refused. Text without a number
        // and values too large for int end in the same handler.
        size_t used = 0;
        n = std::stoi(args[0], &used);
        if (used != args[0].size()) {
            throw std::invalid_argument(args[0]);
        }
    } catch (const std::exception&) {
        ctx.err << "velquin-dev keys: not a number: " << args[0] << "\n";
        return 2;
    }
    for (const auto& key : velquin::indexing.generateNKeysBetween(n)) {
        ctx.out << key << "\n";
    }
    return 0;
}

VELQUIN_DEV_COMMAND(vercmp, "vercmp A B    compare two versions: -1, 0 or 1") {
    if (args.size() != 2) {
        ctx.err << "usage: velquin-dev vercmp A B\n";
        return 2;
    }
    // "vercmp 1.2.0-beta 1.2.0" prints -1. The answer is on standard output only; the exit code is
    // 0 for each of the three.
    ctx.out << velquin::compareVersions(QString::fromStdString(args[0]),
                                        QString::fromStdString(args[1]))
            << "\n";
    return 0;
}
