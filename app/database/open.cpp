#include "app/database/open.h"

namespace velquin::db {

std::unique_ptr<Connection> openAppDatabase(const std::filesystem::path& file,
                                            const MigrationHooks& hooks) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    auto c = Connection::open(file.string());
    prepareSchema(*c, hooks);
    return c;
}

}  // namespace velquin::db
