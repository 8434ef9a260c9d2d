#include "app/providers/state/dialer_loops.h"

#include <algorithm>
#include <unordered_map>

#include "app/common/util/print.h"

namespace velquin {

namespace {

std::unordered_set<std::string> memberSet(const std::vector<DialerGroup>& groups) {
    std::unordered_set<std::string> members;
    for (const auto& g : groups) {
        if (g.proxies) {
            members.insert(g.proxies->begin(), g.proxies->end());
        }
    }
    return members;
}

}  // namespace

void setDialer(DialerMap& map, const std::string& proxy, const std::string& target) {
    for (auto& [name, t] : map) {
        if (name == proxy) {
            t = target;
            return;
        }
    }
    map.emplace_back(proxy, target);
}

bool takesInEveryProxy(const DialerGroup& group) {
    return group.includeAllProxies && group.filter.empty() && group.excludeFilter.empty() &&
           group.excludeType.empty();
}

DialerGraph::DialerGraph(const std::vector<DialerGroup>& groups, const DialerMap& dialers)
    : members_(memberSet(groups)) {
    std::unordered_map<std::string, std::size_t> position;
    auto put = [&](const std::string& name, std::vector<std::string> next) {
        auto [it, inserted] = position.emplace(name, successors_.size());
        if (inserted) {
            successors_.emplace_back(name, std::move(next));
        } else {
            successors_[it->second].second = std::move(next);
        }
    };
    std::vector<std::string> dialing;
    for (const auto& [proxy, target] : dialers) {
        if (members_.count(proxy)) {
            put(proxy, {target});
            dialing.push_back(proxy);
        }
    }
    for (const auto& g : groups) {
        std::vector<std::string> next = g.proxies.value_or(std::vector<std::string>{});
        if (takesInEveryProxy(g)) {
            next.insert(next.end(), dialing.begin(), dialing.end());
        }
        put(g.name, std::move(next));
    }
}

std::vector<int> componentsOf(const std::vector<std::vector<int>>& successors) {
    const int n = static_cast<int>(successors.size());
    std::vector<int> index(n, -1), low(n, 0), component(n, -1);
    std::vector<int> stack;
    std::vector<std::pair<int, std::size_t>> calls;  // node, next successor to look at
    int visits = 0;
    int components = 0;
    for (int root = 0; root < n; ++root) {
        if (index[root] != -1) {
            continue;
        }
        index[root] = low[root] = visits++;
        stack.push_back(root);
        calls.emplace_back(root, 0);
        while (!calls.empty()) {
            auto& [v, next] = calls.back();
            if (next < successors[v].size()) {
                int w = successors[v][next++];
                if (index[w] == -1) {
                    index[w] = low[w] = visits++;
                    stack.push_back(w);
                    calls.emplace_back(w, 0);
                } else if (component[w] == -1) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            int done = v;
            if (low[done] == index[done]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    component[w] = components;
                } while (w != done);
                ++components;
            }
            calls.pop_back();
            if (!calls.empty()) {
                int parent = calls.back().first;
                low[parent] = std::min(low[parent], low[done]);
            }
        }
    }
    return component;
}

DialLoops::DialLoops(const std::vector<DialerGroup>& groups, const DialerMap& dialers) {
    if (dialers.empty()) {
        return;
    }
    DialerGraph graph(groups, dialers);
    std::vector<std::pair<std::string, std::string>> edges;
    for (const auto& entry : dialers) {
        if (graph.members().count(entry.first)) {
            edges.push_back(entry);
        }
    }
    if (edges.empty()) {
        return;
    }

    std::unordered_map<std::string, int> number;
    auto numberOf = [&](const std::string& name) {
        auto [it, inserted] = number.emplace(name, static_cast<int>(number.size()));
        return it->second;
    };
    for (const auto& [name, next] : graph.successors()) {
        numberOf(name);
        for (const auto& s : next) {
            numberOf(s);
        }
    }
    std::vector<std::vector<int>> numbered(number.size());
    for (const auto& [name, next] : graph.successors()) {
        auto& list = numbered[number.at(name)];
        for (const auto& s : next) {
            list.push_back(number.at(s));
        }
    }

    std::vector<int> component = componentsOf(numbered);
    int count = 1 + *std::max_element(component.begin(), component.end());
    const std::size_t words = (edges.size() + 31) / 32;
    std::vector<std::vector<uint32_t>> reach(count, std::vector<uint32_t>(words, 0));
    for (std::size_t j = 0; j < edges.size(); ++j) {
        int c = component[number.at(edges[j].first)];
        reach[c][j / 32] |= uint32_t{1} << (j % 32);
    }
    std::vector<std::vector<int>> nodesOf(count);
    for (int node = 0; node < static_cast<int>(component.size()); ++node) {
        nodesOf[component[node]].push_back(node);
    }
    // Every edge between components leads to a lower number, so each reach set is final
    // before a higher component reads it.
    // Each successor component is merged once per component, however many edges lead to it.
    std::vector<int> mergedInto(count, -1);
    for (int c = 0; c < count; ++c) {
        for (int node : nodesOf[c]) {
            for (int s : numbered[node]) {
                int d = component[s];
                if (d != c && mergedInto[d] != c) {
                    mergedInto[d] = c;
                    for (std::size_t w = 0; w < words; ++w) {
                        reach[c][w] |= reach[d][w];
                    }
                }
            }
        }
    }
    for (std::size_t j = 0; j < edges.size(); ++j) {
        const auto& [proxy, target] = edges[j];
        bool loop = target == proxy;
        if (!loop) {
            auto it = number.find(target);
            loop =
                it != number.end() && (reach[component[it->second]][j / 32] >> (j % 32) & 1u) != 0;
        }
        if (loop) {
            loops_.insert(proxy);
        }
    }
}

namespace {
std::string proxyName(const nlohmann::ordered_json& definition) {
    auto it = definition.find("name");
    if (it == definition.end() || it->is_null()) {
        return "";
    }
    return it->is_string() ? it->get<std::string>() : it->dump();
}
}  // namespace

std::vector<nlohmann::ordered_json> appProxiesPayload(
    const std::vector<AppProxy>& proxies,
    const std::vector<std::pair<int64_t, std::string>>& dialers,
    const std::vector<DialerGroup>& groups) {
    auto members = memberSet(groups);
    std::unordered_map<int64_t, std::string> targetOf;
    for (const auto& [id, target] : dialers) {
        targetOf[id] = target;
    }
    DialerMap dialerMap;
    for (const auto& p : proxies) {
        std::string name = proxyName(p.definition);
        auto t = targetOf.find(p.id);
        if (members.count(name) && t != targetOf.end()) {
            setDialer(dialerMap, name, t->second);
        }
    }
    DialLoops loops(groups, dialerMap);
    std::vector<nlohmann::ordered_json> out;
    for (const auto& p : proxies) {
        std::string name = proxyName(p.definition);
        if (!members.count(name)) {
            continue;
        }
        nlohmann::ordered_json copy =
            p.definition.is_object() ? p.definition : nlohmann::ordered_json::object();
        const std::string* target = nullptr;
        for (const auto& [n, t] : dialerMap) {
            if (n == name) {
                target = &t;
            }
        }
        if (target && !loops.loops().count(name)) {
            copy["dialer-proxy"] = *target;  // an existing entry keeps its place
        } else {
            if (target) {
                commonPrint.log(
                    "Dropped the dialer of " + name + ": " + *target + " leads back to it",
                    base::LogLevel::warning);
            }
            copy.erase("dialer-proxy");
        }
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace velquin
