// Domain routing, the SOCKS5 chain's settings, CIDR subtraction, the MITM merge and script
// evaluation: the pieces the configuration build relies on.
#include <gtest/gtest.h>

#include "app/common/platform_api_exception.h"
#include "app/common/util/cidr.h"
#include "app/common/util/javascript.h"
#include "app/models/domain_routing.h"
#include "app/models/mitm_module.h"
#include "app/models/socks5_chain.h"
#include "base/completer.h"
#include "base/log.h"
#include "base/virtual_loop.h"

namespace {

using base::Json;
using namespace velquin;

TEST(DomainRouting, NormalisesOrRefuses) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"  Example.COM. ", "example.com"},
        {"*.Sub.Example.com", "*.sub.example.com"},
        {"a-b.c0", "a-b.c0"},
        {"localhost", std::nullopt},
        {"10.0.0.1", std::nullopt},
        {"-a.com", std::nullopt},
        {"a-.com", std::nullopt},
        {"a..com", std::nullopt},
        {"*.com", std::nullopt},
        {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
             std::string(62, 'd'),
         std::nullopt},  // 254 characters
        {std::string(64, 'a') + ".com", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(normalizeRoutingDomain(text), expected) << text;
}

TEST(DomainRouting, StoredRoutesKeepTheFirstHundredValidEntries) {
    Json stored = Json::object();
    stored["Bad.com"] = "direct";
    stored["ok.com"] = "Proxy";
    for (int i = 0; i < 150; ++i)
        stored["d" + std::to_string(i) + ".com"] = "proxy";
    DomainRoutes routes = decodeDomainRoutes(stored.dump());
    EXPECT_EQ(routes.size(), 98u);  // the two refused entries count towards the hundred
    EXPECT_FALSE(routes.contains("ok.com"));
    EXPECT_THROW(decodeDomainRoutes("[]"), base::JsonError);
    EXPECT_EQ(decodeDomainRoutes(encodeDomainRoutes(routes)), routes);
}

TEST(DomainRouting, ProxyTargetIsTheFirstVisibleSelectGroupOrReject) {
    DomainRoutes routes{{"a.com", DomainRoute::proxy}};
    auto target = [&](Json groups) {
        return domainRoutingRules(routes, Json{{"proxy-groups", groups}}).at(0);
    };
    EXPECT_EQ(target(Json::array({{{"name", "H"}, {"type", "select"}, {"hidden", true}},
                                  {{"name", "a,b"}, {"type", "select"}}})),
              "DOMAIN-SUFFIX,a.com,REJECT");
    EXPECT_EQ(target(Json::array(
                  {1, {{"name", "U"}, {"type", "url-test"}}, {{"name", "S"}, {"type", "select"}}})),
              "DOMAIN-SUFFIX,a.com,S");
    EXPECT_EQ(target(Json::array()), "DOMAIN-SUFFIX,a.com,REJECT");
    EXPECT_TRUE(domainRoutingRules({}, Json::object()).empty());
}

TEST(Socks5Chain, Issues) {
    auto with = [](std::string host, int64_t port, std::string user = {}, std::string pass = {}) {
        return Socks5ChainConfig{true, std::move(host), port, std::move(user), std::move(pass)}
            .issue();
    };
    using I = Socks5ChainIssue;
    EXPECT_EQ(with("h.test", 0), I::port);
    EXPECT_EQ(with("h.test", 65536), I::port);
    EXPECT_EQ(with("h.test", 1), std::nullopt);
    EXPECT_EQ(with("h.test", 65535), std::nullopt);
    EXPECT_EQ(with("[::1]", 1080), std::nullopt);
    EXPECT_EQ(with(" 10.0.0.1 ", 1080), std::nullopt);
    EXPECT_EQ(with("h.test/x", 1080), I::host);
    EXPECT_EQ(with("u@h.test", 1080), I::host);
    EXPECT_EQ(with("h test", 1080), I::host);
    EXPECT_EQ(with("", 1080), I::host);
    EXPECT_EQ(with("h.test", 1080, "u"), I::authentication);
    EXPECT_EQ(with("h.test", 1080, "u", std::string(256, 'p')), I::authentication);
    EXPECT_EQ(with("h.test", 1080, "u", std::string(255, 'p')), std::nullopt);
    EXPECT_TRUE(Socks5ChainConfig::unreadable().issue().has_value());
}

