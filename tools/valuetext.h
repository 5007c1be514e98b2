// Values as vantiro-sql prints them, in invariant form: money and decimals with their scale,
// reals in their shortest exact form, datetimes as "yyyy-MM-dd HH:mm:ss.zzz", binary as 0x....
#pragma once

#include "data/fieldinfo.h"

#include <QVariant>

#include <string>

namespace vantiro::tools {

// `d` with `scale` decimals; never "-0.00".
std::string fixedDecimals(double d, int scale);

// The shortest text that reads back as `d`.
std::string shortestReal(double d);

// A non-NULL value of a column `field` as the data layer hands it out (from a SQL Server).
std::string formatVariant(const QVariant &v, const data::FieldInfo &field);

} // namespace vantiro::tools
