// The application's table catalogue: every table, column, type text and version stamp.
#pragma once

#include "data/schemabuilder.h"

namespace vantiro::data {

class TTableManager {
public:
    // Keeps the connection, makes the schema builder and provisions QN_Atualizacoes_Tabelas.
    explicit TTableManager(Connection &Connection);

    void CreateGeneralParametersTable(); // Vantiro_Parametros_Gerais   "15/10/2022 00:03:00"
    void CreateValoresEncomendas();      // Vantiro_ValoresEncomendas   "11/10/2022 22:28:00"
    void CreateFormasPagamento();        // Vantiro_FormasPagamento     "11/10/2022 19:50:00"
    void CreateEntregas();               // Vantiro "15/10/2022 16:12:00", Vantiro_Etiquetas "12/10/2022 08:50:00"
    // rb_field, rb_folder, rb_item, rb_join, rb_table  "11/10/2022 19:50:00"; true when it ran the
    // creation batch (their stamp asked for it)
    bool CreateReportBuildTable();

    // The batch that creates the five report tables with their keys and indexes.
    static QString reportTablesBatch();

private:
    void InitTabelaAtualizacoes();
    Connection &_connection;
    TSchemaBuilder _schemaBuilder;
};

} // namespace vantiro::data
