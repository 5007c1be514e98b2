#include "localzone.h"

#include <QFileInfo>
#include <QtGlobal>

#include <ctime>

namespace vantiro::data {

void pinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace vantiro::data
