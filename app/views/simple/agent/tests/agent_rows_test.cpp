// The agent screens' pure parts: the ledger rows, the rule sections, the input filters and
// the QR image that is saved.

#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

#include "app/l10n/app_localizations.h"
#include "app/l10n/locale.h"
#include "app/ui/qr_matrix.h"
#include "app/views/simple/agent/agent_lists.h"
#include "app/views/simple/agent/agent_pieces.h"
#include "app/views/simple/agent/agent_qr_sheet.h"
#include "app/views/simple/agent/agent_rules.h"

namespace velquin {
namespace {

const QString kMinus(QChar(0x2212));
// The rows print times in the system's zone, so the expected dates are made with the same zone and
// the tests pass wherever they run.
const QTimeZone kLocal = QTimeZone::systemTimeZone();

// Loads the English texts once for each test. Most expectations call the same text functions as
// the rows, so they check which text is chosen and with what values, not its wording.
class AgentRowsTest : public ::testing::Test {
protected:
    const AppLocalizations l10n = AppLocalizations::load(*getLocaleForString("en"));
};

// The glyph follows the rule, the status has a label and tone of its own, and the amount's tone
// follows its sign. Each record is a copy of the first with only the fields under test changed.
TEST_F(AgentRowsTest, CommissionRowsByRuleStatusAndSign) {
    PlatformAgentCommission first;
    first.createdAt = 1741293000;
    first.emailMasked = "a***@x.test";
    first.orderAmount = 3000;
    first.rule = "agent_first";
    first.rate = 30;
    first.amount = 900;
    first.status = PlatformAgentCommissionStatus::confirming;
    const QString day = agentDate(first.createdAt, kLocal);

    // 30% of 3000 fen is 900 fen, shown as +¥9.00. A positive amount keeps the neutral tone, even
    // though the status beside it is a warning.
    const AgentRecordRow a = agentCommissionRow(l10n, first);
    EXPECT_EQ(a.glyph, AgentGlyphs::sparkles());
    EXPECT_EQ(a.glyphTone, AgentTone::accent);
    EXPECT_EQ(a.subtitle, l10n.agentCommissionLine(l10n.agentRuleFirst("30%"), "¥30.00", day));
    EXPECT_EQ(a.amount, QStringLiteral("+¥9.00"));
    EXPECT_EQ(a.amountTone, AgentTone::neutral);
    EXPECT_EQ(a.status, l10n.agentCommissionConfirming());
    EXPECT_EQ(a.statusTone, AgentTone::warning);
    EXPECT_FALSE(a.detail);

    // Only rule, rate and status differ from the first record. The row prints the amount it is
    // given and does not derive it from the rate.
    PlatformAgentCommission level = first;
    level.rule = "agent_level";
    level.rate = 12.5;
    level.status = PlatformAgentCommissionStatus::held;
    const AgentRecordRow b = agentCommissionRow(l10n, level);
    EXPECT_EQ(b.glyph, AgentGlyphs::cycle());
    EXPECT_EQ(b.glyphTone, AgentTone::neutral);
    EXPECT_EQ(b.subtitle, l10n.agentCommissionLine(l10n.agentRuleLevel("12.5%"), "¥30.00", day));
    EXPECT_EQ(b.statusTone, AgentTone::error);

    // Reversed with a positive amount: the return arrow, but a neutral "+" amount.
    PlatformAgentCommission reversed = first;
    reversed.status = PlatformAgentCommissionStatus::reversed;
    const AgentRecordRow c = agentCommissionRow(l10n, reversed);
    EXPECT_EQ(c.glyph, AgentGlyphs::returnArrow());
    EXPECT_EQ(c.glyphTone, AgentTone::error);
    // A reversal names just the day. The rule, rate and order amount are left out of its line.
    EXPECT_EQ(c.subtitle, l10n.agentRuleReversal(day));
    EXPECT_EQ(c.amount, QStringLiteral("+¥9.00"));
    EXPECT_EQ(c.amountTone, AgentTone::neutral);

    // The status here is unknown, not reversed, so the return arrow comes from the negative amount
    // alone. Either sign of a reversal is enough.
    PlatformAgentCommission negative = first;
    negative.amount = -900;
    negative.status = PlatformAgentCommissionStatus::unknown;
    const AgentRecordRow d = agentCommissionRow(l10n, negative);
    EXPECT_EQ(d.glyph, AgentGlyphs::returnArrow());
    EXPECT_EQ(d.amount, kMinus + QStringLiteral("¥9.00"));
    EXPECT_EQ(d.amountTone, AgentTone::error);
    EXPECT_EQ(d.status, l10n.unknown());
}

// Checks which figure goes in which column, and that a detail line appears only when there is
// something to put in it.
TEST_F(AgentRowsTest, InviteeAndWithdrawalRows) {
    struct Source {
        const char* source;
        QString text;
    } sources[] = {{"agent_domain", l10n.agentSourceDomain()},
                   {"link", l10n.agentSourceLink()},
                   {"form", l10n.agentSourceForm()}};
    // Only the wording of the source changes between these cases; the rest of the row must stay
    // the same.
    for (const Source& s : sources) {
        PlatformAgentInvitee i;
        i.registeredAt = 1741293000;
        i.source = s.source;
        i.status = PlatformAgentInviteeStatus::paid;
        i.paidTotal = 5000;
        i.commissionTotal = 1500;
        const AgentRecordRow r = agentInviteeRow(l10n, i);
        EXPECT_EQ(r.subtitle, l10n.agentInviteeLine(agentDate(i.registeredAt, kLocal), s.text));
        // The main figure is the commission earned from the invitee, 1500 fen. The 5000 fen the
        // invitee paid appear only in the detail.
        EXPECT_EQ(r.amount, QStringLiteral("¥15.00"));
        EXPECT_EQ(r.status, l10n.agentInviteePaid());
        EXPECT_EQ(r.statusTone, AgentTone::success);
        EXPECT_EQ(r.detail, l10n.agentInviteePaidTotal("¥50.00", "¥15.00"));
    }

    PlatformAgentWithdrawal w;
    w.createdAt = 1741293000;
    w.amount = 123456;
    w.address = "TJRabPrwbZy45sbavfcjinPJC18kjpRTv8";
    w.status = PlatformAgentWithdrawalStatus::rejected;
    AgentRecordRow r = agentWithdrawalRow(l10n, w);
    // The title holds the amount asked for in yuan, while the amount column is for the USDT paid
    // out. With no payout known, that column shows a dash.
    EXPECT_EQ(r.title, QStringLiteral("¥1,234.56"));
    EXPECT_EQ(r.subtitle, l10n.agentWithdrawalLine(agentDateTime(w.createdAt, kLocal),
                                                   QStringLiteral("TJRabP…RTv8")));
    EXPECT_EQ(r.amount, QString(QChar(0x2014)));
    EXPECT_EQ(r.glyphTone, AgentTone::error);
    // The record is rejected but has no reason yet, so there is no detail.
    EXPECT_FALSE(r.detail);
    w.payoutUsdt = "171.46";
    w.txid = "abc";
    w.rejectReason = "wrong network";
    w.status = PlatformAgentWithdrawalStatus::approved;
    r = agentWithdrawalRow(l10n, w);
    // The payout is a string and is printed as it stands with the unit added, without being
    // converted again.
    EXPECT_EQ(r.amount, QStringLiteral("171.46 USDT"));
    EXPECT_EQ(r.statusTone, AgentTone::accent);
    // The transaction comes first and the reason second, one to a line. The reason is shown
    // although the status is now approved, so the detail depends on the text being there and not
    // on the status.
    EXPECT_EQ(r.detail, l10n.agentWithdrawalTxid("abc") + QLatin1Char('\n') +
                            l10n.agentWithdrawalRejectReason("wrong network"));

    using WS = PlatformAgentWithdrawalStatus;
    const std::pair<WS, AgentBadgeText> tones[] = {
        {WS::pending, {l10n.agentWithdrawalPending(), AgentTone::warning}},
        {WS::approved, {l10n.agentWithdrawalApproved(), AgentTone::accent}},
        {WS::paid, {l10n.agentWithdrawalPaid(), AgentTone::success}},
        {WS::rejected, {l10n.agentWithdrawalRejected(), AgentTone::error}},
        {WS::unknown, {l10n.unknown(), AgentTone::neutral}}};
    // Label and tone are compared together for each status, including one the app does not know.
    for (const auto& [status, badge] : tones)
        EXPECT_EQ(agentLabelOf(l10n, status), badge);
}

// The section on rates has three fixed lines and one line per level, so four levels give seven
// lines. Its example uses level 3 when there is one, otherwise the highest level, and is left out
// when there are no levels.
TEST_F(AgentRowsTest, RuleSectionsWithTheirExample) {
    PlatformAgentOverview o;
    o.eligibility.required = 5;
    o.rules.firstOrderRate = 12.5;
    o.rules.confirmDays = 7;
    // Of these withdrawal rules only the exchange rate 7.2 is checked below.
    o.rules.withdraw = {10000, "7.2", 100000, "1", "2"};
    const auto rule = [](int64_t level, int64_t min, double rate) {
        return PlatformAgentLevelRule{level, min, rate};
    };
    // Level 1 has no minimum and gets the base wording, while level 2 names its minimum of 5. The
    // rates of levels 2 and 3 are chosen to bring out rounding errors in the example.
    o.rules.levels = {rule(1, 0, 10), rule(2, 5, 0.57), rule(3, 20, 33.333), rule(4, 50, 40)};
    std::vector<AgentRuleSection> s = agentRuleSections(l10n, o);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].lines, std::vector<QString>{l10n.agentRulesBecomeBody(5)});
    ASSERT_EQ(s[1].lines.size(), 7u);
    EXPECT_EQ(s[1].lines[0], l10n.agentRulesFirstOrder("12.5%"));
    EXPECT_EQ(s[1].lines[1], l10n.agentRulesLevelBase(1, "10%"));
    EXPECT_EQ(s[1].lines[2], l10n.agentRulesLevel(2, "0.57%", 5));
    // Level 3's 33.333 % of ¥100.00 drops the fraction of a fen; 12.5 % of ¥30.00 is ¥3.75.
    EXPECT_EQ(s[1].example, l10n.agentRulesExample("¥30.00", "¥3.75", "¥100.00", 3, "¥33.33"));
    EXPECT_EQ(s[2].lines[1], l10n.agentRulesWithdrawRate("7.2"));
    EXPECT_EQ(s[3].lines.size(), 1u);

