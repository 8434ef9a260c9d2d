// The catalogues against their data files and the accessors: same keys in the same order,
// same kinds and arities, no empty text, and generated sources that match the data.

#include "app/l10n/app_localizations.h"
#include "app/l10n/intl/message_lookup.h"
#include "app/l10n/intl/messages_all.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include <cstdlib>
#include <map>
#include <string>

namespace velquin::intl {
namespace {

// Compares the compiled catalogues with the data files in the source tree, row by row, and with
// the list of accessors. dataLines() reduces a file to its entry rows, so the position of a row is
// also the index of its catalogue entry; keyRows() builds the expected keys and arities on top of
// it. The comparisons depend on that shared order, so sizes and keys are asserted before anything
// is indexed or compared further. The last test runs the generator script in check mode.
struct KeyRow {
    std::string key;
    int arity = 0;
};

// The macro has to be a string literal, since it is joined with the path at compile time. The
// files are read from the source tree, which must be present where the test runs.
QString dataPath(const QString& name) {
    return QStringLiteral(VELQUIN_SOURCE_DIR "/app/l10n/intl/data/") + name;
}

// Dropping blank lines and # lines keeps the row index equal to the entry index. A file that
// cannot be opened records a failure and gives an empty list, so the callers' size checks fail as
// well.
QStringList dataLines(const QString& name) {
    QFile file(dataPath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (!line.isEmpty() && !line.startsWith(u'#')) {
            lines << line;
        }
    }
    return lines;
}

// The first column is the key and the second the arity, so a row needs at least these two. toInt()
// gives 0 for a column that is not a number, which would declare the entry plain.
std::vector<KeyRow> keyRows() {
    std::vector<KeyRow> rows;
    for (const QString& line : dataLines(QStringLiteral("keys.tsv"))) {
        const QStringList cols = line.split(u'\t');
        rows.push_back({cols[0].toStdString(), cols[1].toInt()});
    }
    return rows;
}

// A locale added here comes under the three tests that loop over this list, and needs a data file
// named after it with the ending .tsv.
const char* const kFullCatalogues[] = {"en", "es", "fr", "ja", "ko", "ru", "zh_CN"};

TEST(Catalogues, HoldTheSameKeysInOrderWithTheirArity) {
    const auto rows = keyRows();
    // The totals are pinned on purpose of comparison: adding or removing a key changes this
    // number, and a key with arguments also changes the 158 below, which is checked again for each
    // catalogue.
    ASSERT_EQ(rows.size(), 1380u);
    int withArgs = 0;
    for (const auto& row : rows) {
        withArgs += row.arity > 0 ? 1 : 0;
    }
    EXPECT_EQ(withArgs, 158);
    const MessageLookup* english = findExact(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    for (const char* locale : kFullCatalogues) {
        const MessageLookup* catalogue = findExact(QString::fromLatin1(locale));
        ASSERT_NE(catalogue, nullptr);
        EXPECT_EQ(catalogue->localeName(), QString::fromLatin1(locale));
        // This has to stop the test, because the loop indexes the catalogue by the row numbers of
        // keys.tsv.
        ASSERT_EQ(catalogue->size(), rows.size()) << locale;
        int functionIndex = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const CatalogueEntry& entry = catalogue->entries()[i];
            ASSERT_EQ(entry.key, rows[i].key) << locale << " row " << i;
            EXPECT_EQ(entry.arity, rows[i].arity) << locale << " " << entry.key;
            EXPECT_EQ(entry.isPlain(), rows[i].arity == 0) << locale << " " << entry.key;
            if (entry.isPlain()) {
                const QString text = MessageLookup::evaluate(entry, {});
                // Trimming makes a text of spaces count as empty, while " entries" with its
                // leading space passes.
                EXPECT_FALSE(text.trimmed().isEmpty()) << locale << " " << entry.key;
                // A key name in place of a text, unless the English text is that word too.
                const QString key =
                    QString::fromLatin1(entry.key.data(), static_cast<qsizetype>(entry.key.size()));
                if (text == key) {
                    // Index i is valid for English too, because "en" comes first in the list and
                    // has already passed the size and key checks.
                    EXPECT_EQ(MessageLookup::evaluate(english->entries()[i], {}), key)
                        << locale << " " << entry.key;
                }
            } else {
                ++functionIndex;
            }
        }
        EXPECT_EQ(functionIndex, 158);
    }
}

TEST(Catalogues, MatchTheirDataFiles) {
    for (const char* locale : kFullCatalogues) {
        const QStringList lines = dataLines(QString::fromLatin1(locale) + QStringLiteral(".tsv"));
        const MessageLookup* catalogue = findExact(QString::fromLatin1(locale));
        ASSERT_EQ(static_cast<std::size_t>(lines.size()), catalogue->size()) << locale;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const qsizetype tab = lines[i].indexOf(u'\t');
            const CatalogueEntry& entry = catalogue->entries()[static_cast<std::size_t>(i)];
            ASSERT_EQ(lines[i].left(tab).toStdString(), entry.key);
            // For a message function only the key is compared, since its row cannot be matched
            // with a text until arguments are given.
            if (entry.isPlain()) {
                QString text = lines[i].mid(tab + 1);
                text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
                text.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
                EXPECT_EQ(MessageLookup::evaluate(entry, {}), text) << locale << " " << entry.key;
            }
        }
    }
}

TEST(Catalogues, EveryAccessorKeyIsInEveryCatalogueWithItsArguments) {
    const auto& accessors = AppLocalizations::accessors();
    EXPECT_EQ(accessors.size(), 891u);
    std::size_t methods = 0;
    // An accessor's argument list must agree with the entry in number and kind: no arguments means
    // a plain entry, two arguments mean arity 2.
    for (const auto& info : accessors) {
        methods += info.args.empty() ? 0 : 1;
        for (const char* locale : kFullCatalogues) {
            const CatalogueEntry* entry = findExact(QString::fromLatin1(locale))->find(info.key);
            ASSERT_NE(entry, nullptr) << locale << " " << info.key;
            EXPECT_EQ(entry->arity, static_cast<int>(info.args.size()))
                << locale << " " << info.key;
            EXPECT_EQ(entry->isPlain(), info.args.empty()) << locale << " " << info.key;
        }
    }
    EXPECT_EQ(methods, 120u);
}

// The generated sources must be what the generator makes of the data files now.
TEST(Catalogues, GeneratedSourcesAreUpToDate) {
    // On a machine without either tool the test is skipped, so a run there tells nothing about the
    // generated sources.
    if (std::system(
            "command -v python3 >/dev/null 2>&1 && command -v clang-format >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 or clang-format is missing";
    }
    const std::string command = "python3 " VELQUIN_SOURCE_DIR "/scripts/gen-l10n --check";
    EXPECT_EQ(std::system(command.c_str()), 0) << "run scripts/gen-l10n";
}

}  // namespace
}  // namespace velquin::intl
