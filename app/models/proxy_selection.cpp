#include "app/models/proxy_selection.h"

#include <algorithm>

#include "base/strings.h"

namespace velquin {

namespace {

// The first of the candidates that is not blank, trimmed; the empty text when none is.
std::string firstValid(std::initializer_list<const std::optional<std::string>*> candidates) {
    for (const auto* c : candidates) {
        if (*c) {
            std::string t(base::trimAscii(**c));
            if (!t.empty()) {
                return t;
            }
        }
    }
    return "";
}

// Decodes one UTF-8 sequence at i; a malformed byte stands for itself.
uint32_t nextCodePoint(const std::string& s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return b;
    }
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Orders code points as their UTF-16 code units order: the lead surrogate of a
// supplementary character sorts below U+E000..U+FFFF.
uint32_t utf16Key(uint32_t cp) {
    if (cp < 0x10000) {
        return cp << 16;
    }
    cp -= 0x10000;
    return ((0xD800 + (cp >> 10)) << 16) | (0xDC00 + (cp & 0x3FF));
}

}  // namespace

const std::string* selectedFor(const SelectedMap& map, const std::string& group) {
    for (const auto& [g, p] : map) {
        if (g == group) {
            return &p;
        }
    }
    return nullptr;
}

std::string toString(const SelectedProxyState& s) {
    return "SelectedProxyState(proxyName: " + s.proxyName +
           ", group: " + (s.group ? "true" : "false") +
           ", testUrl: " + (s.testUrl ? *s.testUrl : std::string("null")) + ")";
}

GroupIndex::GroupIndex(const std::vector<Group>& groups) : groups_(&groups) {
    byName_.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        byName_.insert_or_assign(groups[i].name, i);
    }
}

const Group* GroupIndex::find(const std::string& name) const {
    auto it = byName_.find(name);
    if (it == byName_.end() || it->second >= groups_->size()) {
        return nullptr;
    }
    const Group& group = (*groups_)[it->second];
    return group.name == name ? &group : nullptr;
}

bool isBuiltInOutbound(const std::string& name) {
    return name == "DIRECT" || name == "REJECT" || name == "REJECT-DROP" || name == "COMPATIBLE";
}

bool platformProxyUsable(const Proxy& proxy, const std::vector<Group>& groups,
                         const std::unordered_set<std::string>& visited) {
    return platformProxyUsable(proxy, GroupIndex(groups), visited);
}

bool platformProxyUsable(const Proxy& proxy, const GroupIndex& index,
                         const std::unordered_set<std::string>& visited) {
    if (isBuiltInOutbound(proxy.name)) {
        return false;
    }
    std::string type = base::toLowerAscii(proxy.type);
    if (type == "direct" || type == "reject" || type == "rejectdrop") {
        return false;
    }
    const Group* group = index.find(proxy.name);
    if (!group) {
        return true;
    }
    if (visited.count(proxy.name)) {
        return false;
    }
    auto inner = visited;
    inner.insert(proxy.name);
    for (const auto& member : group->all) {
        if (platformProxyUsable(member, index, inner)) {
            return true;
        }
    }
    return false;
}

std::string delayTestKey(const std::string& testUrl, const std::string& proxyName) {
    std::string key = testUrl;
    key.push_back('\0');
    key += proxyName;
    return key;
}

SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& start,
                                             const GroupIndex& index,
                                             const SelectedMap& selectedMap) {
    SelectedProxyState state = start;
    std::unordered_set<std::string> visited;
    while (true) {
        if (state.proxyName.empty()) {
            return state;
        }
        SelectedProxyState candidate{state.proxyName, true, state.testUrl};
        const Group* group = index.find(state.proxyName);
        // A group met twice means groups select each other; stop there.
        if (!group || !visited.insert(group->name).second) {
            return candidate;
        }
        const std::string* remembered = selectedFor(selectedMap, group->name);
        std::string selected = getCurrentSelectedName(*group, remembered ? *remembered : "");
        if (selected.empty()) {
            return candidate;
        }
        state = SelectedProxyState{selected, true, group->testUrl};
    }
}

