#include "app/providers/state/database_queries.h"

#include "app/database/database.h"
#include "app/database/record_rows.h"

namespace velquin {

namespace {

template <class Record, class Rows, class Convert>
std::vector<Record> convertAll(const Rows& rows, Convert convert) {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const auto& row : rows) {
        records.push_back(convert(row));
    }
    return records;
}

}  // namespace

std::shared_ptr<const SetupStateQueries> databaseSetupQueries(db::Database& database) {
    auto q = std::make_shared<SetupStateQueries>();
    db::Database* d = &database;
    q->addedRules = [d](int64_t id) -> base::Task<std::vector<Rule>> {
        auto rows = co_await d->addedRules(id).get();
        co_return convertAll<Rule>(rows, [](const db::RawRule& r) { return db::toRule(r); });
    };
    q->profileRules = [d](int64_t id) -> base::Task<std::vector<Rule>> {
        auto rows = co_await d->profileRules(id).get();
        co_return convertAll<Rule>(rows, [](const db::RawRule& r) { return db::toRule(r); });
    };
    q->proxyGroups = [d](int64_t id) -> base::Task<std::vector<ProxyGroup>> {
        auto rows = co_await d->proxyGroups(id).get();
        co_return convertAll<ProxyGroup>(
            rows, [](const db::RawProxyGroup& r) { return db::toProxyGroup(r); });
    };
    q->clashProviders = [d]() -> base::Task<std::vector<ClashProvider>> {
        auto rows = co_await d->clashProvidersQuery().get();
        co_return convertAll<ClashProvider>(
            rows, [](const db::RawClashProvider& r) { return db::toClashProvider(r); });
    };
    q->customProxies = [d]() -> base::Task<std::vector<CustomProxy>> {
        auto rows = co_await d->customProxiesQuery().get();
        co_return convertAll<CustomProxy>(
            rows, [](const db::RawCustomProxy& r) { return db::toCustomProxy(r); });
    };
    q->proxyDialers = [d](int64_t id) -> base::Task<std::vector<ProxyDialer>> {
        auto rows = co_await d->proxyDialers(id).get();
        co_return convertAll<ProxyDialer>(
            rows, [](const db::RawProxyDialer& r) { return db::toProxyDialer(r); });
    };
    q->script = [d](int64_t id) -> base::Task<std::optional<Script>> {
        auto row = co_await d->scriptById(id).getSingle();
        if (!row) {
            co_return std::nullopt;
        }
        co_return db::toScript(*row);
    };
    return q;
}

}  // namespace velquin
