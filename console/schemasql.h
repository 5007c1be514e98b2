// The schema browser's texts as plain functions: the table and column filters, the detail and
// search statements, the SELECT it writes and the fragments it copies.
#pragma once

#include <QString>
#include <QStringList>

namespace vantiro::console {

// ---- filters ---------------------------------------------------------------------------------
// Modes of CBoxFiltroTabela, in order.
inline const QString kModoIniciada = QStringLiteral("Iniciada");
inline const QString kModoContendo = QStringLiteral("Contendo");
inline const QString kModoExatamente = QStringLiteral("Exatamente");
QStringList modosDoFiltro();
// The mode after `modo` (double click on the filter field): Iniciada, Contendo, Exatamente, again.
QString proximoModo(const QString &modo);
// Names of `tabelas`, in order, whose upper-case form matches `filtro` (already upper case).
QStringList filtrarTabelas(const QStringList &tabelas, const QString &filtro, const QString &modo);
// Names of `campos` whose upper-case form contains `filtro`.
QStringList filtrarCampos(const QStringList &campos, const QString &filtro);

// ---- statements --------------------------------------------------------------------------------
QString sqlContarRegistros(const QString &tabela);
QString sqlTipoDoCampo(const QString &tabela, const QString &campo);       // Data_Type, IS_Nullable, CHARACTER_MAXIMUM_LENGTH
QString sqlValorPadraoDoCampo(const QString &tabela, const QString &campo); // Coluna
QString sqlChavePrimariaDoCampo(const QString &tabela, const QString &campo); // PK
QString sqlChaveEstrangeiraDoCampo(const QString &tabela, const QString &campo); // foreign_key_name

// The SELECT written into the editor: "Select " cols " From " base ".." tabela; "*" without columns.
QString montarSelect(const QStringList &colunas, const QString &base, const QString &tabela);

// ---- column search -----------------------------------------------------------------------------
inline const QString kBuscaExatamente = QStringLiteral("Exatamente");
inline const QString kBuscaInicia = QStringLiteral("Inicia");
inline const QString kBuscaTermina = QStringLiteral("Termina");
inline const QString kBuscaContem = QStringLiteral("Contém");
QStringList modosDaBusca();
QString padraoDaBusca(const QString &modo, const QString &texto);
// The search batch; the pattern travels as the parameter @Padrao.
QString sqlBuscarCampo();
// What a double click on a found table writes: its SELECT, with the condition when a value is given.
QString selectDaBusca(const QString &base, const QString &tabela, const QString &campo, const QString &valor);

// ---- copy menu -----------------------------------------------------------------------------------
enum class Copia { TabelaCampoTipo, TabelaCampo, CampoTipo, Campo, Tipo };
// `tamanho` is the caption of LblCampoTam; "(" tamanho ")" follows the type when it is not empty.
QString textoCopiado(Copia item, const QString &tabela, const QString &campo, const QString &tipo, const QString &tamanho);

// ---- Splitter1 --------------------------------------------------------------------------------------
// A new height of the column panel is accepted when it is at least 50 pixels and the window's client
// width minus that height minus the splitter's length is at least 50 pixels.
bool podeRedimensionarCampos(int larguraCliente, int novaAltura, int comprimentoSplitter);

} // namespace vantiro::console
