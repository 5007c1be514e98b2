#include "app/dmrbuilder.h"

#include "reports/report.h"

namespace vantiro::app {

TDMRBuilder *DMRBuilder = nullptr;

TDMRBuilder::TDMRBuilder(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMRBuilder"));
    UniConnection1.setObjectName(QStringLiteral("UniConnection1"));
    reports::registerReportConnection(UniConnection1.objectName(), &UniConnection1);
}

TDMRBuilder::~TDMRBuilder()
{
    if (reports::reportConnection(UniConnection1.objectName()) == &UniConnection1)
        reports::unregisterReportConnection(UniConnection1.objectName());
}

} // namespace vantiro::app