TEST(Socks5Chain, StoredSettings) {
    auto c = decodeSocks5Chain(R"({"enabled":true,"host":"h","port":1081.9})");
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.port, 1081);
    EXPECT_EQ(decodeSocks5Chain("{}"), Socks5ChainConfig{});
    EXPECT_FALSE(decodeSocks5Chain(R"({"enabled":"true"})").enabled);
    for (const char* bad : {"nope", "[]", R"({"host":1})", R"({"port":"1080"})"})
        EXPECT_THROW(decodeSocks5Chain(bad), Socks5ChainFormatError) << bad;
    EXPECT_EQ(Socks5ChainConfig::fromJson(c.toJson()), c);
}

TEST(Socks5Chain, HiddenNamesStepAroundNamesInUse) {
    Json config = {{"proxies", Json::array({{{"name", "n"}, {"type", "ss"}}})}};
    Socks5ChainConfig chain{true, "h.test", 1080, "", ""};
    Json probe = config;
    applySocks5Chain(probe, chain, true);
    std::string hidden = probe["proxies"][1]["name"];
    EXPECT_FALSE(probe["proxies"][0].contains("username"));
    config["proxy-groups"] = Json::array(
        {{{"name", hidden}, {"type", "select"}}, {{"name", hidden + "_"}, {"type", "select"}}});
    applySocks5Chain(config, chain, true);
    EXPECT_EQ(config["proxies"][1]["name"], hidden + "__");
    Json untouched = {{"proxy-providers", {{"p", Json::object()}}}};
    applySocks5Chain(untouched, chain.withEnabled(false), true);
    EXPECT_EQ(untouched, (Json{{"proxy-providers", {{"p", Json::object()}}}}));
    Json noNodes = Json::object();
    EXPECT_THROW(applySocks5Chain(noNodes, chain, true), Socks5ChainFormatError);
}

TEST(Cidr, SubtractionAcrossFamilies) {
    EXPECT_EQ(subtractCidrs({"0.0.0.0/0"}, {"10.0.0.0/8"}),
              (std::vector<std::string>{"0.0.0.0/5", "8.0.0.0/7", "11.0.0.0/8", "12.0.0.0/6",
                                        "16.0.0.0/4", "32.0.0.0/3", "64.0.0.0/2", "128.0.0.0/1",
                                        "::/0"}));
    auto v6 = subtractCidrs({"10.0.0.0/8"}, {"fc00::/7"});
    EXPECT_EQ(v6, (std::vector<std::string>{"10.0.0.0/8", "::/1", "8000::/2", "c000::/3",
                                            "e000::/4", "f000::/5", "f800::/6", "fe00::/7"}));
    EXPECT_EQ(subtractCidrs({"10.0.0.0/9", "10.128.0.0/9", "10.1.0.0/16"}, {"10.0.0.0/8"}),
              (std::vector<std::string>{"::/0"}));
    EXPECT_EQ(subtractCidrs({"2001:db8::/32"}, {"2001:db8:8000::/33"}),
              (std::vector<std::string>{"0.0.0.0/0", "2001:db8::/33"}));
}

