#include "app/l10n/intl/message_lookup.h"

#include <string>

namespace velquin::intl {

MessageLookup::MessageLookup(QString localeName, std::span<const CatalogueEntry> entries)
    : localeName_(std::move(localeName)), entries_(entries) {
    index_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        index_.emplace(entries[i].key, i);
    }
}

const CatalogueEntry* MessageLookup::find(std::string_view key) const {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

QString MessageLookup::evaluate(const CatalogueEntry& entry, const MessageArgs& args) {
    if (entry.isPlain()) {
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
