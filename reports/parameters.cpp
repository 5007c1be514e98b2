#include "reports/parameters.h"

#include <QDate>

namespace vantiro::reports {

std::optional<QVariant> defaultParameterValue(const Parameter &parameter)
{
    if (parameter.hasDefault)
        return parameterValue(parameter, parameter.defaultValue);
    if (parameter.kind == QLatin1String("date"))
        return QVariant(QDate::currentDate());
    return std::nullopt;
}

void fillParameters(Report &report, const QMap<QString, QVariant> &given)
{
    const Layout &layout = report.layout();
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        if (!layout.parameter(it.key()))
            layout.fail(QStringLiteral("o parâmetro \"%1\" não existe no layout").arg(it.key()));
    for (const Parameter &p : layout.parameters) {
        std::optional<QVariant> value;
        for (auto it = given.cbegin(); it != given.cend(); ++it)
            if (it.key().compare(p.name, Qt::CaseInsensitive) == 0)
                value = it.value();
        if (!value) {
            try {
                value = defaultParameterValue(p);
            } catch (const ReportError &error) {
                layout.fail(QString::fromUtf8(error.what()));
            }
        }
        if (!value)
            layout.fail(QStringLiteral("falta o valor do parâmetro \"%1\", que não tem valor padrão").arg(p.name));
        report.setParameter(p.name, *value);
    }
}

std::vector<Parameter> parametersNotGiven(const Report &report, const QStringList &given)
{
    std::vector<Parameter> out;
    for (const Parameter &p : report.layout().parameters)
        if (!given.contains(p.name, Qt::CaseInsensitive))
            out.push_back(p);
    return out;
}

} // namespace vantiro::reports
