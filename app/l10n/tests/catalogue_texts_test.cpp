// Texts whose exact characters matter: typographic marks, spaces, shared texts, and message
// functions that insert every argument.

#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/message_lookup.h"
#include "app/l10n/intl/messages_all.h"
#include "app/l10n/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

namespace velquin::intl {
namespace {

// Evaluates catalogue entries and checks the exact text, the equality of related texts, and how
// message functions use their arguments. Plain texts go through plain(), which records a failure
// and gives an empty string for an unknown key, so its caller carries on. Message functions are
// probed instead: they get marker texts first, and a MessageTypeError shows that some argument has
// to be a number. The tests for functions set the default locale before evaluating and reset it at
// the end, because there is no fixture to do it. The closing tests run tables of exact sentences
// through expectTexts().
QString plain(const char* locale, std::string_view key) {
    const CatalogueEntry* entry = findExact(QString::fromLatin1(locale))->find(key);
    EXPECT_NE(entry, nullptr) << locale << " " << key;
    return entry == nullptr ? QString() : MessageLookup::evaluate(*entry, {});
}

TEST(CatalogueTexts, KeepEveryCharacter) {
    struct Case {
        const char* locale;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"en", "connecting", "Connecting…"},
        {"en", "entries", " entries"},
        {"en", "inviteInviteeGiftLabel", "A gift for friends too: "},
        {"en", "inviteHeroTitle", "Invite friends,\nrenew for free"},
        {"en", "agentQrSaveFailed", "Couldn’t save the image"},
        {"en", "clipboardWriteFailed",
         "Couldn't copy to the clipboard. The selection may be too large"},
        {"en", "platformAuthTagline", "One tap.\nA little closer."},
        {"en", "socks5ChainHelpRoute",
         "Your device → Velquin node → Residential proxy → Overseas service"},
        {"en", "ruleTextInvalid",
         "The rule must start with a supported type, such as DOMAIN,example.com,DIRECT"},
        {"en", "checkUpdateError", "The app is already up to date"},
        {"es", "loading", "Cargando…"},
        {"es", "cacheCorrupt", "La caché está dañada. ¿Borrarla?"},
        {"es", "simpleRemainingLessOne", "Queda menos del 1 %"},
        {"es", "entries", " entradas"},
        {"es", "brandName", "Velquin VPN"},
        {"es", "subscriptionInfo", "Información del plan"},
        {"fr", "loading", "Chargement…"},
        {"fr", "cacheCorrupt", "Le cache est corrompu. Le vider\u00a0?"},
        {"fr", "lotteryUpsell", "Marre du tirage quotidien ? Passez à l’illimité"},
        {"fr", "saveChanges", "Enregistrer les modifications\u00a0?"},
        {"fr", "storeCancelOrder", "Annuler cette commande ?"},
        {"fr", "inviteInviteeGiftLabel", "Un cadeau pour vos amis aussi : "},
        {"fr", "platformGoogleDivider", "ou"},
        {"fr", "seconds", "secondes"},
        {"fr", "simpleRemainingLessOne", "Moins de 1 % restant"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plain(c.locale, c.key), QString::fromUtf8(c.text)) << c.locale << " " << c.key;
    }
    // The lengths prove that the ellipsis is one character: "Connecting" has 10 letters and the
    // mark adds 1, giving 11, where three dots would give 13.
    EXPECT_EQ(plain("en", "connecting").size(), 11);
    EXPECT_EQ(plain("es", "loading").size(), 9);
    EXPECT_EQ(plain("fr", "loading").size(), 11);
}

// The table beside the catalogue holds the English texts that the screens are specified with.
TEST(CatalogueTexts, EnglishGivesEveryQuotedText) {
    QFile file(QStringLiteral(VELQUIN_SOURCE_DIR "/app/l10n/intl/data/quoted-en.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    int rows = 0;
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        const qsizetype tab = line.indexOf(u'\t');
        // This rejects both a row without a tab, where indexOf() gives -1, and a row with an empty
        // key, where it gives 0.
        ASSERT_GT(tab, 0) << line.toStdString();
        const std::string key = line.left(tab).toStdString();
        QString quoted = line.mid(tab + 1);
        // A row takes one line of the file, so a line break inside a text is written as a
        // backslash and an n and is turned back here.
        quoted.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // plain() passes no arguments, so the table can only name entries that have none.
        EXPECT_EQ(plain("en", key), quoted) << key;
        ++rows;
    }
    // Without this, a file holding nothing but comments would pass with no text compared.
    EXPECT_GT(rows, 0);
}

TEST(CatalogueTexts, SharedTextsAreEqualAndBannerTitlesMatchTheirHeroTitles) {
    // The first key of a group is the reference for the rest. Groups belong to one locale:
    // "refresh" and "update" share a text in Spanish, which says nothing about the other
    // languages.
    const std::vector<std::pair<const char*, std::vector<const char*>>> groups = {
        {"en", {"platformLimitBusy", "platformSigningIn", "platformSyncSignIn"}},
        {"en", {"agentCommissionConfirming", "agentInviteeConfirming", "agentPendingConfirm"}},
        {"en", {"simpleTotalTraffic", "storeTotal", "total"}},
        {"es", {"refresh", "update"}},
        {"es", {"send", "submit"}},
        {"es", {"agentCommissionConfirming", "agentInviteeConfirming", "agentPendingConfirm"}},
        {"fr", {"restore", "unmaximize"}},
        {"fr", {"agentWithdraw", "lotteryDrawAgain", "platformDeviceRemove", "remove"}},
        {"fr",
         {"agentCommissionConfirming", "agentInviteeConfirming", "agentPendingConfirm",
          "inviteStatusPending"}},
    };
    for (const auto& [locale, keys] : groups) {
        for (const char* key : keys) {
            EXPECT_EQ(plain(locale, key), plain(locale, keys.front())) << locale << " " << key;
        }
    }
    for (const char* locale : {"en", "es", "fr"}) {
        // The hero title and the poster headline are laid out on two lines, so exactly one break
        // is required; the banner title has to stay on one line.
        EXPECT_EQ(plain(locale, "inviteHeroTitle").count(u'\n'), 1) << locale;
        EXPECT_EQ(plain(locale, "invitePosterHeadlinePlain").count(u'\n'), 1) << locale;
        EXPECT_FALSE(plain(locale, "inviteBannerTitle").contains(u'\n')) << locale;
    }
    EXPECT_EQ(plain("en", "inviteBannerTitle"), QStringLiteral("Invite friends, renew for free"));
    // In French and Spanish the break stands where a space would, so replacing it with a space
    // gives the banner title. The same holds for the English pair, whose banner text is written
    // out above.
    EXPECT_EQ(plain("fr", "inviteBannerTitle"),
              QString(plain("fr", "inviteHeroTitle")).replace(u'\n', u' '));
    EXPECT_EQ(plain("es", "inviteBannerTitle"),
              QString(plain("es", "inviteHeroTitle")).replace(u'\n', u' '));
}

// Every message function of every catalogue inserts each of its arguments (a count only selects
// the form in the two "unit" messages) and never gives an empty text.
TEST(CatalogueTexts, MessageFunctionsInsertEveryArgument) {
    // The angle marks make it unlikely that a translation holds a marker by chance, so finding one
    // means that the argument was inserted. The list has five markers, so it serves functions of
    // up to five arguments.
    const QStringList markers = {"‹a›", "‹b›", "‹c›", "‹d›", "‹e›"};
    for (const char* locale : {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"}) {
        setDefaultLocale(QString::fromLatin1(locale));
        for (const CatalogueEntry& entry : findExact(QString::fromLatin1(locale))->entries()) {
            if (entry.isPlain()) {
                continue;
            }
            const bool unit = entry.key == "inviteDaysUnit" || entry.key == "inviteMonthsUnit";
            // Try text markers first; a function with a count rejects a text there.
            MessageArgs args;
            for (int i = 0; i < entry.arity; ++i) {
                args.emplace_back(markers[i]);
            }
            QString text;
            // Each refusal turns one more argument into a number, from the left, until the
            // function accepts the list. With the count in first place, attempt 0 fails, argument
            // 0 becomes 7 and attempt 1 succeeds. With the count second, both arguments end up as
            // numbers. The loop allows arity + 1 attempts, because the last replacement still has
            // to be tried.
            for (int i = 0; i <= entry.arity; ++i) {
                try {
                    text = MessageLookup::evaluate(entry, args);
                    break;
                } catch (const MessageTypeError&) {
                    // On the extra attempt every argument is already a number, so another refusal
                    // is a real failure. Stopping here also keeps the next line from writing past
                    // the end of args.
                    ASSERT_LT(i, entry.arity) << locale << " " << entry.key;
                    args[static_cast<std::size_t>(i)] = std::int64_t{7};
                }
            }
            EXPECT_FALSE(text.trimmed().isEmpty()) << locale << " " << entry.key;
            for (int i = 0; i < entry.arity; ++i) {
                const auto& arg = args[static_cast<std::size_t>(i)];
                // The search uses the printed form of what was finally passed: a marker as it is,
                // or "7" for a replaced argument.
                const QString expected = argText(arg);
                if (unit && std::holds_alternative<std::int64_t>(arg)) {
                    // A unit message gives only the word, such as "дней", for a screen that shows
                    // the number separately, so the number must not appear in it.
                    EXPECT_FALSE(text.contains(expected)) << locale << " " << entry.key;
                } else {
                    EXPECT_TRUE(text.contains(expected))
                        << locale << " " << entry.key << " argument " << i + 1 << ": "
                        << text.toStdString();
                }
            }
        }
    }
    testing::resetFacility();
}

// The arguments that select a plural form: the fewest that must be numbers for the function to
// take the other arguments as texts.
std::vector<int> countArguments(const CatalogueEntry& entry, const MessageArgs& markers) {
    // Bit i of a mask means that argument i is passed as a number, so an arity of 2 gives the
    // masks 0 to 3: none, the first, the second, both.
    std::vector<unsigned> masks;
    for (unsigned mask = 0; mask < (1u << entry.arity); ++mask)
        masks.push_back(mask);
    // Sorting by the number of set bits makes the first accepted mask a smallest one. For arity 3
    // the order becomes 0, 1, 2, 4, 3, 5, 6, 7, so the third argument alone is tried before the
    // first two together.
    std::stable_sort(masks.begin(), masks.end(),
                     [](unsigned a, unsigned b) { return std::popcount(a) < std::popcount(b); });
    for (const unsigned mask : masks) {
        // Each attempt starts again from the markers, so numbers from a refused mask do not carry
        // over.
        MessageArgs args = markers;
        std::vector<int> counts;
        for (int i = 0; i < entry.arity; ++i) {
            if (mask & (1u << i)) {
                args[static_cast<std::size_t>(i)] = std::int64_t{2};
                counts.push_back(i);
            }
        }
        try {
            // The text is not needed; only whether the call throws matters. If mask 0 is accepted,
            // the list returned is empty, which means that no argument selects a form. The caller
            // must have set the default locale already.
            MessageLookup::evaluate(entry, args);
            return counts;
        } catch (const MessageTypeError&) {
        }
    }
    // The empty list returned after this makes the caller skip the entry as if it had no plural,
    // so the failure has to be recorded here.
    ADD_FAILURE() << entry.key << " refuses every set of numbers";
    return {};
}

// A plural form never writes a number of its own: French takes its one form for 0 as well as
// for 1, so a literal "1" there would show 0 items as one. With two counts, each is tried while
// the other stays at 7.
TEST(CatalogueTexts, PluralFormsShowTheCountTheyAreGiven) {
    const QStringList markers = {"‹a›", "‹b›", "‹c›", "‹d›", "‹e›"};
    for (const char* locale : {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"}) {
        setDefaultLocale(QString::fromLatin1(locale));
        int plurals = 0;
        for (const CatalogueEntry& entry : findExact(QString::fromLatin1(locale))->entries()) {
            // The list is cut to the function's arity. Places that are not counts keep their
            // markers, which hold letters only and so add no digits to the check below.
            MessageArgs args(markers.begin(), markers.begin() + entry.arity);
            const std::vector<int> counts =
                entry.isPlain() ? std::vector<int>{} : countArguments(entry, args);
            if (counts.empty()) {
                continue;
            }
            ++plurals;
            const bool unit = entry.key == "inviteDaysUnit" || entry.key == "inviteMonthsUnit";
            for (const int count : counts) {
                // All counts go back to 7 before each one is varied, which clears the 21 left by
                // the previous round.
                for (const int other : counts)
                    args[static_cast<std::size_t>(other)] = std::int64_t{7};
                // These values reach the different forms: in Russian 1 and 21 take one, 2 takes
                // few, and 0 and 5 take many; in French 0 and 1 share a form.
                for (const std::int64_t n : {0, 1, 2, 5, 21}) {
                    args[static_cast<std::size_t>(count)] = n;
                    const QString text = MessageLookup::evaluate(entry, args);
                    QString digits = text;
                    digits.removeIf([](QChar c) { return !c.isDigit(); });
                    QString expected = unit ? QString() : QString::number(n);
                    // The expected digits are those of the tried count, none for a unit message,
                    // followed by one 7 for each other count.
                    expected += QString(qsizetype(counts.size() - 1), u'7');
                    // Languages may place their counts in a different order, so the digits are
                    // compared as a sorted set of characters. With counts 21 and 7, a text showing
                    // them in that order gives "217" and the reverse gives "721"; both sort to
                    // "127", as does the expected "21" plus "7".
                    std::sort(digits.begin(), digits.end());
                    std::sort(expected.begin(), expected.end());
                    EXPECT_EQ(digits, expected)
                        << locale << " " << entry.key << ": " << text.toStdString();
                }
            }
        }
        // A lower bound guards against a loop that checks nothing, for example if the functions
        // stopped refusing texts and countArguments() found no counts.
        EXPECT_GE(plurals, 8) << locale;
    }
    testing::resetFacility();
}

// Each message evaluated in its locale gives its text.
struct TextCase {
    const char* locale;
    const char* key;
    MessageArgs args;
    const char* text;
};
// The locale is set for every row, so one table can mix languages. ASSERT_NE works here because
// the function returns void; it leaves this function only, not the test that called it.
void expectTexts(const std::vector<TextCase>& cases) {
    for (const auto& c : cases) {
        setDefaultLocale(QString::fromLatin1(c.locale));
        const CatalogueEntry* entry = findExact(QString::fromLatin1(c.locale))->find(c.key);
        ASSERT_NE(entry, nullptr) << c.locale << " " << c.key;
        EXPECT_EQ(MessageLookup::evaluate(*entry, c.args), QString::fromUtf8(c.text))
            << c.locale << " " << c.key;
    }
    testing::resetFacility();
}

TEST(CatalogueTexts, FrenchZeroAndTheLastDayOfAPlan) {
    // French uses the singular for 0, 1 and 1.5, while Spanish uses the plural for 0: "0 jour
    // restant" but "quedan 0 días". The Spanish verb changes with the noun, "queda" for 1 and
    // "quedan" for 3. A real 1.0 takes the Spanish singular and reads "1 día", without decimals.
    expectTexts({
        {"fr", "itemsCount", {std::int64_t{0}}, "0 élément"},
        {"fr", "itemsCount", {std::int64_t{1}}, "1 élément"},
        {"fr", "itemsCount", {std::int64_t{2}}, "2 éléments"},
        {"fr", "secondsCount", {std::int64_t{0}}, "0 seconde"},
        {"fr", "daysAgo", {std::int64_t{0}}, "il y a 0 jour"},
        {"fr", "daysAgo", {1.5}, "il y a 1.5 jour"},
        {"fr", "lotteryPlusMinutes", {std::int64_t{0}}, "+0 minute"},
        {"fr",
         "inviteRemind",
         {std::int64_t{0}, QStringLiteral("7 jours")},
         "0 ami n’a pas encore commandé. Leur première commande reçoit 7 jours."},
        {"fr",
         "simplePlanExpiry",
         {QStringLiteral("Annuel"), std::int64_t{0}},
         "Annuel · 0 jour restant"},
        {"fr",
         "simplePlanExpiry",
         {QStringLiteral("Annuel"), std::int64_t{1}},
         "Annuel · 1 jour restant"},
        {"fr",
         "simplePlanExpiry",
         {QStringLiteral("Annuel"), std::int64_t{3}},
         "Annuel · 3 jours restants"},
        {"es",
         "simplePlanExpiry",
         {QStringLiteral("Anual"), std::int64_t{1}},
         "Anual · queda 1 día"},
        {"es", "simplePlanExpiry", {QStringLiteral("Anual"), 1.0}, "Anual · queda 1 día"},
        {"es",
         "simplePlanExpiry",
         {QStringLiteral("Anual"), std::int64_t{0}},
         "Anual · quedan 0 días"},
        {"es",
         "simplePlanExpiry",
         {QStringLiteral("Anual"), std::int64_t{3}},
         "Anual · quedan 3 días"},
    });
}

// The device counts of the device-limit panel and the payment summary agree with their number.
TEST(CatalogueTexts, DeviceCountsTakeTheirPluralForm) {
    using A = MessageArgs;
    // The constants have the integer type that a message argument holds, so the rows can list
    // counts by name.
    const std::int64_t one = 1, two = 2, three = 3, five = 5, zero = 0, limit21 = 21;
    // The form depends on the sentence as well as the number. In Russian, 1 and 21 both give "на 1
    // устройстве" and "на 21 устройстве", and 3 gives "устройствах"; after "До", 2 and 5 share
    // "устройств", though platformLimitHint tells 3 "устройства" from 5 "устройств". The device
    // limit is a bare number in English, but in French it has a noun of its own that must agree:
    // "1 appareil", "3 appareils".
    expectTexts({
        {"en", "platformDeviceQuotaUsage", A{one, one},
         "Currently signed in on 1 device; device limit: 1."},
        {"en", "platformDeviceQuotaUsage", A{two, three},
         "Currently signed in on 2 devices; device limit: 3."},
        {"en", "platformLimitHint", A{one, one},
         "This plan allows up to 1 device; choose at least 1 to sign out."},
        {"en", "platformLimitHint", A{three, two},
         "This plan allows up to 3 devices; choose at least 2 to sign out."},
        {"en", "storePaymentDevices", A{one}, "Supports 1 device"},
        {"en", "storePaymentDevices", A{five}, "Supports 5 devices"},
        {"es", "platformLimitHint", A{one, one},
         "Este plan permite hasta 1 dispositivo; elige al menos 1 para cerrar sesión."},
        {"es", "storePaymentDevices", A{two}, "Hasta 2 dispositivos"},
        {"fr", "platformDeviceQuotaUsage", A{zero, one},
         "Actuellement connecté sur 0 appareil ; limite : 1 appareil."},
        {"fr", "platformDeviceQuotaUsage", A{one, three},
         "Actuellement connecté sur 1 appareil ; limite : 3 appareils."},
        {"fr", "platformLimitHint", A{two, one},
         "Cette offre autorise 2 appareils ; choisissez au moins 1 à déconnecter."},
        {"ru", "platformDeviceQuotaUsage", A{one, two},
         "Сейчас выполнен вход на 1 устройстве; лимит устройств: 2."},
        {"ru", "platformDeviceQuotaUsage", A{limit21, two},
         "Сейчас выполнен вход на 21 устройстве; лимит устройств: 2."},
        {"ru", "platformDeviceQuotaUsage", A{three, two},
         "Сейчас выполнен вход на 3 устройствах; лимит устройств: 2."},
        {"ru", "platformLimitHint", A{one, one},
         "Тариф допускает 1 устройство; выберите не менее 1 для выхода."},
        {"ru", "platformLimitHint", A{three, one},
         "Тариф допускает 3 устройства; выберите не менее 1 для выхода."},
        {"ru", "platformLimitHint", A{five, one},
         "Тариф допускает 5 устройств; выберите не менее 1 для выхода."},
        {"ru", "storePaymentDevices", A{one}, "До 1 устройства"},
        {"ru", "storePaymentDevices", A{two}, "До 2 устройств"},
        {"ru", "storePaymentDevices", A{five}, "До 5 устройств"},
        {"ja", "platformLimitHint", A{one, one},
         "このプランは最大 1 台です。少なくとも 1 台を選んでログアウトしてください。"},
    });
}

// Counts of friends, invites, days and characters agree with their number in every language
// that has forms for it.
TEST(CatalogueTexts, CountsOfThingsTakeTheirPluralForm) {
    using A = MessageArgs;
    const std::int64_t one = 1, two = 2, five = 5, zero = 0, n21 = 21;
    // A one-letter text fills the places that are not counts, so the rows show where it lands and
    // that it stays unchanged beside each form.
    const QString t = QStringLiteral("T");
    // Not every number changes a word. In the English agentEligibilityHint, 1 selects "friend"
    // while 5 only joins "5-day"; in agentRulesLevel the leading 2 names the level and the last
    // argument, 1, selects "invite". Russian agentRulesSettle covers three forms with 1 "день", 2
    // "дня" and 5 "дней", and agentLevelNext shows 21 with the singular "платящий друг". French
    // agentPeople keeps the singular for 0.
    expectTexts({
        {"en", "agentEligibilityHint", A{one, five},
         "Invite 1 more friend who pays (counted after the 5-day confirmation period) to apply as "
         "an agent."},
        {"en", "agentPeople", A{one}, "1 invitee"},
        {"en", "agentPeople", A{two}, "2 invitees"},
        {"en", "agentRulesLevel", A{two, t, one}, "L2: T from 1 paid invite;"},
        {"en", "lotteryResultPlanTrialActive", A{t, one}, "T trial for 1 day is active"},
        {"en", "maxLengthTip", A{t, one}, "T must be at most 1 character"},
        {"en", "failedCount", A{one}, "1 item failed. Tap to view"},
        {"es", "agentEligibilityHint", A{one, one},
         "Invita a 1 amigo más que pague (el pago cuenta tras el periodo de confirmación de 1 día) "
         "para solicitar ser agente."},
        {"es", "agentRulesSettle", A{two},
         "La comisión pasa a tu saldo 2 días después de completar el pedido y luego puede "
         "retirarse."},
        {"fr", "agentPeople", A{zero}, "0 invité"},
        {"fr", "agentLevelNext", A{one, two, t},
         "Encore 1 ami payant pour L2 · la première commande rapporte toujours T"},
        {"fr", "lotteryResultPlanTrialActive", A{t, two}, "Essai T de 2 jours actif"},
        {"fr", "maxLengthTip", A{t, one}, "T ne doit pas dépasser 1 caractère"},
        {"ru", "agentRulesSettle", A{one},
         "Комиссия зачисляется на баланс через 1 день после завершения заказа, затем её можно "
         "вывести."},
        {"ru", "agentRulesSettle", A{two},
         "Комиссия зачисляется на баланс через 2 дня после завершения заказа, затем её можно "
         "вывести."},
        {"ru", "agentRulesSettle", A{five},
         "Комиссия зачисляется на баланс через 5 дней после завершения заказа, затем её можно "
         "вывести."},
        {"ru", "agentLevelNext", A{n21, two, t},
         "Ещё 21 платящий друг до L2 · первый заказ всегда T"},
        {"ru", "maxLengthTip", A{t, five}, "«T» — не более 5 символов"},
    });
}

}  // namespace
}  // namespace velquin::intl
