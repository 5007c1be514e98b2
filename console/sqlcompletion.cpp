#include "console/sqlcompletion.h"

#include "console/consolecatalog.h"
#include "console/tsqlhighlighter.h"
#include "engine/lexer.h"
#include "engine/sqlerror.h"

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

bool ehPalavra(const engine::Token &t, const char *palavra)
{
    return t.kind == engine::TokenKind::Identifier &&
           QString::fromStdString(t.text).compare(QLatin1String(palavra), Qt::CaseInsensitive) == 0;
}

bool ehOperador(const engine::Token &t, const char *op)
{
    return t.kind == engine::TokenKind::Operator && t.text == op;
}

// A token that can be a part of a table's name (a keyword cannot begin one).
bool ehNome(const engine::Token &t)
{
    if (t.kind == engine::TokenKind::QuotedIdentifier)
        return true;
    return t.kind == engine::TokenKind::Identifier && !palavraReservada(QString::fromStdString(t.text));
}

// Reads the tables of the tokens of `pedaco`, which starts at character `base` of the text.
void lerReferencias(const QString &pedaco, int base, QList<ReferenciaTabela> &refs)
{
    const QByteArray utf8 = pedaco.toUtf8();
    std::vector<engine::Token> tokens;
    try {
        tokens = engine::tokenize(std::string_view(utf8.constData(), size_t(utf8.size())));
    } catch (const engine::SqlError &) {
        return;
    }
    // byte offset -> character position
    std::vector<int> posicao(size_t(utf8.size()) + 1, 0);
    {
        size_t byte = 0;
        for (int i = 0; i < pedaco.size(); ++i) {
            const int tamanho = int(QString(pedaco.at(i)).toUtf8().size());
            // a surrogate pair counts its bytes on its first half
            for (int k = 0; k < tamanho && byte < posicao.size(); ++k)
                posicao[byte++] = i;
        }
        for (; byte < posicao.size(); ++byte)
            posicao[byte] = int(pedaco.size());
    }

    const size_t n = tokens.size();
    auto lerNome = [&](size_t &i, ReferenciaTabela &ref) {
        if (i >= n || !ehNome(tokens[i]))
            return false;
        ref.posicao = base + posicao[std::min(tokens[i].offset, posicao.size() - 1)];
        ref.partes << QString::fromStdString(tokens[i].text);
        ++i;
        while (i < n && ehOperador(tokens[i], ".")) {
            ++i;
            if (i < n && (tokens[i].kind == engine::TokenKind::Identifier ||
                          tokens[i].kind == engine::TokenKind::QuotedIdentifier)) {
                ref.partes << QString::fromStdString(tokens[i].text);
                ++i;
            } else {
                ref.partes << QString();
            }
        }
        // the alias: "AS name" or a name that is not a keyword
        if (i + 1 < n && ehPalavra(tokens[i], "AS") &&
            (tokens[i + 1].kind == engine::TokenKind::Identifier || tokens[i + 1].kind == engine::TokenKind::QuotedIdentifier)) {
            ref.alias = QString::fromStdString(tokens[i + 1].text);
            i += 2;
        } else if (i < n && ehNome(tokens[i])) {
            ref.alias = QString::fromStdString(tokens[i].text);
            ++i;
        }
        return true;
    };

    for (size_t i = 0; i < n;) {
        const engine::Token &t = tokens[i];
        const bool lista = ehPalavra(t, "FROM");
        if (!(lista || ehPalavra(t, "JOIN") || ehPalavra(t, "UPDATE") || ehPalavra(t, "INTO"))) {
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
            if (!lista || i >= n || !ehOperador(tokens[i], ","))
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
    try {
        const QByteArray utf8 = texto.toUtf8();
        engine::tokenize(std::string_view(utf8.constData(), size_t(utf8.size())));
        lerReferencias(texto, 0, refs);
        return refs;
    } catch (const engine::SqlError &) {
    }
    if (cursor < 0 || cursor > texto.size())
        return refs;
    lerReferencias(texto.left(cursor), 0, refs);
    lerReferencias(texto.mid(cursor), cursor, refs);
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
