/*
 * Rebuilds a JSON object from the parts that a caller's check accepts and collects the paths of
 * those left out. salvageObject starts with an empty root; Salvager adds one part at a time and
 * has the whole root checked after each. A refused object or array is emptied in place and
 * refilled piece by piece, with entries and items calling each other for nested values. A
 * per-thread depth, raised by ProbingScope during the trials, keeps logDiscarded quiet for
 * decoders that salvage within a trial.
 */
#include "app/common/util/converter.h"

namespace velquin::detail {

int& salvageProbingDepth() {
    thread_local int depth = 0;
    return depth;
}

void logDiscarded(const std::string& text) {
    if (salvageProbingDepth() < 1)
        commonPrint.log(text, base::LogLevel::warning);
}

std::string joinPaths(const std::vector<std::string>& paths) {
    std::string out;
    for (const auto& p : paths) {
        if (!out.empty())
            out += ", ";
        out += p;
    }
    return out;
}

namespace {

// The rebuilt document lives in one place (`root`); each candidate is placed where it
// belongs among the parts kept so far and the whole root is judged, so nothing is copied
// per probe beyond what the decoder itself does.
class Salvager {
public:
    Salvager(const std::function<bool(const Json&)>& accepts, Json& root)
        : accepts_(accepts), root_(root) {}

    // If d alone is refused in {"a":1,"b":{"c":2,"d":"x"}}, a is kept, b fails as a whole and
    // restarts as {}, c goes back in, and d is erased and recorded as "b.d".
    void entries(const Json& source, Json& target, const std::string& prefix,
                 std::vector<std::string>& discarded) {
        for (auto it = source.begin(); it != source.end(); ++it) {
            std::string path = prefix.empty() ? it.key() : prefix + "." + it.key();
            target[it.key()] = it.value();
            if (accepts_(root_))
                continue;
            std::vector<std::string> inner;
            bool kept = false;
            if (it->is_object() || it->is_array()) {
                // The reference stays valid during the recursion, which adds to slot and not to
                // target.
                Json& slot = target[it.key()];
                slot = it->is_object() ? Json::object() : Json::array();
                if (it->is_object())
                    entries(*it, slot, path, inner);
                else
                    items(*it, slot, path, inner);
                // A container left empty is dropped even if the check would take it. The check
                // runs again because the last inner part may have been refused and removed.
                kept = !slot.empty() && accepts_(root_);
            }
            if (kept) {
                // Inner paths are reported when the container survives; otherwise its own path
                // stands for them all.
                discarded.insert(discarded.end(), inner.begin(), inner.end());
            } else {
                target.erase(it.key());
                discarded.push_back(path);
            }
        }
    }

    void items(const Json& source, Json& target, const std::string& path,
               std::vector<std::string>& discarded) {
        for (std::size_t i = 0; i < source.size(); ++i) {
            const Json& item = source[i];
            // The index is the position in the source, so it still names the stored item after
            // earlier ones were dropped.
            std::string itemPath = path + "[" + std::to_string(i) + "]";
            target.push_back(item);
            if (accepts_(root_))
                continue;
            std::vector<std::string> inner;
            bool kept = false;
            if (item.is_object() || item.is_array()) {
                Json& slot = target.back();
                slot = item.is_object() ? Json::object() : Json::array();
                if (item.is_object())
                    entries(item, slot, itemPath, inner);
                else
                    items(item, slot, itemPath, inner);
                kept = !slot.empty() && accepts_(root_);
            }
            if (kept) {
                discarded.insert(discarded.end(), inner.begin(), inner.end());
            } else {
                target.erase(target.size() - 1);
                discarded.push_back(itemPath);
            }
        }
    }

private:
    // Both references point to objects that must outlive the Salvager; salvageObject keeps them
    // alive for the whole run.
    const std::function<bool(const Json&)>& accepts_;
    Json& root_;
};

}  // namespace

Json salvageObject(const Json& object, const std::function<bool(const Json&)>& accepts,
                   std::vector<std::string>& discarded) {
    Json root = Json::object();
    Salvager salvager(accepts, root);
    salvager.entries(object, root, "", discarded);
    // The result may be empty or still lack something required; decodeSalvaging decodes it once
    // more and lets that error through.
    return root;
}

}  // namespace velquin::detail
