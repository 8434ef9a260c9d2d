/*
 * Hashes a button record consistently with its equality and prints it for diagnostics.
 */
#include "orlith_ui/icon_button_data.h"

#include <QHash>
#include <sstream>

namespace orlith {

std::size_t IconButtonData::hash() const {
    // Hashes the address, not the shape, because equality also compares the pointer.
    std::size_t h = std::hash<const void*>()(glyph.get());
    h = h * 1000003u ^ std::hash<const void*>()(onPressed.get());
    h = h * 1000003u ^ (tooltip ? qHash(*tooltip) : 0u);
    h = h * 1000003u ^ std::size_t(isLoading);
    // Absent, false and true become 0, 1 and 2, so an unset state does not hash like an unselected
    // one.
    h = h * 1000003u ^ (isSelected ? std::size_t(*isSelected) + 1 : 0u);
    return h;
}

std::string IconButtonData::toString() const {
    std::ostringstream out;
    // Writes null explicitly, as streams print null pointers differently between platforms.
    auto pointer = [&](const void* p) {
        if (p) {
            out << p;
        } else {
            out << "null";
        }
    };
    out << "IconButtonData(glyph: ";
    pointer(glyph.get());
    out << ", onPressed: ";
    pointer(onPressed.get());
    out << ", tooltip: " << (tooltip ? tooltip->toStdString() : std::string("null"))
        << ", isLoading: " << (isLoading ? "true" : "false")
        << ", isSelected: " << (isSelected ? (*isSelected ? "true" : "false") : "null") << ")";
    return out.str();
}

}  // namespace orlith
