// The stand-in core's configuration check accepts what the app's build produces.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/common/profile_build.h"
#include "app/common/util/yaml.h"
#include "base/testing/run_command.h"
#include "base/testing/scoped_temp_dir.h"
#include "tools/fake-core/fake_core.h"

namespace {

using namespace velquin;
namespace fs = std::filesystem;

TEST(FakeCoreAcceptsBuild, EveryKindOfBuildValidates) {
    boost::asio::io_context io;
    fakecore::FakeCore core(io, fs::temp_directory_path() / "velquin-accepts-build.sock", {});
    const base::ScopedTempDir dir("velquin-accepts-build");

    std::vector<MakeRealProfileState> states;
    // The change runs after the defaults are set, so a case can override them as well as add to
    // them.
    auto add = [&](const std::string& yaml, auto change) {
        MakeRealProfileState s;
        s.profilesPath = (dir / "profiles").string();
        s.profileId = 7;
        s.rawConfig = yamlToJson(yaml);
        s.realPatchConfig.secret = "x";
        change(s);
        states.push_back(std::move(s));
    };
    auto none = [](MakeRealProfileState&) {};
    // Lists two nodes and no groups or rules, so the cases below start from a profile that leaves
    // those out.
    const std::string nodes =
        "proxies:\n  - {name: PROXY, type: ss, server: a, port: 1, cipher: aes-128-gcm, "
        "password: p}\n  - {name: n2, type: ss, server: b, port: 2, cipher: aes-128-gcm, "
        "password: p}\n";
    // Empty text stands for a profile with nothing in it.
    add("", none);
    add(nodes, none);
    add(nodes, [](auto& s) { s.fallbackTarget = "Auto"; });
    add(nodes + "rules:\n  - 'DOMAIN,a.com,DIRECT'\n", [](auto& s) {
        s.domainRoutes.set("example.com", DomainRoute::proxy);
        s.domainRoutes.set("*.example.org", DomainRoute::direct);
        s.domainRoutesExpireAt = 1767225600;
        s.realPatchConfig.hosts.set("h.lan", "10.0.0.1,10.0.0.2");
        s.appendSystemDns = true;
        s.bypassPrivateRoute = true;
    });
    add(nodes, [](auto& s) {
        s.socks5Chain = {true, "exit.example", 1080, "u", "p"};
        s.socks5ChainAllowed = true;
    });
    add(nodes, [](auto& s) { s.socks5Chain = Socks5ChainConfig::unreadable(); });

    for (const auto& state : states) {
        ProfileBuildResult result = makeRealProfile(state);
        fs::path file = dir / "config.yaml";
        writeCoreConfigFile(file, result.yaml);
        // A null answer means the file was accepted; otherwise the answer is printed as the
        // reason.
        fakecore::Json answer = core.handle("config.validate", {{"path", file.string()}});
        EXPECT_TRUE(answer.is_null()) << answer.dump() << "\n" << result.yaml;
    }
}

// The developer command prints the mode, the counts and the digest, then "---" and the YAML.
TEST(FakeCoreAcceptsBuild, DeveloperCommandOutputValidates) {
    boost::asio::io_context io;
    fakecore::FakeCore core(io, fs::temp_directory_path() / "velquin-accepts-dev.sock", {});
    const base::ScopedTempDir dir("velquin-accepts-dev");
    // The temporary stream closes at the end of the statement, so the command finds a complete
    // file.
    std::ofstream(dir / "P.yaml") << "proxies:\n  - {name: a, type: ss, server: s, port: 443}\n"
                                     "proxy-groups:\n  - {name: Line, type: select, proxies: [a]}\n"
                                     "rules:\n  - MATCH,Line\n";
    std::ofstream(dir / "C.json") << R"({"patchClashConfig":{"mixed-port":7891}})";
    for (const char* mode : {"base", "full"}) {
        std::string command = std::string(VELQUIN_DEV_PATH) + " build --profile " +
                              (dir / "P.yaml").string() + " --config " + (dir / "C.json").string() +
                              " --mode " + mode;
        const base::CommandOutput run = base::runCommand(command);
        const std::string& out = run.text;
        // The remaining checks take the output apart, so a failed command ends the test here.
        ASSERT_EQ(run.status, 0) << out;
        EXPECT_EQ(out.rfind(std::string("mode: ") + mode + "\n", 0), 0u) << out;
        EXPECT_NE(out.find("\nmd5: "), std::string::npos);
        // The separator "\n---\n" is five characters long, so adding 5 lands on the first
        // character of the YAML.
        std::string yaml = out.substr(out.find("\n---\n") + 5);
        // P.yaml sets no port, so 7891 can only have come from C.json.
        EXPECT_NE(yaml.find("mixed-port: 7891"), std::string::npos);
        std::ofstream(dir / "config.yaml") << yaml;
        fakecore::Json answer =
            core.handle("config.validate", {{"path", (dir / "config.yaml").string()}});
        EXPECT_TRUE(answer.is_null()) << answer.dump() << "\n" << yaml;
    }
}

}  // namespace
