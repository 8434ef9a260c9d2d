#include "app/database/open.h"

#include "app/common/home_files.h"

namespace velquin::db {

std::unique_ptr<Connection> openAppDatabase(const std::filesystem::path& file,
                                            const MigrationHooks& hooks) {
    const bool inFolder = file.has_parent_path();
    if (inFolder) {
        std::filesystem::create_directories(file.parent_path());
        // The database opens once per start: the moment to clear what killed saves left.
        sweepKilledSaves(file.parent_path());
    }
    auto c = Connection::open(file.string());
    if (inFolder) {
        restrictHomeToOwner(file.parent_path());
    }
    prepareSchema(*c, hooks);
    return c;
}

}  // namespace velquin::db
