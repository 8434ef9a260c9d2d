#pragma once
// One locale's message catalogue: the keys in order, each with a plain text or a message
// function. Catalogues are tables of the program, built once on first use.

#include "app/l10n/intl/message_args.h"

#include <QString>

#include <cstdint>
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

// A catalogue as the generator writes it: each entry's key and text as places in one blob of
// keys and one of texts, its function as a place in a short table. Without pointers, the tables
// of the locales not in use are neither relocated nor read when the program loads.
struct PackedEntry {
    std::uint32_t keyAt;
    std::uint32_t textAt;
    std::uint16_t keySize;
    std::uint16_t textSize;
    std::uint16_t function;  // 0 for a plain text, else the place in `functions` plus one
    std::uint8_t arity;
};

struct PackedCatalogue {
    std::span<const PackedEntry> entries;
    std::string_view keys;
    std::u16string_view texts;
    std::span<const MessageFunction> functions;
};

class MessageLookup {
public:
    MessageLookup(QString localeName, std::span<const CatalogueEntry> entries);
    // Unpacks the catalogue's entries once, when the locale is first used.
    MessageLookup(QString localeName, const PackedCatalogue& catalogue);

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
    std::vector<CatalogueEntry> unpacked_;
    std::span<const CatalogueEntry> entries_;
    std::unordered_map<std::string_view, std::size_t> index_;
};

}  // namespace velquin::intl
