#include "deliveries/gravarsaida.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/transaction.h"
#include "data/sqltext.h"
#include "data/valuetext.h"

namespace vantiro::deliveries {

QString sqlInserirSaida(const QString &Cliente, const QString &Fone, const QString &Ordem_Rec)
{
    if (Ordem_Rec != QLatin1String("-1"))
        return QStringLiteral(" Insert Into QN_Principal..Vantiro  (Cliente,Fone,Data_Hora_Recebimento,Ordem_FormaPagamento)  "
                              "Output Inserted.Ordem  Values (")
             + data::quotedLiteral(Cliente) + QLatin1Char(',') + data::quotedLiteral(Fone) + QStringLiteral(",Getdate(),") + Ordem_Rec
             + QStringLiteral(") ");
    return QStringLiteral(" Insert Into QN_Principal..Vantiro  (Cliente,Fone,Ordem_FormaPagamento)  Output Inserted.Ordem  "
                          "Values (")
         + data::quotedLiteral(Cliente) + QLatin1Char(',') + data::quotedLiteral(Fone) + QLatin1Char(',') + Ordem_Rec
         + QStringLiteral(") ");
}

QString sqlInserirEtiqueta(const QString &numero, const PacoteSaida &pacote)
{
    return QStringLiteral(" Insert Into QN_Principal..Vantiro_Etiquetas  (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas)  "
                          "Values (")
         + numero + QLatin1Char(',') + data::quotedLiteral(pacote.Etiqueta) + QLatin1Char(',')
         + data::quotedLiteral(data::moneyLiteral(pacote.Valor)) + QLatin1Char(',') + pacote.Ordem_Tipo + QLatin1Char(')');
}

int gravarSaida(data::Connection &con, const std::vector<PacoteSaida> &pacotes, const QString &Cliente,
                const QString &Fone, const QString &Ordem_Rec)
{
    // Every value is turned into its statement before anything is written.
    for (const PacoteSaida &p : pacotes)
        (void)data::readMoney(p.Valor);

    data::Transaction transacao(con);
    int numero = 0;
    {
        data::Query q(&con);
        q.setSql(sqlInserirSaida(Cliente, Fone, Ordem_Rec));
        q.open();
        if (q.isEof())
            throw data::DbError(QStringLiteral("A entrega não devolveu o seu número."));
        bool ok = false;
        numero = q.value(QStringLiteral("Ordem")).toInt(&ok);
        if (!ok || numero <= 0)
            throw data::DbError(QStringLiteral("A entrega não devolveu o seu número."));
        q.close();
    }
    const QString texto = QString::number(numero);
    for (const PacoteSaida &p : pacotes) {
        data::Query q(&con);
        q.setSql(sqlInserirEtiqueta(texto, p));
        q.execSql();
    }
    transacao.commit();
    return numero;
}

} // namespace vantiro::deliveries
