/*
 * Tests the core command layer without a running core. FakeHandler stands in at the point where a
 * command would leave the app: it records the call and plays back a scripted answer, while a
 * VirtualLoop drives the coroutines. The CoreHandler tests use the typed methods directly;
 * ControllerTest adds a CoreController and a temporary home folder, so that paths and file
 * contents can be checked as well. Answers are used up in call order, so a script must follow the
 * order in which the code under test calls the core.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "app/common/util/path.h"
#include "app/core/age_secret_key_required_exception.h"
#include "app/core/compute_groups.h"
#include "app/core/core_controller.h"
#include "app/core/core_method_exception.h"
#include "app/core/core_setup_sources.h"
#include "base/log.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

namespace fs = std::filesystem;

struct Sent {
    std::string method;
    base::Json arguments;
    std::optional<base::Millis> timeout;
};

class FakeHandler final : public CoreHandlerInterface {
public:
    std::vector<Sent> sent;
    std::deque<base::Json> answers;  // null answers unless given
    // When set, it answers in place of the queue and leaves answers untouched. The word is
    // reserved only in certain positions, so it is legal as a member name.
    std::function<base::Task<base::Json>(CoreMethod)> override;

protected:
    base::Task<base::Json> call(CoreMethod method, base::Json arguments,
                                std::optional<base::Millis> timeout) override {
        // Recorded before an answer is chosen, so a call that then fails still appears in sent.
        sent.push_back({std::string(wireName(method)), arguments, timeout});
        if (override)
            co_return co_await override(method);
        // Starts as JSON null, which is what a call gets once the queue is empty. validateConfig
        // reads that as "no error", while isInit treats it as a failure.
        base::Json answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        co_return answer;
    }
};

// Gives a core failure as its short code and another standard exception as its what() text, so
// tests can compare plain strings.
std::string errorCode(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const CoreMethodException& c) {
        return c.code().toStdString();
    } catch (const std::exception& x) {
        return x.what();
    }
}

// Runs a task only for its failure and discards its value; "none" means that nothing was thrown.
template <class T>
std::string failureOf(base::VirtualLoop& loop, base::Task<T> task) {
    try {
        loop.run(std::move(task));
    } catch (...) {
        return errorCode(std::current_exception());
    }
    return "none";
}

TEST(CoreHandler, SendsWireMethodsWithTheirArguments) {
    base::VirtualLoop loop;
    FakeHandler h;
    // Three answers serve the first three calls; the four after them get null, which clearEffect,
    // validateConfig, getExternalProvider and stopListener accept.
    h.answers = {base::Json(true), base::Json::parse(R"({"name":"n","url":"u","value":5})"),
                 base::Json::parse(R"({"behavior":"ipcidr","format":"mrs"})")};
    EXPECT_TRUE(loop.run(h.isInit()));
    EXPECT_EQ(loop.run(h.testDelay({"p", "http://t", 500})).value, 5);
    auto rs = loop.run(h.compileRuleSet("r", "http://u"));
    EXPECT_EQ(rs.first, RuleProviderBehavior::ipcidr);
    EXPECT_EQ(rs.second, RuleProviderFormat::mrs);
    loop.run(h.clearEffect(7));
    EXPECT_EQ(loop.run(h.validateConfig("/p")), std::nullopt);
    EXPECT_EQ(loop.run(h.getExternalProvider("x")), std::nullopt);
    loop.run(h.stopListener());
    // An ASSERT, because the indexing below would run past the end if a call were missing.
    ASSERT_EQ(h.sent.size(), 7u);
    EXPECT_EQ(h.sent[0].method, "core.initialized");
    EXPECT_TRUE(h.sent[0].arguments.is_null());
    EXPECT_EQ(h.sent[1].method, "proxy.testDelay");
    // Its own time-out and a little more, never less than a call on a timer gets.
    EXPECT_EQ(h.sent[1].timeout, CoreHandlerInterface::kTimerCallTimeout);
    EXPECT_EQ(h.sent[2].arguments.dump(), R"({"name":"r","url":"http://u"})");
    EXPECT_EQ(h.sent[3].arguments.dump(), R"({"profile-id":7})");
    EXPECT_EQ(h.sent[4].method, "config.validate");
    EXPECT_EQ(h.sent[5].method, "provider.get");
    EXPECT_EQ(h.sent[6].method, "listener.stop");
    EXPECT_FALSE(h.sent[0].timeout);
}

TEST(CoreHandler, EmptyAnswersShapesAndUnobservedFailures) {
    base::VirtualLoop loop;
    FakeHandler h;
    // With no answer queued the core returns null, and a method that must yield a truth value
    // reports this as empty_result instead of taking it for false.
    EXPECT_EQ(failureOf(loop, h.isInit()), "empty_result");
    h.answers = {base::Json("yes")};
    EXPECT_NE(failureOf(loop, h.isInit()), "none");  // a text is no truth value
    // The format is a valid name, so the unknown behaviour alone has to cause the failure.
    h.answers = {base::Json::parse(R"({"behavior":"nope","format":"yaml"})")};
    EXPECT_NE(failureOf(loop, h.compileRuleSet("r", "u")).find("Invalid argument"),
              std::string::npos);

    base::RecordingLogSink sink;
    h.override = [](CoreMethod) -> base::Task<base::Json> {
        throw CoreMethodException(QStringLiteral("transport_disconnected"),
                                  QStringLiteral("Core RPC client is closed"));
        // Never reached, but a co_return in the body makes the lambda a coroutine, so the throw
        // surfaces through its task.
        co_return nullptr;
    };
    // The run returns normally although the call failed: for this method, and for stopLog below,
    // the failure goes to the log only.
    loop.run(h.resetTraffic());
    h.override = [](CoreMethod) -> base::Task<base::Json> {
        throw CoreMethodException(QStringLiteral("boom"), QStringLiteral("bad"));
        co_return nullptr;
    };
    loop.run(h.stopLog());
    // This one passes its failure on to the caller and logs nothing, which is why two lines are
    // expected below and not three.
    EXPECT_EQ(failureOf(loop, h.closeConnections()), "boom");
    auto lines = sink.lines();
    ASSERT_EQ(lines.size(), 2u);
    // A closed transport is logged at debug level; the "boom" failure from stopLog is logged as a
    // warning.
    EXPECT_EQ(lines[0].level, base::LogLevel::debug);
    EXPECT_NE(lines[0].text.find("traffic.reset failed: "), std::string::npos);
    EXPECT_EQ(lines[1].level, base::LogLevel::warning);
    EXPECT_NE(lines[1].text.find("log.stop failed: "), std::string::npos);
}

// Member order matters: controller is built on h, and home is read from temp, so h and temp must
// be declared first.
struct ControllerTest : ::testing::Test {
    base::VirtualLoop loop;
    FakeHandler h;
    CoreController controller{h};
    base::ScopedTempDir temp{"velquin-core-controller"};
    const fs::path home = temp.path();

    void SetUp() override {
        auto dir = home;
        // The hook is static and is not restored after the test, so it captures a copy of the
        // path; capturing the fixture would leave a dangling pointer.
        AppPath::supportDirectory = [dir]() -> base::Task<fs::path> { co_return dir; };
        appPath().rebind();
    }
};

// The list under "rule" takes the place of the unrelated "rules" value, and the other keys keep
// their order.
TEST_F(ControllerTest, ReadConfigMovesRuleToRules) {
    h.answers = {base::Json::parse(R"({"rule":["MATCH,DIRECT"],"rules":5,"a":1})"),
                 base::Json::parse(R"({"rules":5})")};
    auto config = loop.run(controller.readConfig(3));
    EXPECT_EQ(config.dump(), R"({"rules":["MATCH,DIRECT"],"a":1})");
    EXPECT_EQ(h.sent[0].arguments["path"], (home / "profiles" / "3.yaml").string());
    // Without a "rule" key the result still has "rules", but as null: the 5 from the answer does
    // not survive.
    auto bare = loop.run(controller.readConfig(3));
    EXPECT_TRUE(bare.contains("rules"));
    EXPECT_TRUE(bare["rules"].is_null());
}

TEST_F(ControllerTest, GetProfileBaseDropsRule) {
    h.answers = {base::Json::parse(
        R"({"config":{"rule":[1],"x":2},"digest":"d","match-rules":[],"fallback-target":"",
            "proxies":1,"proxy-groups":0,"rules":0})")};
    auto [base, path] = loop.run(controller.getProfileBase(9));
    // Only "rule" is removed from the config; the neighbouring key must come through unchanged.
    EXPECT_FALSE(base.config.contains("rule"));
    EXPECT_EQ(base.config["x"], 2);
    EXPECT_EQ(path, (home / "profiles" / "9.yaml").string());
}

TEST_F(ControllerTest, ValidateProfileDecryptsAndRetriesAsAProxyList) {
    const fs::path file = home / "download.yaml";
    auto write = [&](const std::string& text) {
        fs::create_directories(home);
        std::ofstream(file) << text;
    };
    auto read = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // One run of validateProfile: the file and key it starts from, the core's scripted answers,
    // and then the expected calls, result and file content. An empty want means that the profile
    // is valid.
    struct Case {
        const char* name;
        std::string content;
        std::string key;
        std::vector<base::Json> answers;
        std::vector<std::string> wantSent;
        std::optional<std::string> want;
        std::string wantFile;  // empty: unchanged
    };
    // The body is no real ciphertext. The header line is enough to take the decryption path, and
    // the plain text comes from the scripted answer.
    const std::string armoured = "-----BEGIN AGE ENCRYPTED FILE-----\nxyz\n";
    // The last case shows the full path: validation answers "bad", conversion finds one proxy, the
    // file is rewritten as a "proxies:" document, and the second validation answers null, so the
    // profile is valid. When conversion finds nothing, the first message is kept and the file
    // stays as it was.
    for (const auto& c : std::vector<Case>{
             {"valid", "a: 1\n", "", {nullptr}, {"config.validate"}, std::nullopt, ""},
             {"decrypted first",
              armoured,
              "AGE-SECRET-KEY-1",
              {"plain: 1\n", nullptr},
              {"config.decrypt", "config.validate"},
              std::nullopt,
              "plain: 1\n"},
             {"no proxies either",
              "x",
              "",
              {"bad", base::Json::array()},
              {"config.validate", "proxy.convert"},
              "bad",
              ""},
             {"a bare proxy list",
              "ss://x",
              "",
              {"bad", base::Json::parse(R"([{"name":"a","type":"ss"}])"), nullptr},
              {"config.validate", "proxy.convert", "config.validate"},
              std::nullopt,
              "proxies:\n  - name: \"a\"\n    type: \"ss\"\n"},
         }) {
        write(c.content);
        // The handler is shared by the cases, so calls of the previous case have to go first.
        h.sent.clear();
        h.answers = std::deque<base::Json>(c.answers.begin(), c.answers.end());
        EXPECT_EQ(loop.run(controller.validateProfile(file.string(), c.key)), c.want) << c.name;
        std::vector<std::string> sent;
        for (const auto& m : h.sent) {
            sent.push_back(m.method);
        }
        EXPECT_EQ(sent, c.wantSent) << c.name;
        EXPECT_EQ(read(), c.wantFile.empty() ? c.content : c.wantFile) << c.name;
    }
    // Without a key the check must fail before the core is asked, hence the empty call list.
    write(armoured);
    h.sent.clear();
    EXPECT_THROW(loop.run(controller.validateProfile(file.string(), "")),
                 AgeSecretKeyRequiredException);
    EXPECT_TRUE(h.sent.empty());
}

// Holds the setup answer back with a Completer while the second job fails, to show that one
// outcome neither hides nor cuts short the other.
TEST_F(ControllerTest, SetupAlongsideWaitsForBothAndCarriesBothOutcomes) {
    base::Completer<base::Json> setupAnswer;
    h.override = [&](CoreMethod) -> base::Task<base::Json> { co_return co_await setupAnswer; };
    bool secondStarted = false;
    auto task = controller.setupConfig(SetupParams{}, [&]() -> base::Task<void> {
        secondStarted = true;
        throw std::runtime_error("listener failed");
        co_return;
    });
    loop.runUntilIdle();
    // The second job has started, and already failed, while setup is still waiting; the combined
    // task must not finish yet.
    EXPECT_TRUE(secondStarted);
    EXPECT_FALSE(task.done());
    setupAnswer.complete(nullptr);
    loop.runUntilIdle();
    ASSERT_TRUE(task.done());
    try {
        // Rethrows the task's failure; the next line is reached only if there was none, and then
        // fails the test.
        task.result();
        ADD_FAILURE();
    } catch (const CoreSetupException& e) {
        // The null answer counts as a successful setup, so only the error of the second job is
        // carried.
        EXPECT_FALSE(e.setupError());
        EXPECT_TRUE(e.alongsideError());
    }
    EXPECT_EQ(h.sent[0].method, "config.setup");
}

TEST_F(ControllerTest, InitCopiesMissingGeoFilesOnlyThenInitialises) {
    fs::path assets = home / "assets";
    fs::create_directories(assets);
    for (const char* name : {"GEOIP.metadb", "GEOIP.dat", "GEOSITE.dat", "ASN.mmdb"})
        std::ofstream(assets / name) << "asset";
    fs::create_directories(home);
    // Different content from the asset of the same name, so that an overwrite would show.
    std::ofstream(home / "GEOIP.dat") << "mine";
    initGeo(home, assets);
    std::ifstream kept(home / "GEOIP.dat");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
    EXPECT_TRUE(fs::exists(home / "ASN.mmdb"));

    base::RecordingLogSink sink;
    fs::path empty = home / "other-home";
    fs::create_directories(empty);
    // The home folder has no geo files and the asset folder does not exist, so the copy cannot
    // succeed. The error must be logged and also reach the caller.
    EXPECT_THROW(initGeo(empty, home / "no-assets"), std::runtime_error);
    EXPECT_TRUE(sink.contains("Failed to initialize geo data: "));
}

namespace validate {

// One scripted answer per wire method call: a value, or a failure.
struct Answer {
    base::Json value;
    bool fails = false;
};

}  // namespace validate

// Covers the same steps with a fresh handler and controller per case, and adds core calls that
// throw and answers of the wrong shape.
TEST_F(ControllerTest, ValidateProfileTriesDecryptionAndBareProxyLists) {
    using validate::Answer;
    const std::string age =
        "-----BEGIN AGE ENCRYPTED FILE-----\nYWdl\n-----END AGE ENCRYPTED FILE-----\n";
    const base::Json proxyList = base::Json::parse(R"([{"name":"n","type":"ss","port":1}])");
    struct Case {
        const char* name;
        std::string content;
        std::string key;
        std::vector<Answer> answers;
        std::vector<std::string> sent;
        std::string outcome;  // the message, "valid", or the error
        std::string fileHas;  // text the file holds afterwards
    };
    // Two kinds of conversion trouble differ. When proxy.convert itself fails, the first
    // validation message is still the result; when it answers with text instead of a list, the
    // error reaches the caller. After a conversion that is still invalid, the second message is
    // returned and the file keeps its rewritten form.
    const Case cases[] = {
        {"valid", "mode: rule\n", "", {{nullptr}}, {"config.validate"}, "valid", "mode: rule"},
        {"invalid, not proxies either",
         "garbage\n",
         "",
         {{"bad yaml"}, {nullptr, true}},
         {"config.validate", "proxy.convert"},
         "bad yaml",
         "garbage"},
        {"invalid, no proxies in it",
         "garbage\n",
         "",
         {{"bad yaml"}, {base::Json::array()}},
         {"config.validate", "proxy.convert"},
         "bad yaml",
         "garbage"},
        {"a bare proxy list becomes a profile",
         "ss://abc\n",
         "",
         {{"bad yaml"}, {proxyList}, {nullptr}},
         {"config.validate", "proxy.convert", "config.validate"},
         "valid",
         "proxies:"},
        {"converted but still invalid",
         "ss://abc\n",
         "",
         {{"bad yaml"}, {proxyList}, {"still bad"}},
         {"config.validate", "proxy.convert", "config.validate"},
         "still bad",
         "proxies:"},
        {"an answer of the wrong shape is a fault",
         "ss://abc\n",
         "",
         {{"bad yaml"}, {"not a list"}},
         {"config.validate", "proxy.convert"},
         "error",
         "ss://abc"},
        {"encrypted without a key", age, "", {}, {}, "AgeSecretKeyRequiredException", "AGE"},
        {"encrypted with a key",
         age,
         "AGE-SECRET-KEY-1X",
         {{"mode: global\n"}, {nullptr}},
         {"config.decrypt", "config.validate"},
         "valid",
         "mode: global"},
    };
    for (const auto& c : cases) {
        fs::create_directories(home);
        fs::path file = home / "p.yaml";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        FakeHandler handler;
        CoreController ctl{handler};
        // Shared through a pointer because the lambda's captures are const, yet each call has to
        // remove the answer it used.
        auto answers = std::make_shared<std::deque<Answer>>(c.answers.begin(), c.answers.end());
        handler.override = [answers](CoreMethod) -> base::Task<base::Json> {
            // An exhausted script gives null, which reads as success; the comparison of the sent
            // calls below still catches an extra call.
            Answer a = answers->empty() ? Answer{} : answers->front();
            if (!answers->empty())
                answers->pop_front();
            if (a.fails)
                throw CoreMethodException(QStringLiteral("core_error"), QStringLiteral("no"));
            co_return a.value;
        };
        std::string outcome;
        try {
            auto message = loop.run(ctl.validateProfile(file.string(), c.key));
            outcome = message ? *message : "valid";
        } catch (const AgeSecretKeyRequiredException& e) {
            // Its what() text is compared with the type name in the table, which sets the missing
            // key apart from the plain "error" outcome.
            outcome = e.what();
        } catch (const std::exception&) {
            outcome = "error";
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
        std::vector<std::string> sent;
        for (const auto& s : handler.sent)
            sent.push_back(s.method);
        EXPECT_EQ(sent, c.sent) << c.name;
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.fileHas), std::string::npos) << c.name << ": " << text;
        // With a key the first call is config.decrypt, and it must carry that key unchanged.
        if (!handler.sent.empty() && !c.key.empty()) {
            EXPECT_EQ(handler.sent[0].arguments["age-secret-key"], c.key);
        }
    }
}

// The core lists G, DIRECT, H and x. DIRECT is dropped because its type is no group, and x because
// its entry is no map, which leaves G and H in that order.
TEST_F(ControllerTest, ProxiesGroupsKeepTheCoresOrderAndOnlyGroups) {
    h.answers = {base::Json::parse(R"({"all":["G","DIRECT","H","x"],"proxies":{
        "G":{"name":"G","type":"Selector","all":["b","missing","H","a"],"now":"b"},
        "H":{"name":"H","type":"URLTest","all":"not a list"},
        "DIRECT":{"name":"DIRECT","type":"Direct"},
        "x":"not a map",
        "a":{"name":"a","type":"Shadowsocks"},
        "b":{"name":"b","type":"Trojan"}}})")};
    // Queues the same answer twice, since the second getProxiesGroups call below asks the core
    // again.
    h.answers.push_back(h.answers.front());
    auto groups = loop.run(controller.getProxiesGroups("http://t", {}, {}, ProxiesSortType::none));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "G");
    EXPECT_EQ(groups[0].type, GroupType::Selector);
    std::vector<std::string> members;
    for (const auto& p : groups[0].all)
        members.push_back(p.name);
    // The core's order is kept, and "missing" drops out because it has no entry among the proxies.
    EXPECT_EQ(members, (std::vector<std::string>{"b", "H", "a"}));
    EXPECT_EQ(groups[0].now, "b");
    EXPECT_EQ(groups[1].name, "H");
    // The "all" value of H is a text, so the group stays but has no members.
    EXPECT_TRUE(groups[1].all.empty());
    auto byName = loop.run(controller.getProxiesGroups("http://t", {}, {}, ProxiesSortType::name));
    members.clear();
    for (const auto& p : byName[0].all)
        members.push_back(p.name);
    // Name order is case-sensitive here: "H" comes before "a", where a comparison that ignores
    // case would give a, b, H.
    EXPECT_EQ(members, (std::vector<std::string>{"H", "a", "b"}));
    EXPECT_EQ(h.sent[0].method, "proxy.list");
    EXPECT_TRUE(buildGroups(ComputeGroupsState{}).empty());
}

TEST_F(ControllerTest, SetupSourcesAskTheCoreThroughTheController) {
    h.answers = {base::Json::parse(R"({"config":{"rule":[1],"mode":"rule"},"digest":"d",
            "match-rules":["MATCH,Auto"],"fallback-target":"","proxies":2,"proxy-groups":1,
            "rules":3})"),
                 base::Json::parse(R"({"rule":["MATCH,DIRECT"],"proxies":[]})")};
    CoreSetupSources sources(controller);
    ProfileSetupInput in;
    in.profileId = 4;
    auto base = loop.run(getProfile(in, sources));
    ASSERT_TRUE(base.base);
    EXPECT_EQ(base.base->path, (home / "profiles" / "4.yaml").string());
    // The answer leaves fallback-target empty, so the target comes from the match rule:
    // "MATCH,Auto" gives "Auto".
    EXPECT_EQ(base.base->fallbackTarget, "Auto");
    // Asking for the full profile switches from profile.base to config.read, so the result has no
    // base part.
    in.preferFull = true;
    auto full = loop.run(getProfile(in, sources));
    EXPECT_FALSE(full.base);
    // One core call per getProfile shows that neither form also fetches the other.
    ASSERT_EQ(h.sent.size(), 2u);
    EXPECT_EQ(h.sent[0].method, "profile.base");
    EXPECT_EQ(h.sent[1].method, "config.read");
    EXPECT_EQ(h.sent[1].arguments["path"], (home / "profiles" / "4.yaml").string());
    // Without the account's answers: no chain, not allowed, no safe mode.
    EXPECT_EQ(loop.run(sources.socks5Chain()), std::nullopt);
    EXPECT_FALSE(sources.socks5ChainAllowed());
    EXPECT_FALSE(sources.safeMode());
}

}  // namespace
}  // namespace velquin