TEST(Cidr, TrimsAroundTheSlashAndLogsWhatItDrops) {
    base::RecordingLogSink log;
    for (const char* text : {" 10.0.0.0/8", "10.0.0.0 / 8", "\t10.0.0.0/ 8 "}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(subtractCidrs({text}, {" fc00::/7 "}),
                  (std::vector<std::string>{"10.0.0.0/8", "::/1", "8000::/2", "c000::/3",
                                            "e000::/4", "f000::/5", "f800::/6", "fe00::/7"}));
    }
    EXPECT_TRUE(log.lines().empty());

    EXPECT_EQ(subtractCidrs({"10.0.0.0/8", "10.0.0/8", " /8", "10.0.0.0/ 3 3"}, {"1::/x"}),
              (std::vector<std::string>{"10.0.0.0/8", "::/0"}));
    std::vector<std::string> dropped;
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.level, base::LogLevel::warning);
        dropped.push_back(line.text);
    }
    EXPECT_EQ(dropped, (std::vector<std::string>{
                           R"([APP] Ignoring invalid CIDR "10.0.0/8")",
                           R"([APP] Ignoring invalid CIDR " /8")",
                           R"([APP] Ignoring invalid CIDR "10.0.0.0/ 3 3")",
                           R"([APP] Ignoring invalid CIDR "1::/x")",
                       }));
}

TEST(Mitm, MergeJoinsHostNamesThenEachModulesLists) {
    MitmModuleContent a{{"a1"}, {"a2"}, {"ua"}, {}, {}, {}, {"sa"}, {"DOMAIN,a,DIRECT"}};
    MitmModuleContent b{{"b1"}, {"b2"}, {"ub"}, {"hb"}, {}, {}, {}, {"DOMAIN,b,DIRECT"}};
    auto merged = mergeMitmModules({"app"}, {a, b});
    EXPECT_EQ(merged.rules.hostname, (std::vector<std::string>{"app", "a1", "b1", "a2", "b2"}));
    EXPECT_EQ(merged.rules.urlRewrite, (std::vector<std::string>{"ua", "ub"}));
    EXPECT_EQ(merged.extraRules, (std::vector<std::string>{"DOMAIN,a,DIRECT", "DOMAIN,b,DIRECT"}));
    auto none = mergeMitmModules({"app"}, {});
    EXPECT_EQ(none.rules.toJson(), (Json{{"hostname", {"app"}},
                                         {"url-rewrite", Json::array()},
                                         {"header-rewrite", Json::array()},
                                         {"body-rewrite", Json::array()},
                                         {"map-local", Json::array()},
                                         {"script", Json::array()}}));
    EXPECT_TRUE(none.extraRules.empty());
}

class FakeEvaluator : public ScriptEvaluator {
public:
    std::string answer;
    std::optional<std::string> error;
    bool hang = false;
    std::string seen;
    base::Completer<std::string> never;
    base::Task<std::string> evaluate(std::string, std::string config) override {
        seen = config;
        if (hang)
            return never.task();
        if (error)
            return fail();
        return answerTask();
    }

private:
    base::Task<std::string> answerTask() { co_return answer; }
    base::Task<std::string> fail() {
        throw std::runtime_error(*error);
        co_return std::string();
    }
};

TEST(Script, EvaluationResultsAndFailures) {
    base::VirtualLoop loop;
    FakeEvaluator e;
    e.answer = R"({"proxies":[]})";
    EXPECT_EQ(loop.run(handleEvaluate(e, "s", Json{{"a", 1}})), (Json{{"proxies", Json::array()}}));
    EXPECT_EQ(base::parseJson(e.seen), (Json{{"a", 1}, {"proxy-providers", Json::object()}}));

    auto message = [&](FakeEvaluator& ev) -> std::string {
        try {
            loop.run(handleEvaluate(ev, "s", Json::object()));
        } catch (const MessageException& ex) {
            return ex.what();
        }
        return "no failure";
    };
    e.answer = "[1]";
    EXPECT_EQ(message(e), "script did not return a configuration object");
    e.error = "ReferenceError: x is not defined";
    EXPECT_EQ(message(e), "ReferenceError: x is not defined");
    FakeEvaluator hanging;
    hanging.hang = true;
    auto task = handleEvaluate(hanging, "s", Json::object());
    loop.advance(kScriptTimeout + std::chrono::milliseconds(1));
    ASSERT_TRUE(task.done());
    EXPECT_THROW(task.result(), MessageException);
    e.error.reset();
    e.answer = "not json";
    EXPECT_THROW(loop.run(handleEvaluate(e, "s", Json::object())), base::JsonError);
}

}  // namespace
