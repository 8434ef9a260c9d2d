#include "app/models/mitm_module.h"

namespace velquin {

base::Json MitmRules::toJson() const {
    return base::Json{{"hostname", hostname},
                      {"url-rewrite", urlRewrite},
                      {"header-rewrite", headerRewrite},
                      {"body-rewrite", bodyRewrite},
                      {"map-local", mapLocal},
                      {"script", script}};
}

MergedMitm mergeMitmModules(const std::vector<std::string>& hostnames,
                            const std::vector<MitmModuleContent>& modules) {
    MergedMitm out;
    auto append = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    out.rules.hostname = hostnames;
    for (const auto& m : modules)
        append(out.rules.hostname, m.hostname);
    for (const auto& m : modules)
        append(out.rules.hostname, m.extraHostname);
    for (const auto& m : modules) {
        append(out.rules.urlRewrite, m.urlRewrite);
        append(out.rules.headerRewrite, m.headerRewrite);
        append(out.rules.bodyRewrite, m.bodyRewrite);
        append(out.rules.mapLocal, m.mapLocal);
        append(out.rules.script, m.script);
        append(out.extraRules, m.rules);
    }
    return out;
}

}  // namespace velquin
