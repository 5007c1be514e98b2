#include "app/dmrbuilder.h"

#include "data/gerais.h"
#include "data/sqltext.h"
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

QString Criar_Pasta_RB_Sql(const QString &parentId, const QString &folderName)
{
    const QString name = data::quotedLiteral(folderName);
    return QStringLiteral(" IF Not Exists (Select * From rb_folder  Where parent_id = ") + parentId
         + QStringLiteral(" and folder_name = ") + name + QStringLiteral(") ")
         + QStringLiteral(" Insert Into rb_folder ")
         + QStringLiteral(" (parent_id,folder_name) Values (") + parentId + QStringLiteral(",") + name
         + QStringLiteral(")");
}

void Criar_Pasta_RB(data::TGerais &gerais, data::Connection &con, const QString &parentId, const QString &folderName)
{
    gerais.ExecuteQry(con, Criar_Pasta_RB_Sql(parentId, folderName));
}

} // namespace vantiro::app
