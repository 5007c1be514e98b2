// A provisioned QN_Principal holding a given number of deliveries, for the benchmarks that need
// the shop's data at scale.
#pragma once

#include "data/connection.h"
#include "data/query.h"
#include "data/tablemanager.h"

#include <QTemporaryDir>

#include <memory>

namespace vantiro::data {

inline constexpr int DeliveriesPerDay = 100;

struct Store {
    QTemporaryDir dir;
    Connection conn;
    int deliveries = 0;
};

inline void exec(Connection &c, const QString &sql)
{
    Query q(&c);
    q.setSql(sql);
    q.execSql();
}

// A provisioned QN_Principal holding `n` deliveries, 100 a day from 2000-01-01 on, 3 packages each
// labelled 3*Ordem, 3*Ordem+1, 3*Ordem+2.
inline std::unique_ptr<Store> makeStore(int n)
{
    auto s = std::make_unique<Store>();
    s->deliveries = n;
    s->conn.setServer(s->dir.path());
    s->conn.setConnected(true);
    exec(s->conn, QStringLiteral("CREATE DATABASE QN_Principal"));
    s->conn.selectDatabase(QStringLiteral("QN_Principal"));
    TTableManager tables(s->conn);
    tables.CreateGeneralParametersTable();
    tables.CreateValoresEncomendas();
    tables.CreateFormasPagamento();
    tables.CreateEntregas();
    exec(s->conn, QStringLiteral("Insert into Vantiro_FormasPagamento(Descricao) Values ('DINHEIRO'), ('CARTAO')"));
    exec(s->conn, QStringLiteral("Insert into Vantiro_ValoresEncomendas(Descricao,Valor) Values ('PEQUENA','12.50')"));
    exec(s->conn, QStringLiteral("create table Digitos (i int); insert into Digitos values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"));
    // n = 0 .. 10^6 - 1 from six digit columns, cut at the size asked for
    exec(s->conn,
         QStringLiteral(
             "insert into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) "
             "select dateadd(minute, 480 + (n %1 %2) * 5, dateadd(day, n / %2, '2000-01-01')), 'CLIENTE ' + cast(n as varchar(10)), "
             "'(11) 5555-0000', case when n % 3 = 0 then -1 else n % 3 end, "
             "case when n % 3 = 0 then null else dateadd(day, n / %2, '2000-01-01') end "
             "from (select a.i + 10 * b.i + 100 * c.i + 1000 * d.i + 10000 * e.i + 100000 * f.i as n "
             "from Digitos a, Digitos b, Digitos c, Digitos d, Digitos e, Digitos f) x where n < %3 order by n")
             .arg(QStringLiteral("%"))
             .arg(DeliveriesPerDay)
             .arg(n));
    exec(s->conn, QStringLiteral("insert into Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                                 "select v.Ordem, cast(v.Ordem * 3 + k.i as varchar(25)), 12.50, 1 "
                                 "from Vantiro v, Digitos k where k.i < 3 order by v.Ordem, k.i"));
    return s;
}

} // namespace vantiro::data
