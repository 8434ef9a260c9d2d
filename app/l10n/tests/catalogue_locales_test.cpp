// The Japanese, Simplified Chinese, Korean and Russian catalogues: texts whose exact characters
// matter (full-width marks, particles, spaces), argument places and plural forms.

#include "app/l10n/intl/intl.h"
#include "app/l10n/intl/message_lookup.h"
#include "app/l10n/intl/messages_all.h"
#include "app/l10n/tests/qstring_printer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace velquin::intl {
namespace {

// Looks up catalogue entries by locale and key, evaluates them, and compares the result with
// literal texts, with sibling entries or with an expected exception. The tests share one path:
// text() sets the default locale, entryOf() finds the entry, and the entry is evaluated with the
// given arguments. That default locale is state shared with whatever runs later in the process, so
// the fixture resets it after each test. entryOf() returns a reference and has nothing to return
// for an unknown key, so it throws, which ends the test that asked for it.
const CatalogueEntry& entryOf(const char* locale, std::string_view key) {
    const MessageLookup* catalogue = findExact(QString::fromLatin1(locale));
    EXPECT_NE(catalogue, nullptr) << locale;
    const CatalogueEntry* entry = catalogue->find(key);
    if (entry == nullptr) {
        throw std::logic_error("missing key");
    }
    return *entry;
}

// Evaluates an entry the way the app does: under the locale as the default locale.
QString text(const char* locale, std::string_view key, const MessageArgs& args = {}) {
    // evaluate() receives no locale, so the default has to be in place before it runs. The setting
    // outlives this call, and a later call for another locale simply replaces it.
    setDefaultLocale(QString::fromLatin1(locale));
    return MessageLookup::evaluate(entryOf(locale, key), args);
}

// The leading :: selects GoogleTest's namespace, while the unqualified testing in TearDown() is
// the project's own. New tests here need TEST_F with this fixture, or the last locale they set
// stays in force for the tests after them.
class CatalogueLocales : public ::testing::Test {
protected:
    void TearDown() override { testing::resetFacility(); }
};

// Makes a text argument. The literal is decoded as UTF-8, so Japanese or Cyrillic words can be
// passed. A text such as t("3") stays a text and is not read as a number, which the refusal test
// relies on.
MessageArg t(const char* s) {
    return QString::fromUtf8(s);
}
// Makes an integer argument, the kind a plural function accepts as its count. The fixed
// std::int64_t parameter lets rows use bare literals such as n(2).
MessageArg n(std::int64_t v) {
    return v;
}

struct Case {
    const char* locale;
    const char* key;
    MessageArgs args;
    const char* expected;
};

TEST_F(CatalogueLocales, TextsKeepEveryCharacter) {
    // Numbers are joined without digit grouping, so 1000 gives "1000일 전". Arguments are passed in
    // the order of the function's parameters, not of the text: X, Y, Z for the Japanese
    // agentRulesLevel gives "LX：Z 人で Y；", with the third before the second. A unit message uses
    // its count without showing it, so inviteMonthsUnit with 5 gives just "个月". Rows with an empty
    // text, such as the Korean aboutBuildVersion, pin the spaces that stay around a missing
    // argument.
    const std::vector<Case> cases = {
        // Japanese: full-width marks, no space beside them, the counters' spacing.
        {"ja", "cacheCorrupt", {}, "キャッシュが破損しています。クリアしますか？"},
        {"ja", "agentRulesRecurring", {}, "継続報酬：友達のその後の支払いにも報酬が付きます；"},
        {"ja", "entries", {}, " 件"},
        {"ja", "storeDeviceUnit", {}, "台"},
        {"ja", "platformAuthTagline", {}, "ワンタップで、\n世界がもっと近くに。"},
        {"ja", "simpleLoginPobbi", {}, "Velquin VPNにログイン"},
        {"ja", "platformRegisterSubtitle", {}, "アカウントを作成して Velquin VPN を始めましょう。"},
        {"ja", "confirm", {}, "OK"},
        {"ja", "storePaymentProcessingTitle", {}, "入金確認済み・有効化中"},
        {"ja", "agentRulesLevel", {t("X"), t("Y"), t("Z")}, "LX：Z 人で Y；"},
        {"ja",
         "customIssueDialerLoop",
         {t("A"), t("B")},
         "A は B 経由で接続しますが、B から再び A に戻るため、ループになります"},
        {"ja",
         "storeReplaceOrderConfirm",
         {t("月額"), t("年額")},
         "「月額」の未払い注文をキャンセルし、「年額」の金額と割引を再確認します。"},
        {"ja", "invitePosterHeadline", {t("7 日")}, "Velquin VPNを使っています\n7 日分プレゼント"},
        {"ja", "inviteDays", {n(1)}, "1日"},
        {"ja", "inviteDays", {n(0)}, "0日"},
        {"ja", "inviteMonths", {n(3)}, "3か月"},
        {"ja", "inviteMonthsUnit", {n(1)}, "か月"},
        {"ja", "lotteryPlusMinutes", {n(30)}, "+30 分"},
        {"ja",
         "inviteRemind",
         {n(2), t("7 日")},
         "まだ2人の友達が未購入です。初回購入で7 日もらえることを伝えましょう"},
        {"ja", "daysAgo", {t("abc")}, "abc 日前"},
        {"ja", "portTip", {t("ポート")}, "ポート は 1024〜49151 の範囲で指定してください"},
        {"ja", "agentWithdrawalLine", {t("a"), t("b")}, "a · b"},
        // Simplified Chinese: full-width marks, spaces around arguments and Latin words.
        {"zh_CN", "cacheCorrupt", {}, "缓存已损坏，是否清除？"},
        {"zh_CN", "qrcodeTooLongTip", {}, "链接过长，无法生成二维码，请改用“复制链接”。"},
        {"zh_CN", "entries", {}, "个条目"},
        {"zh_CN", "inviteInviteeGiftLabel", {}, "好友也有礼："},
        {"zh_CN", "simpleRemainingLessOne", {}, "剩余不足1%"},
        {"zh_CN", "stop", {}, "暂停"},
        {"zh_CN", "platformAuthTagline", {}, "轻轻一点，\n世界近一点。"},
        {"zh_CN", "socks5ChainHelpRoute", {}, "你的设备 → 维尔昆线路 → 住宅代理 → 海外服务"},
        {"zh_CN", "storePaymentProcessingTitle", {}, "收到付款，正在开通"},
        {"zh_CN", "agentRulesLevel", {t("X"), t("Y"), t("Z")}, "LX 满 Z 人 Y；"},
        {"zh_CN",
         "customIssueDialerLoop",
         {t("A"), t("B")},
         "A 经 B 拨号，而 B 又会回到 A，形成环路"},
        {"zh_CN",
         "storeReplaceOrderConfirm",
         {t("月付"), t("年付")},
         "将取消“月付”的待付订单，并重新核对“年付”的金额与优惠。"},
        {"zh_CN", "inviteDays", {n(1)}, "1 天"},
        {"zh_CN", "inviteMonthsUnit", {n(5)}, "个月"},
        {"zh_CN",
         "inviteRemind",
         {n(2), t("7 天")},
         "还有 2 位好友没下单，提醒 TA 首单可领 7 天 新人礼"},
        {"zh_CN", "accessControlSelectedCount", {t("3")}, "已选 3"},
        {"zh_CN", "invalidSubRule", {t("x")}, "x 是一个无效的SUB_RULE"},
        {"zh_CN", "agentWithdrawalLine", {t("a"), t("b")}, "a · b"},
        // Korean: both particle forms after an argument, ASCII marks, counters without a space.
        {"ko", "addedToLocalProxies", {t("X")}, "X을(를) 로컬 프록시에 추가했습니다"},
        {"ko", "emptyTip", {t("")}, "을(를) 입력하세요"},
        {"ko", "aboutBuildVersion", {t("")}, "빌드 "},
        {"ko", "agentRulesLevel", {n(2), t("R"), n(5)}, "L2: 5명 이상 R;"},
        {"ko", "daysAgo", {n(1)}, "1일 전"},
        {"ko", "daysAgo", {n(1000)}, "1000일 전"},
        {"ko", "lotteryPlusHours", {n(1)}, "+1시간"},
        {"ko", "itemsCount", {n(3)}, "항목 3개"},
        {"ko", "inviteDaysUnit", {n(1)}, "일"},
        {"ko",
         "inviteRemind",
         {n(2), t("X")},
         "아직 2명의 친구가 구매하지 않았어요. 첫 구매 시 X을(를) 받는다고 알려 주세요"},
        {"ko", "accessControlSelectedCount", {t("3")}, "3개 선택됨"},
        {"ko",
         "platformQrWaitingHint",
         {},
         "로그인된 앱에서 '내 정보'를 열고 오른쪽 위 '스캔'을 눌러 이 컴퓨터를 승인하세요."},
        {"ko", "entries", {}, "개 항목"},
        {"ko", "inviteInviteeGiftLabel", {}, "친구도 혜택: "},
        {"ko", "simpleLoginPobbi", {}, "Velquin VPN 로그인"},
        {"ko", "platformRegisterSubtitle", {}, "계정을 만들고 Velquin VPN을 시작하세요."},
        {"ko", "inviteHeroTitle", {}, "친구 초대하고\n무료로 연장"},
        {"ko", "checkUpdateError", {}, "이미 최신 버전입니다"},
        // Russian: guillemets, the em dash, a count joined without a choice.
        {"ru", "emptyTip", {t("")}, "Поле «» не может быть пустым"},
        {"ru", "entries", {}, " записей"},
        {"ru", "inviteInviteeGiftLabel", {}, "Подарок и другу: "},
        {"ru", "storeDeviceUnit", {}, "устр."},
        {"ru", "platformAuthTagline", {}, "Одно касание —\nи мир чуть ближе."},
        {"ru", "agentSlugRule", {}, "1–20 строчных латинских букв, цифр или дефисов"},
        {"ru", "daysAgoShort", {t("5")}, "5 дн. назад"},
        {"ru", "accessControlSelectedCount", {t("3")}, "Выбрано: 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.locale, c.key, c.args), QString::fromUtf8(c.expected))
            << c.locale << " " << c.key;
    }
    // Only a fragment is compared here. The argument stands between two spaces, so an empty one
    // leaves both of them side by side, and the fragment would not be found if either were
    // trimmed.
    EXPECT_TRUE(text("ja", "crashDetectedTip", {t("")}).contains(u"プロファイル  の選択を解除"));
}

TEST_F(CatalogueLocales, SharedTextsAreEqual) {
    // The first key of each group is the reference the others are compared with. Changing one of
    // these texts in a catalogue means changing its whole group or taking the key out of it.
    const std::vector<std::pair<const char*, std::vector<const char*>>> groups = {
        {"ja", {"undo", "unmaximize"}},
        {"ja", {"light", "torch"}},
        {"ja", {"delete", "remove", "platformDeviceRemove"}},
        {"ja", {"daysAgo", "daysAgoShort"}},
        {"ja", {"simpleAutoSelectCurrent", "storeCurrentPlan"}},
        {"zh_CN", {"connection", "connections", "simpleConnection"}},
        {"zh_CN", {"close", "turnOff"}},
        {"zh_CN", {"platformLimitBusy", "platformSigningIn", "platformSyncSignIn"}},
        {"zh_CN", {"yearsAgo", "yearsAgoShort"}},
        {"ko", {"bind", "connection", "connections", "simpleConnection"}},
        {"ko", {"lotteryCouponEnds", "validUntil"}},
        {"ko", {"hoursAgo", "hoursAgoShort"}},
        {"ru", {"redo", "retry"}},
        {"ru", {"no", "none"}},
        {"ru", {"maximize", "showMore"}},
        {"ru", {"agentRejectedReason", "agentWithdrawalRejectReason"}},
    };
    for (const auto& [locale, keys] : groups) {
        for (const char* key : keys) {
            const CatalogueEntry& entry = entryOf(locale, key);
            // The number 4 fills every argument place, because a plural function refuses a text
            // while a joining function takes either. A plain entry has arity 0 and gets an empty
            // list. The same list also goes to the group's first entry, so the keys of a group
            // need equal arity.
            MessageArgs args(static_cast<std::size_t>(entry.arity), MessageArg(std::int64_t{4}));
            const CatalogueEntry& first = entryOf(locale, keys.front());
            EXPECT_EQ(text(locale, key, args), text(locale, first.key, args))
                << locale << " " << key;
        }
    }
    // Japanese writes no space between phrases, so the one-line title is the two-line title with
    // its break removed and nothing put in its place.
    for (const char* locale : {"ja"}) {
        EXPECT_EQ(text(locale, "inviteBannerTitle"),
                  QString(text(locale, "inviteHeroTitle")).remove(u'\n'))
            << locale;
        EXPECT_EQ(text(locale, "platformBrandTagline"),
                  QString(text(locale, "platformAuthTagline")).remove(u'\n'))
            << locale;
    }
    // The Chinese title drops its comma before the break.
    EXPECT_EQ(text("zh_CN", "inviteBannerTitle"),
              QString(text("zh_CN", "inviteHeroTitle")).replace(u'\n', u'，'));
    // Here the break is removed without adding a comma, because the tagline already has one before
    // it: "轻轻一点，\n世界近一点。" becomes "轻轻一点，世界近一点。".
    EXPECT_EQ(text("zh_CN", "platformBrandTagline"),
              QString(text("zh_CN", "platformAuthTagline")).remove(u'\n'));
}

// Russian passes one, few, many and other; the CLDR rules of "ru" choose among them, and a
// real count with a fraction takes the other form.
TEST_F(CatalogueLocales, RussianPluralFormsFollowTheCount) {
    // The counts sit on the edges of the rules: 21 takes the form of 1 and 22 that of 2, but 11
    // and 112 take the form of 5, since numbers ending in 11 to 14 are exceptions. yearsAgoShort
    // has the same word for 1 and 2, "г.", and differs only at 5, "л.". A real count keeps its
    // decimals in the text, so 2.0 reads "2.0 дня назад".
    const struct {
        MessageArg count;
        const char* daysAgo;
        const char* yearsAgoShort;
        const char* inviteDaysUnit;
    } cases[] = {
        {n(1), "1 день назад", "1 г. назад", "день"},
        {n(2), "2 дня назад", "2 г. назад", "дня"},
        {n(5), "5 дней назад", "5 л. назад", "дней"},
        {n(11), "11 дней назад", "11 л. назад", "дней"},
        {n(21), "21 день назад", "21 г. назад", "день"},
        {n(22), "22 дня назад", "22 г. назад", "дня"},
        {n(0), "0 дней назад", "0 л. назад", "дней"},
        {n(112), "112 дней назад", "112 л. назад", "дней"},
        {MessageArg(1.5), "1.5 дня назад", "1.5 г. назад", "дня"},
        {MessageArg(2.0), "2.0 дня назад", "2.0 г. назад", "дня"},
    };
    for (const auto& c : cases) {
        // The label shows the count as it appears in messages, so a failure for 2.0 can be told
        // from one for 2.
        const std::string label = argText(c.count).toStdString();
        EXPECT_EQ(text("ru", "daysAgo", {c.count}), QString::fromUtf8(c.daysAgo)) << label;
        EXPECT_EQ(text("ru", "yearsAgoShort", {c.count}), QString::fromUtf8(c.yearsAgoShort))
            << label;
        EXPECT_EQ(text("ru", "inviteDaysUnit", {c.count}), QString::fromUtf8(c.inviteDaysUnit))
            << label;
    }
    EXPECT_EQ(text("ru", "lotteryPlusMinutes", {n(1)}), QStringLiteral("+1 минута"));
    EXPECT_EQ(text("ru", "lotteryPlusMinutes", {n(22)}), QStringLiteral("+22 минуты"));
    EXPECT_EQ(text("ru", "lotteryPlusMinutes", {n(25)}), QStringLiteral("+25 минут"));
    // The verb changes along with the noun: "друг ещё не купил" for 1, "друга ещё не купили" for
    // 3. The second argument is a finished phrase and is inserted as given, whatever the count.
    EXPECT_EQ(text("ru", "inviteRemind", {n(1), t("7 дней")}),
              QStringLiteral("1 друг ещё не купил. Первая покупка даст 7 дней."));
    EXPECT_EQ(text("ru", "inviteRemind", {n(3), t("7 дней")}),
              QStringLiteral("3 друга ещё не купили. Первая покупка даст 7 дней."));
    // Each argument has to appear twice, as the sentence goes from P to Q and back to P. Latin
    // capitals stand out in Cyrillic text, so counting them counts the insertions.
    const QString loop = text("ru", "customIssueDialerLoop", {t("P"), t("Q")});
    EXPECT_EQ(loop.count(u'P'), 2) << loop.toStdString();
    EXPECT_EQ(loop.count(u'Q'), 2) << loop.toStdString();
    EXPECT_LT(loop.indexOf(u'P'), loop.indexOf(u'Q'));
}

// Only the plural functions test their count; the functions that join a count take any value.
TEST_F(CatalogueLocales, PluralFunctionsRefuseATextCount) {
    // Whether a key tests its count depends on the catalogue. The Korean daysAgo refuses a text,
    // while the Japanese one joins it and turns "abc" into "abc 日前". A key therefore belongs in
    // this table only for the locales where its function selects a plural form, even if that
    // language has a single form.
    const struct {
        const char* locale;
        const char* key;
        int arity;
    } cases[] = {
        {"ja", "inviteDaysUnit", 1},  {"ja", "inviteRemind", 2},     {"ja", "lotteryPlusHours", 1},
        {"zh_CN", "inviteMonths", 1}, {"zh_CN", "inviteRemind", 2},  {"ko", "daysAgo", 1},
        {"ko", "secondsCount", 1},    {"ko", "inviteMonthsUnit", 1}, {"ru", "daysAgo", 1},
        {"ru", "inviteDaysUnit", 1},
    };
    for (const auto& c : cases) {
        // Every place gets a text, so for inviteRemind it is the count that causes the refusal, as
        // its second argument is a text in normal use too.
        MessageArgs args(static_cast<std::size_t>(c.arity), t("3"));
        // A mistyped key cannot pass for a refusal: entryOf() throws std::logic_error for it,
        // which is not the expected type.
        EXPECT_THROW(text(c.locale, c.key, args), MessageTypeError) << c.locale << " " << c.key;
    }
}

}  // namespace
}  // namespace velquin::intl
