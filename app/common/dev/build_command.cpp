// velquin-dev build: runs the core configuration build over a profile file and a settings
// file, as the setup command would, and prints the counts, the digest and the YAML.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/common/dev/local_profile_base.h"
#include "app/common/platform_api_exception.h"
#include "app/common/profile_build.h"
#include "app/common/profile_ext.h"
#include "app/common/profile_setup.h"
#include "app/common/util/yaml.h"
#include "base/virtual_loop.h"
#include "bridge/native_bridge.h"
#include "tools/velquin-dev/command.h"

namespace velquin {
namespace {

// A limit of 0 means no limit. The size is asked before any content is read, so an oversized file
// is refused without being loaded. The error_code overload keeps a failed size query from
// throwing, and the comparison is then skipped.
std::string readFile(const std::string& path, uint64_t limit = 0) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::error_code ec;
    // A profile is checked as an import checks it: the same limit, the same words.
    if (const auto size = std::filesystem::file_size(path, ec); limit > 0 && !ec && size > limit)
        throw std::runtime_error(profileTooLargeText(size).toStdString());
    // An empty file inserts no characters, which sets failbit on this stream, yet str() still
    // returns an empty string, so empty input is no error here.
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Answers what getProfile asks for from data already in memory, so the build needs no running
// core. The id parameters are ignored: whichever id is asked for, the one profile given on the
// command line comes back.
class LocalSources : public ProfileSetupSources {
public:
    // Settings are read only during construction and no reference to them is stored. Without a
    // socks5Chain member chain_ stays empty, which is how the build learns that there is none.
    LocalSources(std::string text, Json profile, std::string path, const Json& settings)
        : text_(std::move(text)), profile_(std::move(profile)), path_(std::move(path)) {
        if (const Json* c = base::findMember(settings, "socks5Chain"))
            chain_ = Socks5ChainConfig::fromJson(*c);
        allowed_ = settings.value("socks5ChainAllowed", false);
        safeMode_ = settings.value("safeMode", false);
    }
    // Needs both forms of the profile: the digest is taken over the raw text, while the counts and
    // MATCH rules come from the parsed JSON. The config in this answer has its rules removed.
    base::Task<ProfileBaseAnswer> getProfileBase(int64_t) override {
        co_return localProfileBase(text_, profile_, path_);
    }
    // Unlike getProfileBase, this hands out the whole profile with its rules.
    base::Task<Json> readConfig(int64_t) override { co_return profile_; }
    base::Task<std::optional<Socks5ChainConfig>> socks5Chain() override { co_return chain_; }
    bool socks5ChainAllowed() override { return allowed_; }
    bool safeMode() override { return safeMode_; }
    // The namespace qualifier is needed: the bare name would find this member first and call
    // itself without end.
    ScriptEvaluator& scriptEvaluator() override { return velquin::scriptEvaluator(); }

private:
    std::string text_;
    Json profile_;
    std::string path_;
    std::optional<Socks5ChainConfig> chain_;
    bool allowed_ = false;
    bool safeMode_ = false;
};

// A missing key or a value that is not an array gives an empty list. The order of the lines is
// kept.
std::vector<Rule> rulesOf(const Json& settings, const char* key) {
    std::vector<Rule> out;
    if (const Json* list = base::findMember(settings, key); list && list->is_array())
        for (const auto& line : *list)
            out.push_back(Rule::parse(line.get<std::string>()));
    return out;
}

}  // namespace
}  // namespace velquin

