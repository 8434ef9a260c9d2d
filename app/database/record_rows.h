#pragma once
// Rows of the rules, scripts and rule-providers tables as the app's records, and back.

#include "app/database/rows.h"
#include "app/models/profile_records.h"
#include "app/models/resources.h"

namespace velquin::db {

Rule toRule(const RawRule& row);
RawRule toRawRule(const Rule& rule);
Script toScript(const RawScript& row);
RawScript toRawScript(const Script& script);
// NULL behaviour reads as classical, NULL format as yaml.
ClashProvider toClashProvider(const RawClashProvider& row);
// Always of kind rule.
RawClashProvider toRawClashProvider(const ClashProvider& provider);

IconSet toIconSet(const RawIconSet& row);
RawIconSet toRawIconSet(const IconSet& set);

}  // namespace velquin::db
