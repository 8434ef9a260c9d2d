#include "app/models/navigation.h"

#include <sstream>

namespace velquin {

std::string toString(const NavigationItem& item) {
    std::ostringstream glyph, builder;
    glyph << "Glyph@" << item.glyph.get();
    builder << "Builder@" << item.builder.get();
    detail::RecordPrinter printer("NavigationItem");
    printer.field("glyph", glyph.str());
    printer.field("label", item.label);
    printer.field("builder", builder.str());
    printer.field("path", item.path);
    printer.field("modes", item.modes);
    return printer.finish();
}

IpQuality IpQuality::fromJson(const Json& o) {
    jsonToObject(o, "quality");
    IpQuality q;
    const Json* ip = jsonField(o, "ip");
    if (!ip)
        throw JsonReadError("An IP quality needs an ip");
    q.ip = jsonToString(*ip, "ip");
    const Json* source = jsonField(o, "source");
    q.source = enumFromJson<IpQualitySource>(source ? *source : Json(nullptr), "source");
    const Json* type = jsonField(o, "type");
    q.type = enumFromJson<IpType>(type ? *type : Json(nullptr), "type");
    q.organization = readOptString(o, "organization");
    q.asn = readOptInt(o, "asn");
    q.isProxy = readBool(o, "isProxy", false);
    q.isVpn = readBool(o, "isVpn", false);
    q.isTor = readBool(o, "isTor", false);
    q.isAbuser = readBool(o, "isAbuser", false);
    return q;
}

Json IpQuality::toJson() const {
    Json o = Json::object();
    o["ip"] = ip;
    o["source"] = enumName(source);
    o["type"] = enumName(type);
    o["organization"] = optToJson(organization);
    o["asn"] = optToJson(asn);
    o["isProxy"] = isProxy;
    o["isVpn"] = isVpn;
    o["isTor"] = isTor;
    o["isAbuser"] = isAbuser;
    return o;
}

}  // namespace velquin