// Exits with 2 for a bad command line, 1 when reading or building fails, and 0 otherwise.
VELQUIN_DEV_COMMAND(build,
                    "build --profile P.yaml [--config C.json] [--mode base|full] [--script S.js]\n"
                    "              build the core configuration; C.json may hold patchClashConfig, "
                    "overrides, addedRules, matchTarget, domainRoutes, domainRoutesExpireAt, "
                    "socks5Chain, socks5ChainAllowed, safeMode, bypassPrivateRoute, "
                    "appendSystemDns, authentication, profileId; S.js defines main(config); "
                    "P.yaml may hold up to 16 MiB") {
    using namespace velquin;
    std::string profilePath;
    std::string configPath;
    std::string scriptPath;
    std::string mode = "base";
    for (size_t i = 0; i < args.size(); ++i) {
        // Advances the loop's own index, so the value is not read again as an option. With "--mode
        // full" at positions 2 and 3, it returns args[3] and leaves i at 3, and the loop goes on
        // at 4.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw std::invalid_argument(args[i] + " needs a value");
            return args[++i];
        };
        // Option errors are caught here, apart from the build's handler below, so that they exit
        // with 2 and not 1.
        try {
            if (args[i] == "--profile")
                profilePath = value();
            else if (args[i] == "--config")
                configPath = value();
            else if (args[i] == "--script")
                scriptPath = value();
            else if (args[i] == "--mode")
                mode = value();
            else
                throw std::invalid_argument("unknown option " + args[i]);
        } catch (const std::exception& e) {
            ctx.err << "build: " << e.what() << "\n";
            return 2;
        }
    }
    // Checked after the loop, so options may come in any order; when one is repeated, the last
    // value counts.
    if (profilePath.empty() || (mode != "base" && mode != "full")) {
        ctx.err << "usage: velquin-dev build --profile P.yaml [--config C.json] "
                   "[--mode base|full] [--script S.js]\n";
        return 2;
    }
    try {
        // Only the profile is read with a limit; the settings and the script use the default of 0.
        std::string text = readFile(profilePath, kMaxProfileBytes);
        // The raw text is checked before it reaches the YAML parser, and a problem found here
        // becomes the error message.
        if (std::optional<QString> problem = profileTextProblem(text))
            throw std::runtime_error(problem->toStdString());
        Json profile = yamlToJson(text);
        // Without --config the settings are an empty object, so the lookups below fall back to
        // their defaults.
        Json settings = configPath.empty() ? Json::object() : base::parseJson(readFile(configPath));
        ProfileSetupInput input;
        // The default's type decides the type that is read, so int64_t{1} keeps a large id from
        // being narrowed to int.
        input.profileId = settings.value("profileId", int64_t{1});
        if (const Json* pc = base::findMember(settings, "patchClashConfig"))
            input.coreSettings = PatchClashConfig::fromJson(*pc);
        if (const Json* ov = base::findMember(settings, "overrides"))
            input.overrides = ProfileOverrides::fromJson(*ov);
        input.addedRules = rulesOf(settings, "addedRules");
        if (auto target = base::getString(settings, "matchTarget"))
            input.matchTarget = *target;
        // decodeDomainRoutes takes text, so the parsed member is written out as JSON again.
        if (const Json* routes = base::findMember(settings, "domainRoutes"))
            input.domainRouting.routes = decodeDomainRoutes(base::dumpCompact(*routes));
        input.domainRouting.expiresAt = base::getInt(settings, "domainRoutesExpireAt");
        input.bypassPrivateRoute = settings.value("bypassPrivateRoute", false);
        input.appendSystemDns = settings.value("appendSystemDns", false);
        if (const Json* auth = base::findMember(settings, "authentication"))
            input.authentication = auth->get<std::vector<std::string>>();
        input.defaultUA = settings.value("defaultUA", std::string("velquin-dev"));
        // With --home /tmp/h the profiles path is /tmp/h/profiles; without it, a fixed folder name
        // under the temporary directory is used.
        std::filesystem::path home =
            ctx.home ? *ctx.home : std::filesystem::temp_directory_path() / "velquin-dev-build";
        input.profilesPath = (home / "profiles").string();
        // This is a preference, not an order: in base mode the result may still come back without
        // a base, which is handled after the output.
        input.preferFull = mode == "full";
        if (!scriptPath.empty())
            input.script = readFile(scriptPath);
        // getProfile receives this object by reference, so it must live until loop.run has
        // returned.
        LocalSources sources(text, profile, profilePath, settings);
        base::VirtualLoop loop;
        // The bridge's initialisation runs to its end before the build is started.
        loop.run(NativeBridge::init());
        ProfileSetupResult result = loop.run(getProfile(std::move(input), sources));
        ctx.out << "mode: " << (result.base ? "base" : "full") << "\n";
        ctx.out << "groups: " << result.counts.groups << "\nproxies: " << result.counts.proxies
                << "\nrules: " << result.counts.rules << "\n";
        // The YAML comes last, after a line of three dashes, so a reader can split the summary
        // from the configuration at the first such line.
        ctx.out << "md5: " << result.md5 << "\n---\n" << result.yaml;
        // This is a note, not a failure: the YAML has been printed and the exit code stays 0.
        if (mode == "base" && !result.base)
            ctx.err << "build: the settings need the whole configuration (full mode)\n";
    } catch (const std::exception& e) {
        ctx.err << "build: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
