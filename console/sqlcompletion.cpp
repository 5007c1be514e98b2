#include "console/sqlcompletion.h"

#include "console/consolecatalog.h"
#include "console/tsqlhighlighter.h"
#include "data/sqltokens.h"

#include <QSet>

#include <cstdlib>
#include <vector>

namespace vantiro::console {

namespace {

bool caractereDeNome(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#') ||
           c == QLatin1Char('$');
}

// A token that can be a part of a table's name (a keyword cannot begin one).
bool ehNome(QStringView texto, const data::SqlToken &t)
{
    if (t.kind == data::SqlTokenKind::QuotedName)
        return true;
    return t.kind == data::SqlTokenKind::Word && !palavraReservada(t.text(texto).toString());
}

bool ehParteDeNome(const data::SqlToken &t)
{
    return t.kind == data::SqlTokenKind::Word || t.kind == data::SqlTokenKind::QuotedName;
}

// Reads the tables of the tokens of `texto` between `de` and `ate`: an unclosed string, quoted name
// or comment leaves that stretch unread.
void lerReferencias(const QString &texto, qsizetype de, qsizetype ate, QList<ReferenciaTabela> &refs)
{
    const QStringView pedaco = QStringView(texto).mid(de, ate - de);
    std::vector<data::SqlToken> tokens;
    for (const data::SqlToken &t : data::SqlTokenizer::tokenize(pedaco)) {
        if (!t.closed)
            return;
        if (t.kind != data::SqlTokenKind::Whitespace && t.kind != data::SqlTokenKind::Comment)
            tokens.push_back(t);
    }
    const size_t n = tokens.size();
    auto nome = [&](size_t i) { return data::SqlTokenizer::unquotedName(tokens[i].text(pedaco)); };
    auto lerNome = [&](size_t &i, ReferenciaTabela &ref) {
        if (i >= n || !ehNome(pedaco, tokens[i]))
            return false;
        ref.posicao = int(de + tokens[i].offset);
        ref.partes << nome(i);
        ++i;
        while (i < n && tokens[i].isPunct(pedaco, '.')) {
            ++i;
            if (i < n && ehParteDeNome(tokens[i])) {
                ref.partes << nome(i);
                ++i;
            } else {
                ref.partes << QString();
            }
        }
        // the alias: "AS name" or a name that is not a keyword
        if (i + 1 < n && tokens[i].isWord(pedaco, "AS") && ehParteDeNome(tokens[i + 1])) {
            ref.alias = nome(i + 1);
            i += 2;
        } else if (i < n && ehNome(pedaco, tokens[i])) {
            ref.alias = nome(i);
            ++i;
        }
        return true;
    };

    for (size_t i = 0; i < n;) {
        const data::SqlToken &t = tokens[i];
        const bool lista = t.isWord(pedaco, "FROM");
        if (!(lista || t.isWord(pedaco, "JOIN") || t.isWord(pedaco, "UPDATE") || t.isWord(pedaco, "INTO"))) {
            ++i;
            continue;
        }
        ++i;
        for (;;) {
            ReferenciaTabela ref;
            if (!lerNome(i, ref))
                break;
            refs << ref;
            // FROM a, b, c
            if (!lista || i >= n || !tokens[i].isPunct(pedaco, ','))
                break;
            ++i;
        }
    }
}

} // namespace

QString semColchetes(const QString &nome)
{
    if (nome.startsWith(QLatin1Char('[')))
        return separarNomeListado(nome).nome;
    return nome;
}

PontoDeCompletar pontoDeCompletar(const QString &texto, int cursor)
{
    cursor = std::clamp(cursor, 0, int(texto.size()));
    PontoDeCompletar p;
    int inicio = cursor;
    while (inicio > 0 && caractereDeNome(texto.at(inicio - 1)))
        --inicio;
    // A bracketed name being typed: "[Minha Ta"
    const int linha = int(texto.lastIndexOf(QLatin1Char('\n'), cursor - 1)) + 1;
    const int abre = int(texto.lastIndexOf(QLatin1Char('['), cursor - 1));
    if (abre >= linha) {
        const int fecha = int(texto.indexOf(QLatin1Char(']'), abre));
        if (fecha < 0 || fecha >= cursor)
            inicio = abre;
    }
    p.inicio = inicio;
    p.prefixo = texto.mid(inicio, cursor - inicio);
    if (inicio > 0 && texto.at(inicio - 1) == QLatin1Char('.')) {
        const int fim = inicio - 1;
        int q = fim;
        if (q > 0 && texto.at(q - 1) == QLatin1Char(']')) {
            const int abreQ = int(texto.lastIndexOf(QLatin1Char('['), q - 1));
            if (abreQ >= 0)
                p.qualificador = semColchetes(texto.mid(abreQ, q - abreQ));
        } else {
            while (q > 0 && caractereDeNome(texto.at(q - 1)))
                --q;
            p.qualificador = texto.mid(q, fim - q);
        }
    }
    return p;
}

QList<ReferenciaTabela> tabelasDoTexto(const QString &texto, int cursor)
{
    QList<ReferenciaTabela> refs;
    const std::vector<data::SqlToken> tokens = data::SqlTokenizer::tokenize(texto);
    if (tokens.empty() || tokens.back().closed) {
        lerReferencias(texto, 0, texto.size(), refs);
        return refs;
    }
    if (cursor < 0 || cursor > texto.size())
        return refs;
    lerReferencias(texto, 0, cursor, refs);
    lerReferencias(texto, cursor, texto.size(), refs);
    return refs;
}

QString tabelaListadaDe(const ReferenciaTabela &ref, const QStringList &tabelasListadas)
{
    if (ref.partes.isEmpty())
        return QString();
    const QString nome = ref.partes.last();
    const QString esquema = ref.partes.size() >= 2 ? ref.partes.at(ref.partes.size() - 2) : QString();
    QString semEsquema;
    for (const QString &listada : tabelasListadas) {
        const NomeDeTabela t = separarNomeListado(listada);
        if (t.nome.compare(nome, Qt::CaseInsensitive) != 0)
            continue;
        if (esquema.isEmpty()) {
            if (semEsquema.isEmpty())
                semEsquema = listada;
        } else if (t.esquema.compare(esquema, Qt::CaseInsensitive) == 0) {
            return listada;
        }
    }
    return semEsquema;
}

QString tabelaDoQualificador(const QString &qualificador, const QList<ReferenciaTabela> &refs,
                             const QStringList &tabelasListadas, int cursor)
{
    if (qualificador.isEmpty())
        return QString();
    auto maisPerto = [&](auto combina) -> const ReferenciaTabela * {
        const ReferenciaTabela *melhor = nullptr;
        for (const ReferenciaTabela &r : refs)
            if (combina(r) && (!melhor || std::abs(r.posicao - cursor) < std::abs(melhor->posicao - cursor)))
                melhor = &r;
        return melhor;
    };
    const ReferenciaTabela *ref = maisPerto([&](const ReferenciaTabela &r) {
        return r.alias.compare(qualificador, Qt::CaseInsensitive) == 0;
    });
    if (!ref)
        ref = maisPerto([&](const ReferenciaTabela &r) {
            return !r.partes.isEmpty() && r.partes.last().compare(qualificador, Qt::CaseInsensitive) == 0;
        });
    if (ref)
        return tabelaListadaDe(*ref, tabelasListadas);
    ReferenciaTabela direta;
    direta.partes << qualificador;
    return tabelaListadaDe(direta, tabelasListadas);
}

QStringList nomesQueComecamCom(const QStringList &nomes, const QString &prefixo)
{
    const QString inicio = prefixo.startsWith(QLatin1Char('[')) ? prefixo.mid(1) : prefixo;
    QStringList achados;
    QSet<QString> vistos;
    for (const QString &nome : nomes) {
        if (!semColchetes(nome).startsWith(inicio, Qt::CaseInsensitive))
            continue;
        const QString chave = nome.toLower();
        if (vistos.contains(chave))
            continue;
        vistos.insert(chave);
        achados << nome;
    }
    return achados;
}

} // namespace vantiro::console
