#pragma once
// Command tests over a real database in a temporary home; the command hooks and the download
// seam are restored after each test.

#include <gtest/gtest.h>
#include <filesystem>
#include <memory>
#include <string>

#include "app/common/net/downloads.h"
#include "app/common/util/path.h"
#include "app/database/providers.h"
#include "app/providers/actions/action_hooks.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"
#include "reactive/reactive.h"

namespace velquin::testing {

class StoreTest : public ::testing::Test {
protected:
    explicit StoreTest(const std::string& name) : temp(name), home(temp.path()) {}

    // First in a test's SetUp, before its hooks and downloads.
    void openDatabase() {
        AppPath::supportDirectory = [h = home]() -> base::Task<std::filesystem::path> {
            co_return h;
        };
        appPath().rebind();
        database = std::make_unique<db::Database>([h = home] { return h / "database.sqlite"; });
        db::setAppDatabase(database.get());
    }
    // Last in SetUp: the container, with the stored profiles loaded.
    void openContainer() {
        container = std::make_unique<reactive::Container>();
        container->read(db::profilesProvider);
        loop.runUntilIdle();
    }
    void TearDown() override {
        loop.runUntilIdle();
        container.reset();
        seam::setDownloads(previous);
        db::setAppDatabase(nullptr);
        loop.run(database->close());
    }

    base::VirtualLoop loop;
    base::ScopedTempDir temp;
    const std::filesystem::path home;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<reactive::Container> container;
    seam::Downloads previous;  // the download seam before the test's own
};

}  // namespace velquin::testing
