// How free room along the main axis is shared out by a MainAxisAlignment.
#pragma once
#include <cstddef>

#include "engine/rendering/flex.h"

namespace engine {

struct MainAxisSpread {
    double leading = 0;  // before the first child
    double between = 0;  // added to the spacing between two children
};

inline MainAxisSpread mainAxisSpread(MainAxisAlignment alignment, double free, size_t n) {
    switch (alignment) {
        case MainAxisAlignment::start:
            return {};
        case MainAxisAlignment::end:
            return {free, 0};
        case MainAxisAlignment::center:
            return {free / 2, 0};
        case MainAxisAlignment::spaceBetween:
            return {0, n > 1 ? free / double(n - 1) : 0};
        case MainAxisAlignment::spaceAround:
            return {n > 0 ? free / double(n) / 2 : 0, n > 0 ? free / double(n) : 0};
        case MainAxisAlignment::spaceEvenly:
            return {n > 0 ? free / double(n + 1) : 0, n > 0 ? free / double(n + 1) : 0};
    }
    return {};
}

}  // namespace engine