SelectedProxyState getRealSelectedProxyState(const SelectedProxyState& state,
                                             const std::vector<Group>& groups,
                                             const SelectedMap& selectedMap) {
    return getRealSelectedProxyState(state, GroupIndex(groups), selectedMap);
}

SelectedProxyState computeRealSelectedProxyState(const std::string& name,
                                                 const std::vector<Group>& groups,
                                                 const SelectedMap& selectedMap) {
    return getRealSelectedProxyState(SelectedProxyState{name, false, std::nullopt}, groups,
                                     selectedMap);
}

namespace {

DelayState delayStateOf(const DelayMap& delayMap, const GroupIndex& index,
                        const std::string& proxyName, const SelectedMap& selectedMap,
                        const std::optional<std::string>& testUrl) {
    SelectedProxyState real = getRealSelectedProxyState(
        SelectedProxyState{proxyName, false, std::nullopt}, index, selectedMap);
    std::string url = firstValid({&real.testUrl, &testUrl});
    int64_t delay = 0;
    if (auto byUrl = delayMap.find(url); byUrl != delayMap.end()) {
        if (auto it = byUrl->second.find(real.proxyName); it != byUrl->second.end()) {
            delay = it->second.value_or(0);
        }
    }
    return DelayState{delay, real.group};
}

}  // namespace

DelayState computeProxyDelayState(const DelayMap& delayMap, const std::vector<Group>& groups,
                                  const std::string& proxyName, const SelectedMap& selectedMap,
                                  const std::optional<std::string>& testUrl) {
    return delayStateOf(delayMap, GroupIndex(groups), proxyName, selectedMap, testUrl);
}

int compareUtf16(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[j]);
        if (ca < 0x80 && cb < 0x80) {
            if (ca != cb) {
                return ca < cb ? -1 : 1;
            }
            ++i;
            ++j;
            continue;
        }
        uint32_t ka = utf16Key(nextCodePoint(a, i));
        uint32_t kb = utf16Key(nextCodePoint(b, j));
        if (ka != kb) {
            return ka < kb ? -1 : 1;
        }
    }
    if (i < a.size()) {
        return 1;
    }
    return j < b.size() ? -1 : 0;
}

std::vector<Proxy> sortOfName(const std::vector<Proxy>& proxies) {
    std::vector<Proxy> out = proxies;
    std::stable_sort(out.begin(), out.end(), [](const Proxy& x, const Proxy& y) {
        return compareUtf16(x.name, y.name) < 0;
    });
    return out;
}

std::vector<Proxy> sortOfDelay(const std::vector<Proxy>& proxies, const GroupIndex& index,
                               const DelayMap& delayMap, const SelectedMap& selectedMap,
                               const std::string& testUrl) {
    std::optional<std::string> url = testUrl;
    std::vector<std::pair<DelayState, std::size_t>> keyed;
    keyed.reserve(proxies.size());
    for (std::size_t i = 0; i < proxies.size(); ++i) {
        keyed.emplace_back(delayStateOf(delayMap, index, proxies[i].name, selectedMap, url), i);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return compareTo(x.first, y.first) < 0; });
    std::vector<Proxy> out;
    out.reserve(proxies.size());
    for (const auto& [state, i] : keyed) {
        out.push_back(proxies[i]);
    }
    return out;
}

std::vector<Group> computeSort(const std::vector<Group>& groups, ProxiesSortType sortType,
                               const DelayMap& delayMap, const SelectedMap& selectedMap,
                               const std::optional<std::string>& defaultTestUrl) {
    if (sortType == ProxiesSortType::none) {
        return groups;
    }
    GroupIndex index(groups);
    std::vector<Group> out;
    out.reserve(groups.size());
    for (const auto& group : groups) {
        Group sorted = group;
        if (sortType == ProxiesSortType::name) {
            sorted.all = sortOfName(group.all);
        } else {
            std::string url = firstValid({&group.testUrl, &defaultTestUrl});
            sorted.all = sortOfDelay(group.all, index, delayMap, selectedMap, url);
        }
        out.push_back(std::move(sorted));
    }
    return out;
}

}  // namespace velquin
