#pragma once
// Number texts: one decimal place without trailing zeros, and traffic amounts in
// B/KB/MB/GB/TB.

#include <QString>
#include <cstdint>

namespace velquin {

// 2.0 → "2", 1.5 → "1.5", 1024.04 → "1024".
QString fixed(double value);

// The value and unit texts of a traffic amount (the fields of the traffic display record).
struct TrafficAmount {
    QString value;
    QString unit;
    bool operator==(const TrafficAmount&) const = default;
};

// Divides by 1024 while at least 1024, up to TB: 1536 → {"1.5", "KB"}.
TrafficAmount traffic(double bytes);

}  // namespace velquin
