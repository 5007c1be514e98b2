#include "localzone.h"

#include <QFileInfo>
#include <QtGlobal>

#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

extern char **environ;

namespace vantiro::data {

namespace {

// Swaps TZ with the first entry of the environment (the order of the variables means nothing).
void putZoneFirst()
{
    if (!environ || !environ[0])
        return;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "TZ=", 3) == 0) {
            std::swap(*e, environ[0]);
            return;
        }
    }
}

} // namespace

void pinLocalTimeZone()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsSet("TZ")) {
            if (!QFileInfo::exists(QStringLiteral("/etc/localtime")))
                return;
            qputenv("TZ", ":/etc/localtime");
        }
        putZoneFirst();
        tzset();
    });
}

} // namespace vantiro::data
