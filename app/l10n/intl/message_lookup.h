#pragma once
// One locale's message catalogue: the keys in order, each with a plain text or a message
// function. Catalogues are tables of the program, built once on first use.

#include "app/l10n/intl/message_args.h"

#include <QString>

#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velquin::intl {

using MessageFunction = QString (*)(const MessageArgs& args);

struct CatalogueEntry {
    std::string_view key;
    std::u16string_view text;  // the plain text; unused when fn is set
    MessageFunction fn = nullptr;
    int arity = 0;

    bool isPlain() const { return fn == nullptr; }
};

class MessageLookup {
public:
    MessageLookup(QString localeName, std::span<const CatalogueEntry> entries);

    MessageLookup(const MessageLookup&) = delete;
    MessageLookup& operator=(const MessageLookup&) = delete;

    const QString& localeName() const { return localeName_; }

    // The entry stored under a key, or null.
    const CatalogueEntry* find(std::string_view key) const;

    // The entries in catalogue order.
    std::span<const CatalogueEntry> entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }

    // Applies an entry to an argument list. A plain entry ignores the list; a message function
    // needs exactly its arguments (MessageArgumentCountError) and may raise MessageTypeError.
    static QString evaluate(const CatalogueEntry& entry, const MessageArgs& args);

private:
    QString localeName_;
    std::span<const CatalogueEntry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace velquin::intl
