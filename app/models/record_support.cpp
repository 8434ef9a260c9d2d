#include "app/models/record_support.h"

#include <cmath>

namespace velquin::detail {

std::string formatDouble(double d) {
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, res.ptr);
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string jsonText(const Json& v) {
    if (v.is_string())
        return v.get<std::string>();
    return v.dump();
}

bool isSecretFieldName(std::string_view name) {
    return name == "password" || name == "secret" || name == "authentication";
}

}  // namespace velquin::detail
