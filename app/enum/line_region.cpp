/*
 * Looks up a country code in a hash map that is built from one string of codes per region at the
 * first call and reused afterwards, with a miss turned into LineRegion::other.
 */
#include "app/enum/line_region.h"

#include <array>
#include <string>
#include <unordered_map>
#include <utility>

namespace velquin {

namespace {

// 242 codes, each in one row only.
const std::unordered_map<std::string, LineRegion>& regions() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const std::unordered_map<std::string, LineRegion> map = [] {
        const std::pair<LineRegion, std::string_view> rows[] = {
            {LineRegion::eastAsia, "CN HK JP KP KR MN MO TW"},
            {LineRegion::southeastAsia, "BN ID KH LA MM MY PH SG TH TL VN"},
            {LineRegion::southAsia, "AF BD BT IN LK MV NP PK"},
            {LineRegion::centralAsia, "KG KZ TJ TM UZ"},
            {LineRegion::middleEast, "AE AM AZ BH GE IL IQ IR JO KW LB OM PS QA SA SY TR YE"},
            {LineRegion::europe,
             "AD AL AT AX BA BE BG BY CH CY CZ DE DK EE ES FI FO FR GB GG GI GR HR HU IE IM IS IT "
             "JE LI LT LU LV MC MD ME MK MT NL NO PL PT RO RS RU SE SI SJ SK SM UA VA XK"},
            {LineRegion::northAmerica,
             "AG AI AW BB BL BM BQ BS BZ CA CR CU CW DM DO GD GL GP GT HN HT JM KN KY LC MF MQ MS "
             "MX NI PA PM PR SV SX TC TT US VC VG VI"},
            {LineRegion::southAmerica, "AR BO BR CL CO EC FK GF GY PE PY SR UY VE"},
            {LineRegion::oceania,
             "AS AU CK FJ FM GU KI MH MP NC NF NR NU NZ PF PG PN PW SB TK TO TV UM VU WF WS"},
            {LineRegion::africa,
             "AO BF BI BJ BW CD CF CG CI CM CV DJ DZ EG EH ER ET GA GH GM GN GQ GW KE KM LR LS LY "
             "MA MG ML MR MU MW MZ NA NE NG RE RW SC SD SH SL SN SO SS ST SZ TD TG TN TZ UG YT ZA "
             "ZM ZW"},
        };
        std::unordered_map<std::string, LineRegion> m;
        // Each code takes two letters and one space, hence the step of 3: "KG KZ TJ TM UZ" has 14
        // characters and is cut at 0, 3, 6, 9 and 12. A double space or a longer code would shift
        // the later codes of its row. If a code occurred twice, emplace would keep the first
        // region.
        for (const auto& [region, codes] : rows)
            for (std::size_t at = 0; at < codes.size(); at += 3)
                m.emplace(std::string(codes.substr(at, 2)), region);
        return m;
    }();
    return map;
}

}  // namespace

LineRegion lineRegionOf(std::string_view countryCode) {
    const auto& map = regions();
    // The keys are std::string, so the view is copied for the search.
    const auto it = map.find(std::string(countryCode));
    return it == map.end() ? LineRegion::other : it->second;
}

}  // namespace velquin
