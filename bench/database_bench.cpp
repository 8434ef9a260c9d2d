// App database: the effective rules query, profile puts through the list store, restore.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "app/database/daos.h"
#include "app/database/open.h"
#include "app/database/profile_store.h"
#include "app/database/raw_profile_traits.h"
#include "base/virtual_loop.h"

namespace velquin::db {
namespace {

// Gives a path with no database behind it. The journal goes too, because SQLite would take a
// leftover one as an interrupted transaction and roll it back into the new file of the same name.
std::filesystem::path freshFile(const std::string& name) {
    auto dir =
        std::filesystem::temp_directory_path() / ("velquin-db-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto file = dir / name;
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-journal");
    return file;
}

// The id makes the row and its URL unique, while the label is the same for all, which the put
// benchmark relies on.
RawProfile profile(int64_t id) {
    RawProfile p;
    p.id = id;
    p.type = "url";
    p.label = "Profile";
    p.url = "https://sub.example.com/" + std::to_string(id);
    p.extendType = "standard";
    p.autoUpdateDurationMillis = 86400000;
    p.autoUpdate = true;
    p.selectedMap = {{"Proxy", "HK 01"}};
    return p;
}

// An empty owner makes the rule global; otherwise it belongs to that profile. The id also goes
// into the host, so no two rules have the same content.
RawRule rule(int64_t id, std::optional<int64_t> owner) {
    RawRule r;
    r.id = id;
    r.profileId = owner;
    r.ruleAction = "DOMAIN_SUFFIX";
    r.content = "host" + std::to_string(id) + ".example.com";
    r.ruleTarget = "Proxy";
    return r;
}

// 50,000 rules: half owned by profile 1, half global, 1,000 of those disabled for it.
void BM_QueryAddedRules(benchmark::State& state) {
    auto c = openAppDatabase(freshFile("added.sqlite"));
    RestoreData data;
    data.profiles = {profile(1).toCompanion(), profile(2).toCompanion()};
    for (int64_t i = 0; i < 50000; ++i) {
        // Odd ids go to profile 1 and even ids are global: i = 0 gives rule 1 with an owner, i = 1
        // gives rule 2 without.
        data.rules.push_back(rule(i + 1, i % 2 == 0 ? std::optional<int64_t>(1) : std::nullopt));
    }
    for (int64_t i = 0; i < 1000; ++i) {
        // Gives the ids 2, 4 and so on up to 2,000, which are all global rules. That leaves 49,000
        // of the 50,000 not disabled for profile 1.
        data.disabledRules.push_back({1, 2 * i + 2});
    }
    restore(*c, data);
    size_t rows = 0;
    for (auto _ : state) {
        auto rules = rules_dao::queryAddedRules(*c, 1);
        rows = rules.size();
        benchmark::DoNotOptimize(rules);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_QueryAddedRules)->Unit(benchmark::kMillisecond);

// 1,000 puts of new profiles through the list store, each labelled "Profile" (so every put
// also finds a free counter), until every row is written.
void BM_PutProfiles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        base::VirtualLoop loop;
        // Each pass starts from an empty database, so the list does not grow from one pass to the
        // next.
        auto file = freshFile("put.sqlite");
        Database db([file] { return file; });
        ProfileStore<RawProfile, RawProfileTraits> store(db, {});
        // Lets the work the store has put on the loop at its start finish before the timer runs.
        loop.runUntilIdle();
        state.ResumeTiming();
        for (int64_t i = 1; i <= 1000; ++i) {
            store.put(profile(i));
        }
        // The puts only queue work on the loop; running it to idle inside the timed part makes the
        // writes count.
        loop.runUntilIdle();
        state.PauseTiming();
        if (store.value().size() != 1000) {
            state.SkipWithError("not every profile was stored");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PutProfiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// One restore of 100,000 rows: 1,000 profiles, 89,000 rules, 10,000 disabled pairs.
void BM_Restore100k(benchmark::State& state) {
    RestoreData data;
    for (int64_t p = 1; p <= 1000; ++p) {
        data.profiles.push_back(profile(p).toCompanion());
    }
    for (int64_t i = 1; i <= 89000; ++i) {
        // Each tenth rule is global, 8,900 in all. The others get an owner between 2 and 1,000,
        // all of which exist: i = 1 belongs to profile 2 and i = 999 to profile 1,000.
        data.rules.push_back(
            rule(i, i % 10 == 0 ? std::nullopt : std::optional<int64_t>(i % 1000 + 1)));
    }
    for (int64_t i = 0; i < 10000; ++i) {
        // The rule ids are multiples of ten from 10 to 89,000, so only global rules are disabled.
        // After 8,900 steps they start again, but with another profile: i = 0 gives the pair (1,
        // 10) and i = 8,900 gives (901, 10), so no pair occurs twice.
        data.disabledRules.push_back({i % 1000 + 1, (i * 10) % 89000 + 10});
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The file is new and opened with the timer stopped; the time is that of the restore
        // alone, from the same data in each pass.
        auto c = openAppDatabase(freshFile("restore.sqlite"));
        state.ResumeTiming();
        restore(*c, data);
    }
    state.counters["rows"] = 100000;
}
BENCHMARK(BM_Restore100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velquin::db
