#pragma once
// Growing a JSON object without copying what it holds. Its members are pairs with a const key,
// which their vector copies, values and all, whenever it grows; these move the values over.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/json.h"

namespace velquin {

// Room for at least `count` members in `object`.
inline void reserveMembers(base::Json& object, std::size_t count) {
    auto& members =
        static_cast<base::Json::object_t::Container&>(object.get_ref<base::Json::object_t&>());
    if (members.capacity() >= count)
        return;
    base::Json::object_t::Container grown;
    grown.reserve(count);
    for (auto& member : members)
        grown.emplace_back(member.first, std::move(member.second));
    members.swap(grown);
}

// Room for one more member (doubling), for an object filled member by member.
inline void roomForMember(base::Json& object) {
    const auto& members = object.get_ref<const base::Json::object_t&>();
    if (members.size() == members.capacity())
        reserveMembers(object, std::max<std::size_t>(8, 2 * members.size()));
}

}  // namespace velquin
