#pragma once
// The app's records to and from their table rows. Reading a row back gives the record that
// was written (date-times to the second).

#include <optional>
#include <string>

#include "app/database/rows.h"
#include "app/models/profile_records.h"
#include "app/models/resources.h"

namespace velquin::db {

Script toScript(const RawScript& row);
RawScript toRawScript(const Script& script);
Companion toCompanion(const Script& script);

// NULL behaviour reads as classical, NULL format as yaml.
ClashProvider toClashProvider(const RawClashProvider& row);
// Always of kind rule.
RawClashProvider toRawClashProvider(const ClashProvider& provider);

IconSet toIconSet(const RawIconSet& row);
RawIconSet toRawIconSet(const IconSet& set);
Companion toCompanion(const IconSet& set);

// A line that did not split into a rule of the core keeps its text (unparsedLine) in the one
// column its rule type never reads: "sub_rule", or "rule_target" for a SUB_RULE rule. Raises
// RowDecodeError for a rule action that names no member.
Rule toRule(const RawRule& row);
RawRule toRawRule(const Rule& rule);
Companion toCompanion(const Rule& rule);

// The definition column is read tolerantly: damaged text gives no options, damaged options
// are dropped one by one, each with a warning.
ProxyGroup toProxyGroup(const RawProxyGroup& row);
// Raises std::invalid_argument for a group without a profile id. `orderKey` replaces the
// group's own order when given.
RawProxyGroup toRawProxyGroup(const ProxyGroup& group,
                              std::optional<std::string> orderKey = std::nullopt);
Companion toCompanion(const ProxyGroup& group, std::optional<std::string> orderKey = std::nullopt);

// Stored option names that name no field are dropped.
CustomProxy toCustomProxy(const RawCustomProxy& row);
RawCustomProxy toRawCustomProxy(const CustomProxy& proxy);
Companion toCompanion(const CustomProxy& proxy);

ProxyDialer toProxyDialer(const RawProxyDialer& row);
RawProxyDialer toRawProxyDialer(const ProxyDialer& dialer);
Companion toCompanion(const ProxyDialer& dialer);

MitmModule toMitmModule(const RawMitmModule& row);
RawMitmModule toRawMitmModule(const MitmModule& module);
Companion toCompanion(const MitmModule& module);

}  // namespace velquin::db
