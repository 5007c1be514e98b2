// The process's local time zone, read once.
#pragma once

namespace vantiro::data {

// With TZ unset, glibc looks at /etc/localtime again (a stat, and a read when it changed) every
// time Qt asks for a local time, which is once for every date-time value a query returns. Setting
// TZ to ":/etc/localtime", which names the same zone, makes it read the file once. A TZ that is
// already set, or a system without /etc/localtime, is left alone.
//
// Qt calls tzset() for every local time it builds, and tzset() looks TZ up in the environment,
// one variable after the other: TZ is moved to the front of the environment so that the look-up
// ends at its first entry whatever else the environment holds.
//
// Does its work once; later calls do nothing. Call it at the start of main(), before any thread
// runs: it changes the environment.
void pinLocalTimeZone();

} // namespace vantiro::data
