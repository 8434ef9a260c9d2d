#pragma once
// TEMPORARY stand-in for the MITM module source that the setup state carries (always empty
// while the MITM feature is off) until the records add it. Replace on merge.

#include "app/models/record_support.h"

namespace velquin {

struct MitmModuleSource {
    Json source;
    bool operator==(const MitmModuleSource& o) const {
        return jsonEqualUnordered(source, o.source);
    }
};

}  // namespace velquin
