#include "console/insertscript.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace vantiro::console {

namespace {

QString quoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QString TInsertScript::valor(const QVariant &value, const data::FieldInfo &field, bool ultimaColuna)
{
    if (value.isNull() || !value.isValid())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        if (ultimaColuna && field.typeName.compare(QLatin1String("bit"), Qt::CaseInsensitive) == 0)
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return quoted(value.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    case QMetaType::Double:
    case QMetaType::Float:
        return quoted(QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest));
    case QMetaType::QDateTime:
        return quoted(value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    case QMetaType::QDate:
        return quoted(value.toDate().toString(QStringLiteral("yyyyMMdd")));
    case QMetaType::QTime:
        return quoted(value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default:
        return quoted(value.toString());
    }
}

QString TInsertScript::nomeColuna(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_@#][A-Za-z0-9_@#$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    QString escaped = name;
    escaped.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + escaped + QLatin1Char(']');
}

QString TInsertScript::instrucao(const QString &tabela, const data::FieldList &fields, const QVariantList &row,
                                 const QList<int> &colunas)
{
    QString names;
    QString values;
    for (qsizetype k = 0; k < colunas.size(); ++k) {
        const int c = colunas[k];
        const bool last = k == colunas.size() - 1;
        names += nomeColuna(fields[c].name);
        values += valor(row.value(c), fields[c], last);
        if (!last) {
            names += QLatin1Char(',');
            values += QLatin1Char(',');
        }
    }
    return QStringLiteral(" INSERT INTO ") + tabela + QStringLiteral(" (") + names + QStringLiteral(") VALUES (")
           + values + QStringLiteral(") ") + QStringLiteral(";");
}

QStringList TInsertScript::comIdentidade(const QString &tabela, const data::FieldList &fields,
                                         const QList<int> &colunas, const QString &identidade, QStringList linhas)
{
    if (identidade.isEmpty() || linhas.isEmpty())
        return linhas;
    bool escreve = false;
    for (int c : colunas)
        escreve = escreve || fields.value(c).name.compare(identidade, Qt::CaseInsensitive) == 0;
    if (!escreve)
        return linhas;
    linhas.prepend(QStringLiteral(" SET IDENTITY_INSERT ") + tabela + QStringLiteral(" ON ;"));
    linhas.append(QStringLiteral(" SET IDENTITY_INSERT ") + tabela + QStringLiteral(" OFF ;"));
    return linhas;
}

TResultWalker::Outcome TInsertScript::gerar(TResultWalker &walker, const QString &tabela, const QList<int> &colunas,
                                            QStringList &linhas)
{
    const TResultWalker::Outcome fetched = walker.fetchAll();
    if (fetched != TResultWalker::Outcome::Done)
        return fetched;
    const data::FieldList &fields = walker.snapshot().fields();
    QList<int> columns = colunas;
    if (columns.isEmpty()) {
        for (int i = 0; i < fields.size(); ++i)
            columns.append(i);
    }
    linhas.clear();
    return walker.visit([&](const QVariantList &row, int) { linhas.append(instrucao(tabela, fields, row, columns)); });
}

} // namespace vantiro::console
