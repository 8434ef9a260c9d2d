// The stand-in core's configuration check accepts what the app's build produces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/common/profile_build.h"
#include "app/common/yaml.h"
#include "tools/fake-core/fake_core.h"

namespace {

using namespace velquin;
namespace fs = std::filesystem;

TEST(FakeCoreAcceptsBuild, EveryKindOfBuildValidates) {
    boost::asio::io_context io;
    fakecore::FakeCore core(io, fs::temp_directory_path() / "velquin-accepts-build.sock", {});
    fs::path dir =
        fs::temp_directory_path() / ("velquin-accepts-build-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    std::vector<MakeRealProfileState> states;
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
    const std::string nodes =
        "proxies:\n  - {name: PROXY, type: ss, server: a, port: 1, cipher: aes-128-gcm, "
        "password: p}\n  - {name: n2, type: ss, server: b, port: 2, cipher: aes-128-gcm, "
        "password: p}\n";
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
        fakecore::Json answer = core.handle("config.validate", {{"path", file.string()}});
        EXPECT_TRUE(answer.is_null()) << answer.dump() << "\n" << result.yaml;
    }
    fs::remove_all(dir);
}

}  // namespace
