// The application's small library of database routines.
#pragma once

#include "data/connection.h"

#include <QString>
#include <QVariant>

#include <stdexcept>
#include <utility>
#include <vector>

namespace vantiro::data {

using BoundValues = std::vector<std::pair<QString, QVariant>>; // name without '@', value

// A silent abort: the caller stops what it was doing without a further message.
class OperationAborted : public std::runtime_error {
public:
    OperationAborted() : std::runtime_error("Operation aborted") {}
};

class TGerais {
public:
    explicit TGerais(Connection &conexao) : FConexao(conexao) {}

    // Runs strQry as one batch. On error shows "Erro: " + message (error box) and throws DbError
    // with the same message. Values typed by the user travel in `values` (@Name in the text).
    bool ExecuteQry(Connection &Con, const QString &strQry, const BoundValues &values = {});

    // " Set DateFormat dmy;  Select " + Retornar + " Campo From " + Tabela + " Where " + Condicao;
    // the first row's Campo as text ("" for NULL), "-1" when no row. Errors throw DbError, no box.
    QString Retorna_O_C_N(Connection &Con, const QString &Tabela, const QString &Condicao, const QString &Retornar,
                          const BoundValues &values = {});

    bool Existe_Base(const QString &Base);
    QString Nome_Servidor(Connection &Cx);

    // Creates database A in the folder P + instance part of C + '/', only when Nome_Servidor equals
    // micro (this computer's name). Messages and the OperationAborted as the routine's contract says.
    void Cria_Banco(bool Automatica, const QString &P, const QString &A, const QString &C, const QString &micro);

    Connection &connection() const { return FConexao; }

private:
    Connection &FConexao;
};

} // namespace vantiro::data
