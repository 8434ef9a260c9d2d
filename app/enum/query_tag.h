#pragma once
// Keys of search-text states.

namespace velquin {

enum class QueryTag { access };

}  // namespace velquin
