#pragma once
// A signed-in world on the virtual loop: the account's service answers through a fake HTTP
// client (one small stateful double per test, its routes replaceable), secure storage in
// memory, profiles in memory.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/common/net/fake_http_client.h"
#include "app/providers/platform.h"
#include "app/providers/platform_account.h"
#include "app/providers/platform_memory_profiles.h"
#include "base/virtual_loop.h"

namespace velquin::testing {

struct Answer {
    int status = 200;
    base::Json body;
    int delayMs = 0;
};

// Secure storage in memory whose writes can take virtual time.
class TestStorage final : public platform::SecureStorage {
public:
    base::Task<std::optional<std::string>> read(std::string key) override;
    base::Task<void> write(std::string key, std::string value) override;
    base::Task<void> remove(std::string key) override;
    const std::map<std::string, std::string>& values() const { return memory.values(); }

    platform::InMemorySecureStorage memory;
    int writeDelayMs = 0;
    std::vector<std::string> written;  // the keys of every write, in order
};

class AccountWorld {
public:
    using Route = std::function<Answer(const net::HttpRequest&, const base::Json& body)>;

    // `configure` adjusts the configuration a world with one starts from.
    explicit AccountWorld(bool withConfig = true, std::vector<reactive::Override> extra = {},
                          const std::function<void(PlatformConfig&)>& configure = {});
    ~AccountWorld();

    base::VirtualLoop loop;
    std::shared_ptr<TestStorage> storage = std::make_shared<TestStorage>();
    std::shared_ptr<net::FakeHttpClient> http;
    std::shared_ptr<MemoryProfileActions> actions;
    std::unique_ptr<reactive::Container> container;
    std::map<std::string, Route> routes;  // "POST passport/app/login"
    std::map<std::string, std::string> lineNames = {{"hk-1", "Hong Kong 01"}, {"jp-1", "Tokyo 01"}};
    int sessions = 0;
    bool downloadFails = false;

    PlatformAccount& account() { return container->notifier(platformAccountProvider); }
    const PlatformAccountState& state() { return container->read(platformAccountProvider); }
    template <class T>
    T run(base::Task<T> task) {
        return loop.run(std::move(task));
    }
    // "METHOD path" of every service call, in order.
    std::vector<std::string> calls() const;
    // Calls of one "METHOD path" with their Authorization values.
    std::vector<std::string> tokensOf(const std::string& call) const;
    std::vector<base::Json> bodiesOf(const std::string& call) const;
    std::string sessionKey() { return account().storageKey(); }
    static base::Json activeSubscription();

private:
    base::Task<net::HttpResponse> respond(net::HttpRequest request);
    void installDefaults();
    std::shared_ptr<PlatformService> service_;
};

}  // namespace velquin::testing
