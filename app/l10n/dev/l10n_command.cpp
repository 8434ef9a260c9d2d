// velquin-dev l10n: prints the text of a message key in a locale, as the app would show it.

#include "app/l10n/app_localizations.h"
#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/messages_all.h"
#include "tools/velquin-dev/command.h"

#include <charconv>
#include <exception>
#include <ostream>

namespace {

using velquin::AppLocalizations;
using ArgType = AppLocalizations::AccessorInfo::ArgType;
namespace intl = velquin::intl;

// The whole text must be a number that fits 64 bits: "12" and "-5" parse, while "12x", "+5", an
// empty text and an overflowing value give none.
std::optional<std::int64_t> parseInteger(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseReal(const std::string& text) {
    bool ok = false;
    const double value = QString::fromStdString(text).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Parses an argument for its declared type (none: undeclared); a count written as a real number
// stays real.
std::optional<intl::MessageArg> parseArg(const std::string& text, const ArgType* declared) {
    // With no declared type each of these tests is false, so the text is tried as a whole number,
    // then as a real one, and is otherwise kept as text.
    auto is = [declared](ArgType t) { return declared != nullptr && *declared == t; };
    if (is(ArgType::text)) {
        return intl::MessageArg(QString::fromStdString(text));
    }
    // Tried first for everything but declared text, so "3" becomes an integer, while "3.0" for a
    // number stays real.
    if (auto whole = parseInteger(text)) {
        return intl::MessageArg(*whole);
    }
    if (is(ArgType::integer)) {
        return std::nullopt;
    }
    // A declared value skips the real form: "1.5" stays text there, but becomes a real number when
    // undeclared.
    if (!is(ArgType::value)) {
        if (auto real = parseReal(text)) {
            return intl::MessageArg(*real);
        }
    }
    if (is(ArgType::number)) {
        return std::nullopt;
    }
    return intl::MessageArg(QString::fromStdString(text));
}

}  // namespace

VELQUIN_DEV_COMMAND(l10n, "l10n [--locale NAME] KEY [ARGS...]   print a message in a locale") {
    std::string locale = "en";
    std::vector<std::string> rest;
    // --locale may stand before, between or after the other words, and the last one given wins.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--locale") {
            if (i + 1 >= args.size()) {
                ctx.err << "l10n: --locale needs a name\n";
                return 2;
            }
            locale = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.empty()) {
        ctx.err << "usage: velquin-dev l10n [--locale NAME] KEY [ARGS...]\n";
        return 2;
    }
    const std::string& key = rest.front();
    // The English catalogue decides which keys exist and how many arguments they take, whatever
    // locale is asked for.
    const intl::CatalogueEntry* english = intl::findExact(QStringLiteral("en"))->find(key);
    if (english == nullptr) {
        ctx.err << "l10n: no message key " << key << "\n";
        return 1;
    }
    // Stays empty when no accessor has the key; its arguments are then parsed as undeclared.
    std::vector<ArgType> types;
    for (const auto& info : AppLocalizations::accessors()) {
        if (info.key == key) {
            types = info.args;
        }
    }
    intl::MessageArgs messageArgs;
    for (std::size_t i = 1; i < rest.size(); ++i) {
        // rest[0] is the key, so argument i has its type at i - 1. Surplus arguments get no type
        // and are reported by the count check below.
        auto arg = parseArg(rest[i], i - 1 < types.size() ? &types[i - 1] : nullptr);
        if (!arg) {
            ctx.err << "l10n: argument " << i << " of " << key << " must be a number\n";
            return 2;
        }
        messageArgs.push_back(std::move(*arg));
    }
    if (static_cast<int>(messageArgs.size()) != english->arity) {
        ctx.err << "l10n: " << key << " takes " << english->arity << " arguments\n";
        return 2;
    }
    const auto parsed = velquin::getLocaleForString(QString::fromStdString(locale));
    if (!parsed) {
        ctx.err << "l10n: not a locale: " << locale << "\n";
        return 2;
    }
    // Called for its effect alone: it registers the catalogue and sets the current locale that
    // lookupMessage reads.
    AppLocalizations::load(*parsed);
    try {
        auto text = intl::lookupMessage(key, messageArgs);
        // No catalogue serves the locale, or it lacks the key, so the English entry is evaluated
        // with the same arguments.
        if (!text) {
            text = intl::MessageLookup::evaluate(*english, messageArgs);
        }
        ctx.out << text->toStdString() << "\n";
    } catch (const std::exception& e) {
        ctx.err << "l10n: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
