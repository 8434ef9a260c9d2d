/*
 * Maps Windows font families to substitutes and registers with Qt those that the machine has.
 * Families already installed are left alone, and name matching ignores case.
 */
#include "orlith_ui/font_stand_ins.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace orlith {

const std::vector<std::pair<std::string, std::vector<std::string>>>& fontStandIns() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"Segoe UI", {"Noto Sans", "DejaVu Sans"}},
        {"Microsoft YaHei UI", {"Noto Sans CJK SC"}},
        {"Microsoft JhengHei UI", {"Noto Sans CJK TC"}},
        {"Yu Gothic UI", {"Noto Sans CJK JP"}},
        {"Meiryo UI", {"Noto Sans CJK JP"}},
        {"Malgun Gothic", {"Noto Sans CJK KR"}},
        {"Twemoji", {"Noto Color Emoji"}},
        {"JetBrainsMono", {"JetBrains Mono"}},
    };
    return table;
}

std::vector<std::string> installFontStandIns() {
    const QStringList installed = QFontDatabase::families();
    std::vector<std::string> substituted;
    for (const auto& [family, standIns] : fontStandIns()) {
        const QString name = QString::fromStdString(family);
        if (installed.contains(name, Qt::CaseInsensitive)) {
            continue;
        }
        QStringList present;
        for (const std::string& s : standIns) {
            const QString candidate = QString::fromStdString(s);
            if (installed.contains(candidate, Qt::CaseInsensitive)) {
                present << candidate;
            }
        }
        // Such a family is neither registered nor reported, so callers can tell it apart from the
        // substituted ones.
        if (present.isEmpty()) {
            continue;
        }
        // Inserting adds to any list Qt already holds for the name. Clearing first makes a
        // repeated call end with the same list, and also discards substitutions set elsewhere for
        // this family.
        QFont::removeSubstitutions(name);
        QFont::insertSubstitutions(name, present);
        substituted.push_back(family);
    }
    return substituted;
}

}  // namespace orlith
