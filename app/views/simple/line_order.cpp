/*
 * Reads country, title, route and tag out of a raw line name, and lets a catalog record take
 * precedence where the caller passes one. For a title, a leading flag is dropped, a protocol
 * suffix ends the text, and the hyphens and underscores before it become the separator that later
 * steps split on. The line's rate and the update time are formatted here too.
 */
#include "app/views/simple/line_order.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "app/l10n/app_localizations.h"

namespace velquin {

namespace {

// simpleLineTitle inserts this text, and simpleLineName and simpleLineRoute split on it, so the
// three must keep sharing it.
const QString kSeparator = QStringLiteral(" \u00B7 ");

// Dart-like `\s` over all Unicode white space; `\z` where the pattern means the end of the text.
const QRegularExpression& leadingFlag() {
    // The range holds the regional indicator letters, two of which make a flag; group 1 leaves out
    // the white space around them.
    static const QRegularExpression re(QStringLiteral("^\\s*([\\x{1F1E6}-\\x{1F1FF}]{2})\\s*"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& relayWord() {
    static const QRegularExpression re(
        QStringLiteral("^(中转|relay)\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& directWord() {
    static const QRegularExpression re(
        QStringLiteral("^(直连|direct)\\z"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString withoutLeadingFlag(const QString& name) {
    const QRegularExpressionMatch m = leadingFlag().match(name);
    if (!m.hasMatch())
        return name;
    return name.mid(m.capturedEnd());
}

}  // namespace

std::optional<QString> simpleLineCountry(const QString& name) {
    const QRegularExpressionMatch m = leadingFlag().match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const QList<uint> points = m.captured(1).toUcs4();
    if (points.size() != 2)
        return std::nullopt;
    QString code;
    // Regional indicators follow the alphabet: U+1F1EF is 127471, and 127471 - 127397 = 74, the
    // letter J.
    for (const uint p : points)
        code.append(QChar(static_cast<char16_t>(p - 127397)));
    return code;
}

QString simpleLineTitle(const QString& name) {
    const QString rest = withoutLeadingFlag(name);
    // The delimiter after the protocol word keeps "-ssd" from matching as "-ss".
    // "Tokyo-01-vless-443" gives "Tokyo · 01"; a name without a suffix keeps its hyphens, and so
    // does one that starts with the suffix, which would leave an empty title.
    static const QRegularExpression suffix(
        QStringLiteral("[-_](?:vless|vmess|reality|hysteria2?|trojan|shadowsocks|ss)(?:[-_ ]|\\z)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = suffix.match(rest);
    if (!m.hasMatch() || m.capturedStart() == 0)
        return rest;
    QString title = rest.left(m.capturedStart()).trimmed();
    static const QRegularExpression separator(QStringLiteral("[-_]"));
    title.replace(separator, kSeparator);
    return title;
}

SimpleLineName simpleLineName(const QString& name) {
    const QString title = simpleLineTitle(name);
    const QStringList parts = title.split(kSeparator);
    if (parts.size() < 3)
        return {std::nullopt, title};
    return {parts.last(), parts.mid(0, parts.size() - 2).join(kSeparator)};
}

QString simpleLineLabel(const QString& name, const PlatformLine* line) {
    if (line && line->displayName)
        return QString::fromStdString(*line->displayName);
    return simpleLineName(name).name;
}

std::optional<QString> simpleLineRate(const PlatformLine* line) {
    const double rate = line ? line->rate : 1.0;
    const double hundredths = std::round(rate * 100);
    // The negated test also catches NaN. A rate of 1.004 rounds to 100 hundredths and gives no
    // text.
    if (!(hundredths > 100))
        return std::nullopt;
    QString text = QString::number(hundredths / 100, 'f', 2);
    // With two decimals always present, zeros are cut from the fraction alone: "1.50" becomes
    // "1.5" and "10.00" becomes "10".
    static const QRegularExpression zeros(QStringLiteral("\\.?0+$"));
    const QRegularExpressionMatch m = zeros.match(text);
    if (m.hasMatch())
        text.truncate(m.capturedStart());
    return text + QLatin1Char('x');
}

SimpleLineRoute simpleLineRoute(const QString& name, const PlatformLine* line) {
    const QStringList parts = simpleLineTitle(name).split(kSeparator);
    std::optional<QString> word;
    if (parts.size() >= 2)
        word = parts.last().trimmed();
    SimpleLineRoute route;
    // A record decides the route even when the name says otherwise. With neither a record nor a
    // known word, relay stays empty.
    if (line) {
        route.relay = line->relay;
    } else if (word) {
        if (directWord().match(*word).hasMatch())
            route.relay = false;
        else if (relayWord().match(*word).hasMatch())
            route.relay = true;
    }
    if (line && line->relayLabel) {
        route.label = QString::fromStdString(*line->relayLabel);
    } else if (route.relay == true && word) {
        // "Relay HK" gives the label "HK"; a bare "Relay" leaves an empty string, which is reset
        // below.
        const QRegularExpressionMatch m = relayWord().match(*word);
        if (m.hasMatch())
            route.label = QString(*word).remove(m.capturedStart(), m.capturedLength()).trimmed();
    }
    if (route.label && route.label->isEmpty())
        route.label.reset();
    return route;
}

QString simpleUpdateTime(const AppLocalizations& l10n, const DateTime& time) {
    const QDateTime local = time.toQDateTime().toLocalTime();
    const QString hm = local.toString(QStringLiteral("HH:mm"));
    // Both dates are in local time, so the switch to the dated form comes at local midnight.
    const QDate today = now().toQDateTime().toLocalTime().date();
    if (local.date() == today)
        return l10n.simpleTodayAt(hm);
    return show(local) + QLatin1Char(' ') + hm;
}

}  // namespace velquin