    // Without level 3 the highest level is the example; 0.57 % of ¥100.00 is 57 fen.
    o.rules.levels = {rule(1, 0, 10), rule(2, 5, 0.57)};
    s = agentRuleSections(l10n, o);
    EXPECT_EQ(s[1].example, l10n.agentRulesExample("¥30.00", "¥3.75", "¥100.00", 2, "¥0.57"));
    o.rules.levels.clear();
    // Without levels only the three fixed lines are left, and there is no share to work an example
    // from.
    s = agentRuleSections(l10n, o);
    EXPECT_EQ(s[1].lines.size(), 3u);
    EXPECT_FALSE(s[1].example);
}

// The amount filter keeps the longest valid start and drops the rest, so "1,000" ends at the
// comma, "-5" leaves nothing and "12.345" is cut, not rounded. A lone point is kept because digits
// may still follow. The address filter removes white space wherever it stands and then keeps 34
// characters. The slug filter makes letters lower case and skips characters it does not allow. In
// its last case the first 20 characters hold four spaces, which leaves 16 letters.
TEST_F(AgentRowsTest, InputFilters) {
    struct Case {
        QString (*filter)(const QString&);
        const char* typed;
        const char* kept;
    } cases[] = {
        {agentAmountFilter, "100.5", "100.5"},
        {agentAmountFilter, "1234567890", "123456789"},
        {agentAmountFilter, "12.345", "12.34"},
        {agentAmountFilter, "1,000", "1"},
        {agentAmountFilter, ".", "."},
        {agentAmountFilter, "-5", ""},
        {agentAddressFilter, " TJRab Prwb\tZy45sbavfcjinPJC18kjpRTv8xyz ",
         "TJRabPrwbZy45sbavfcjinPJC18kjpRTv8"},
        {agentSlugFilter, "Lucky_Dog", "luckydog"},
        // The limit of 20 applies before the character filter.
        {agentSlugFilter, "abc def ghi jkl mnop qrst", "abcdefghijklmnop"},
    };
    // The typed text is added to a failure, as several filters share this one expectation.
    for (const Case& c : cases)
        EXPECT_EQ(c.filter(QString::fromLatin1(c.typed)), QString::fromLatin1(c.kept)) << c.typed;
}

