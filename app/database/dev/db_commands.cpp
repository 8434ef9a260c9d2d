// velquin-dev commands for the app database.

#include <iostream>

#include "app/database/open.h"
#include "app/database/schema.h"
#include "tools/velquin-dev/command.h"

// A folder argument wins over --home. The exit code is 2 when neither is given, 1 when opening
// fails and 0 on success.
VELQUIN_DEV_COMMAND_NAMED(db_init, "db-init",
                          "db-init [DIR]   create or upgrade DIR/database.sqlite (DIR: --home)") {
    std::filesystem::path dir;
    if (!args.empty()) {
        dir = args[0];
    } else if (ctx.home) {
        dir = *ctx.home;
    } else {
        ctx.err << "db-init: give a folder or --home\n";
        return 2;
    }
    try {
        // Opening does the creation or upgrade itself; a file newer than this app keeps its
        // version, which is then printed.
        auto c = velquin::db::openAppDatabase(dir / velquin::db::kDatabaseFileName);
        ctx.out << (dir / velquin::db::kDatabaseFileName).string() << ": schema version "
                << c->userVersion() << "\n";
        return 0;
    } catch (const std::exception& e) {
        ctx.err << "db-init: " << e.what() << "\n";
        return 1;
    }
}
