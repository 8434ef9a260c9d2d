/*
 * Builds the key index of one locale's catalogue and evaluates its entries. A packed catalogue is
 * first expanded into entries the object owns; after that both kinds work alike, with find giving
 * an entry and evaluate turning it into text.
 */
#include "app/l10n/intl/message_lookup.h"

#include <string>

namespace velquin::intl {

MessageLookup::MessageLookup(QString localeName, std::span<const CatalogueEntry> entries)
    : localeName_(std::move(localeName)), entries_(entries) {
    index_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // With a duplicate key the first entry wins, as emplace keeps what is there. The index
        // holds views, so the key characters must outlive this object.
        index_.emplace(entries[i].key, i);
    }
}

namespace {

std::vector<CatalogueEntry> unpack(const PackedCatalogue& catalogue) {
    std::vector<CatalogueEntry> entries;
    entries.reserve(catalogue.entries.size());
    for (const PackedEntry& e : catalogue.entries) {
        CatalogueEntry entry;
        entry.key = catalogue.keys.substr(e.keyAt, e.keySize);
        if (e.function == 0) {
            entry.text = catalogue.texts.substr(e.textAt, e.textSize);
        } else {
            // Places are stored plus one, so 1 selects functions[0].
            entry.fn = catalogue.functions[e.function - 1u];
            entry.arity = e.arity;
        }
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

MessageLookup::MessageLookup(QString localeName, const PackedCatalogue& catalogue)
    : MessageLookup(std::move(localeName), std::span<const CatalogueEntry>()) {
    unpacked_ = unpack(catalogue);
    // The span points into this object's own vector, which must not change size afterwards.
    entries_ = unpacked_;
    index_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        index_.emplace(entries_[i].key, i);
    }
}

const CatalogueEntry* MessageLookup::find(std::string_view key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

QString MessageLookup::evaluate(const CatalogueEntry& entry, const MessageArgs& args) {
    if (entry.isPlain()) {
        // Nothing is copied: the string refers to the catalogue's characters, which must outlive
        // it.
        return QString::fromRawData(reinterpret_cast<const QChar*>(entry.text.data()),
                                    static_cast<qsizetype>(entry.text.size()));
    }
    if (static_cast<int>(args.size()) != entry.arity) {
        throw MessageArgumentCountError("message " + std::string(entry.key) + " takes " +
                                        std::to_string(entry.arity) + " arguments, got " +
                                        std::to_string(args.size()));
    }
    return entry.fn(args);
}

}  // namespace velquin::intl