// Decodes the finished image with a separate reader, so the check covers what a scanner would see
// and not just the encoder's own matrix.
TEST_F(AgentRowsTest, TheSavedQrImageHasTwelvePixelsAModuleAndDecodes) {
    const QString link = QStringLiteral("https://lucky.") + agentPromotionDomain();
    // Encoded here as well to learn the number of modules, which depends on the length of the
    // link.
    const auto matrix = QrMatrix::encode(link.toStdString());
    ASSERT_TRUE(matrix);
    const auto png = agentQrPng(link);
    ASSERT_TRUE(png);
    QImage image;
    ASSERT_TRUE(image.loadFromData(*png, "PNG"));
    // The eight extra modules are the quiet zone, four on each side. A code of 25 modules would be
    // 33 × 12 = 396 pixels wide.
    const int side = (matrix->size() + 8) * 12;
    EXPECT_EQ(image.width(), side);
    EXPECT_EQ(image.height(), side);
    // The corner lies in the quiet zone and must be opaque white, not transparent, or the code
    // could be lost on a dark background.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // Rows of a QImage are padded to a multiple of four bytes, while the reader is given no stride
    // and takes the rows as packed. Copying them one by one removes the padding.
    std::vector<uint8_t> pixels(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        std::memcpy(&pixels[size_t(y) * side], gray.constScanLine(y), size_t(side));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result read = ZXing::ReadBarcode(
        ZXing::ImageView(pixels.data(), side, side, ZXing::ImageFormat::Lum), hints);
    EXPECT_EQ(QString::fromStdWString(read.text()), link);

    // 8000 bytes are more than the largest QR code can hold, so there is no image at all instead
    // of a shortened link.
    EXPECT_FALSE(agentQrPng(QString(8000, QLatin1Char('x'))));
    EXPECT_EQ(agentQrFileName("lucky.agents.example"), QStringLiteral("lucky.agents.example.png"));
    // Slashes and spaces become hyphens and the leading dots are dropped, so the name holds no
    // path separator and does not start with a dot.
    EXPECT_EQ(agentQrFileName("../../etc/x y"), QStringLiteral("-..-etc-x-y.png"));
    // An empty host falls back to a fixed name, so the file is never just an extension.
    EXPECT_EQ(agentQrFileName(""), QStringLiteral("velquin-agent.png"));
}

}  // namespace
}  // namespace velquin
