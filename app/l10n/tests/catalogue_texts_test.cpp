// Texts whose exact characters matter: typographic marks, spaces, shared texts, and message
// functions that insert every argument.

#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/message_lookup.h"
#include "app/l10n/intl/messages_all.h"
#include "app/l10n/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velquin::intl {
namespace {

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
    EXPECT_EQ(plain("en", "connecting").size(), 11);
    EXPECT_EQ(plain("es", "loading").size(), 9);
    EXPECT_EQ(plain("fr", "loading").size(), 11);
}

TEST(CatalogueTexts, SharedTextsAreEqualAndBannerTitlesMatchTheirHeroTitles) {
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
        EXPECT_EQ(plain(locale, "inviteHeroTitle").count(u'\n'), 1) << locale;
        EXPECT_EQ(plain(locale, "invitePosterHeadlinePlain").count(u'\n'), 1) << locale;
        EXPECT_FALSE(plain(locale, "inviteBannerTitle").contains(u'\n')) << locale;
    }
    EXPECT_EQ(plain("en", "inviteBannerTitle"), QStringLiteral("Invite friends, renew for free"));
    EXPECT_EQ(plain("fr", "inviteBannerTitle"),
              QString(plain("fr", "inviteHeroTitle")).replace(u'\n', u' '));
    EXPECT_EQ(plain("es", "inviteBannerTitle"),
              QString(plain("es", "inviteHeroTitle")).replace(u'\n', u' '));
}

// Every message function of every catalogue inserts each of its arguments (a count only selects
// the form in the two "unit" messages) and never gives an empty text.
TEST(CatalogueTexts, MessageFunctionsInsertEveryArgument) {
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
            for (int i = 0; i <= entry.arity; ++i) {
                try {
                    text = MessageLookup::evaluate(entry, args);
                    break;
                } catch (const MessageTypeError&) {
                    ASSERT_LT(i, entry.arity) << locale << " " << entry.key;
                    args[static_cast<std::size_t>(i)] = std::int64_t{7};
                }
            }
            EXPECT_FALSE(text.trimmed().isEmpty()) << locale << " " << entry.key;
            for (int i = 0; i < entry.arity; ++i) {
                const auto& arg = args[static_cast<std::size_t>(i)];
                const QString expected = argText(arg);
                if (unit && std::holds_alternative<std::int64_t>(arg)) {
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

}  // namespace
}  // namespace velquin::intl
