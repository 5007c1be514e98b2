#include "reports/layout.h"

#include "reports/expression.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <zint.h>

#include <cmath>
#include <map>
#include <memory>

namespace vantiro::reports {

namespace {

constexpr qreal kMaxMm = 5000;
constexpr int kMaxVersion = 2; // the reader takes 1 and 2

// The placeholder forms of version 1; anything else inside [...] is an expression.
const QRegularExpression &classicPlaceholder()
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(?:@[A-Za-z_]\w*|Page|Pages|Today|(?:[A-Za-z_]\w*\.)?[A-Za-z_]\w*|Sum\([A-Za-z_]\w*\.[A-Za-z_]\w*\)|Count\([A-Za-z_]\w*\))(?:\|(money|date|datetime|number))?$)"));
    return form;
}

const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression ph(QStringLiteral(R"(\[([^\[\]]*)\])"));
    return ph;
}

// The @Parameters an expression names, outside its quoted texts.
QStringList parametersIn(const QString &expression)
{
    static const QRegularExpression quoted(QStringLiteral(R"("(?:[^"]|"")*"|'(?:[^']|'')*')"));
    static const QRegularExpression param(QStringLiteral(R"(@([A-Za-z_]\w*))"));
    QString bare = expression;
    bare.replace(quoted, QStringLiteral("\"\""));
    QStringList out;
    for (auto it = param.globalMatch(bare); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

QColor colorFrom(const QString &text, bool *ok)
{
    static const QRegularExpression hex(QStringLiteral(R"(^#[0-9A-Fa-f]{6}$)"));
    *ok = hex.match(text).hasMatch();
    return *ok ? QColor::fromString(text) : QColor();
}

// The stored names of the text fit modes.
const std::map<QString, Element::Fit> &fitModes()
{
    static const std::map<QString, Element::Fit> modes{{QStringLiteral("clip"), Element::Fit::Clip},
                                                       {QStringLiteral("wrap"), Element::Fit::Wrap},
                                                       {QStringLiteral("shrink"), Element::Fit::Shrink},
                                                       {QStringLiteral("ellipsis"), Element::Fit::Ellipsis}};
    return modes;
}

class Reader {
public:
    explicit Reader(const Layout &layout) : layout_(layout) {}

    void keys(const QJsonObject &o, const QString &where, const QStringList &allowed) const
    {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!allowed.contains(it.key()))
                layout_.fail(QStringLiteral("chave desconhecida \"%1\" em %2").arg(it.key(), where));
    }
    QJsonObject object(const QJsonValue &v, const QString &where) const
    {
        if (!v.isObject())
            layout_.fail(QStringLiteral("%1 deveria ser um objeto").arg(where));
        return v.toObject();
    }
    QJsonArray array(const QJsonValue &v, const QString &where) const
    {
        if (!v.isArray())
            layout_.fail(QStringLiteral("%1 deveria ser uma lista").arg(where));
        return v.toArray();
    }
    QString string(const QJsonObject &o, const QString &key, const QString &where, bool required,
                   const QString &fallback = QString()) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required)
                layout_.fail(QStringLiteral("falta \"%1\" em %2").arg(key, where));
            return fallback;
        }
        if (!v.isString())
            layout_.fail(QStringLiteral("\"%1\" em %2 deveria ser um texto").arg(key, where));
        return v.toString();
    }
    qreal number(const QJsonObject &o, const QString &key, const QString &where, bool required, qreal fallback,
                 qreal min, qreal max) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required)
                layout_.fail(QStringLiteral("falta \"%1\" em %2").arg(key, where));
            return fallback;
        }
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < min || v.toDouble() > max)
            layout_.fail(QStringLiteral("\"%1\" em %2 deveria ser um número entre %3 e %4")
                             .arg(key, where).arg(min).arg(max));
        return v.toDouble();
    }
    bool boolean(const QJsonObject &o, const QString &key, const QString &where) const
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return false;
        if (!v.isBool())
            layout_.fail(QStringLiteral("\"%1\" em %2 deveria ser true ou false").arg(key, where));
        return v.toBool();
    }

    IntExpr expr(const QString &text, const QString &where) const
    {
        static const QRegularExpression term(QStringLiteral(R"(^\s*([+-]?)\s*(?:(\d{1,12})|@([A-Za-z_][A-Za-z0-9_]*))\s*)"));
        IntExpr e;
        QString rest = text;
        bool first = true;
        while (!rest.trimmed().isEmpty()) {
            const auto m = term.match(rest);
            if (!m.hasMatch() || (!first && m.captured(1).isEmpty()))
                layout_.fail(QStringLiteral("expressão inválida \"%1\" em %2").arg(text, where));
            IntExpr::Term t;
            t.sign = m.captured(1) == QLatin1String("-") ? -1 : 1;
            if (m.capturedLength(3)) {
                t.parameter = m.captured(3);
                if (!layout_.parameter(t.parameter))
                    layout_.fail(QStringLiteral("a expressão \"%1\" em %2 usa o parâmetro não declarado %3")
                                     .arg(text, where, t.parameter));
            } else {
                t.literal = m.captured(2).toLongLong();
            }
            e.terms.push_back(t);
            rest = rest.mid(m.capturedLength());
            first = false;
        }
        if (e.terms.empty())
            layout_.fail(QStringLiteral("expressão vazia em %1").arg(where));
        return e;
    }

    Element element(const QJsonValue &value, const QString &where) const
    {
        const QJsonObject o = object(value, where);
        Element e;
        const QString type = string(o, QStringLiteral("type"), where, true);
        QStringList allowed{QStringLiteral("type"), QStringLiteral("x"), QStringLiteral("y"),
                            QStringLiteral("width"), QStringLiteral("height")};
        if (type == QLatin1String("text")) {
            e.type = Element::Type::Text;
            allowed << QStringLiteral("text") << QStringLiteral("font") << QStringLiteral("align") << QStringLiteral("fit");
        } else if (type == QLatin1String("line")) {
            e.type = Element::Type::Line;
            allowed << QStringLiteral("lineWidth");
        } else if (type == QLatin1String("rect")) {
            e.type = Element::Type::Rect;
            allowed << QStringLiteral("lineWidth") << QStringLiteral("filled");
        } else if (type == QLatin1String("image")) {
            e.type = Element::Type::Image;
            allowed << QStringLiteral("png");
        } else if (type == QLatin1String("barcode")) {
            e.type = Element::Type::Barcode;
            allowed << QStringLiteral("data") << QStringLiteral("symbology") << QStringLiteral("quietZone")
                    << QStringLiteral("humanReadable");
        } else {
            layout_.fail(QStringLiteral("tipo de elemento desconhecido \"%1\" em %2").arg(type, where));
        }
        allowed << QStringLiteral("color") << QStringLiteral("visibleIf") << QStringLiteral("styles");
        keys(o, where, allowed);
        const qreal x = number(o, QStringLiteral("x"), where, true, 0, -kMaxMm, kMaxMm);
        const qreal y = number(o, QStringLiteral("y"), where, true, 0, -kMaxMm, kMaxMm);
        const qreal minSize = e.type == Element::Type::Line ? -kMaxMm : 0;
        const qreal w = number(o, QStringLiteral("width"), where, true, 0, minSize, kMaxMm);
        const qreal h = number(o, QStringLiteral("height"), where, true, 0, minSize, kMaxMm);
        e.rect = QRectF(x, y, w, h);
        if (o.contains(QStringLiteral("color")))
            e.color = color(string(o, QStringLiteral("color"), where, true), where);
        if (o.contains(QStringLiteral("visibleIf"))) {
            e.visibleIf = string(o, QStringLiteral("visibleIf"), where, true);
            condition(e.visibleIf, where + QStringLiteral(".visibleIf"));
        }
        if (o.contains(QStringLiteral("styles"))) {
            const QJsonArray list = array(o.value(QStringLiteral("styles")), where + QStringLiteral(".styles"));
            for (int i = 0; i < list.size(); ++i) {
                const QString sw = where + QStringLiteral(".styles[%1]").arg(i);
                const QJsonObject so = object(list.at(i), sw);
                keys(so, sw, {QStringLiteral("if"), QStringLiteral("color"), QStringLiteral("bold")});
                Element::Style st;
                st.condition = string(so, QStringLiteral("if"), sw, true);
                condition(st.condition, sw);
                if (so.contains(QStringLiteral("color")))
                    st.color = color(string(so, QStringLiteral("color"), sw, true), sw);
                st.setsBold = so.contains(QStringLiteral("bold"));
                st.bold = boolean(so, QStringLiteral("bold"), sw);
                e.styles.push_back(st);
            }
        }
        switch (e.type) {
        case Element::Type::Text: {
            e.text = string(o, QStringLiteral("text"), where, true);
            if (o.contains(QStringLiteral("font"))) {
                const QString fw = where + QStringLiteral(".font");
                const QJsonObject f = object(o.value(QStringLiteral("font")), fw);
                keys(f, fw, {QStringLiteral("family"), QStringLiteral("size"), QStringLiteral("bold")});
                e.fontFamily = string(f, QStringLiteral("family"), fw, false, e.fontFamily);
                e.fontSize = number(f, QStringLiteral("size"), fw, false, e.fontSize, 1, 500);
                e.bold = boolean(f, QStringLiteral("bold"), fw);
            }
            const QString align = string(o, QStringLiteral("align"), where, false, QStringLiteral("left"));
            if (align == QLatin1String("left"))
                e.alignment = Qt::AlignLeft | Qt::AlignVCenter;
            else if (align == QLatin1String("center"))
                e.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
            else if (align == QLatin1String("right"))
                e.alignment = Qt::AlignRight | Qt::AlignVCenter;
            else
                layout_.fail(QStringLiteral("alinhamento desconhecido \"%1\" em %2").arg(align, where));
            const QString fit = string(o, QStringLiteral("fit"), where, false, QStringLiteral("clip"));
            const auto known = fitModes().find(fit);
            if (known == fitModes().end())
                layout_.fail(QStringLiteral("ajuste de texto desconhecido \"%1\" em %2").arg(fit, where));
            e.fit = known->second;
            checkPlaceholders(e.text, where);
            break;
        }
        case Element::Type::Line:
        case Element::Type::Rect:
            e.lineWidth = number(o, QStringLiteral("lineWidth"), where, false, 0.2, 0, 50);
            e.filled = boolean(o, QStringLiteral("filled"), where);
            break;
        case Element::Type::Image: {
            const QByteArray png = QByteArray::fromBase64(string(o, QStringLiteral("png"), where, true).toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (png.isEmpty() || !e.image.loadFromData(png, "PNG"))
                layout_.fail(QStringLiteral("imagem PNG inválida em %1").arg(where));
            e.png = png;
            break;
        }
        case Element::Type::Barcode: {
            e.text = string(o, QStringLiteral("data"), where, true);
            const QString sym = string(o, QStringLiteral("symbology"), where, false, QStringLiteral("code128"));
            if (sym != QLatin1String("code128"))
                layout_.fail(QStringLiteral("simbologia desconhecida \"%1\" em %2").arg(sym, where));
            e.quietZone = !o.contains(QStringLiteral("quietZone")) || boolean(o, QStringLiteral("quietZone"), where);
            e.humanReadable = boolean(o, QStringLiteral("humanReadable"), where);
            checkPlaceholders(e.text, where);
            break;
        }
        }
        return e;
    }

    // Every [..] must be a known placeholder form with a known format, or an expression.
    void checkPlaceholders(const QString &text, const QString &where) const
    {
        for (auto it = placeholderPattern().globalMatch(text); it.hasNext();) {
            const QString inner = it.next().captured(1);
            if (classicPlaceholder().match(inner).hasMatch()) {
                if (inner.startsWith(QLatin1Char('@')) && !layout_.parameter(inner.mid(1).section(QLatin1Char('|'), 0, 0)))
                    layout_.fail(QStringLiteral("marcador [%1] em %2 usa um parâmetro não declarado").arg(inner, where));
                continue;
            }
            const PlaceholderExpression pe = splitPlaceholder(inner);
            try {
                Expression::parse(pe.expression);
            } catch (const ExpressionError &error) {
                layout_.fail(QStringLiteral("expressão inválida [%1] em %2: %3").arg(inner, where, error.message()));
            }
            declared(pe.expression, QStringLiteral("[%1] em %2").arg(inner, where));
        }
    }

    void condition(const QString &text, const QString &where) const
    {
        try {
            Expression::parse(text);
        } catch (const ExpressionError &error) {
            layout_.fail(QStringLiteral("condição inválida \"%1\" em %2: %3").arg(text, where, error.message()));
        }
        declared(text, QStringLiteral("\"%1\" em %2").arg(text, where));
    }

    void declared(const QString &expression, const QString &what) const
    {
        for (const QString &p : parametersIn(expression))
            if (!layout_.parameter(p))
                layout_.fail(QStringLiteral("%1 usa o parâmetro não declarado %2").arg(what, p));
    }

    QColor color(const QString &text, const QString &where) const
    {
        bool ok = false;
        const QColor c = colorFrom(text, &ok);
        if (!ok)
            layout_.fail(QStringLiteral("cor inválida \"%1\" em %2 (use #RRGGBB)").arg(text, where));
        return c;
    }

private:
    const Layout &layout_;
};

} // namespace

PlaceholderExpression splitPlaceholder(const QString &inner)
{
    const qsizetype bar = inner.lastIndexOf(QLatin1Char('|'));
    if (bar > 0) {
        const QString format = inner.mid(bar + 1).trimmed();
        if (!format.isEmpty() && isValueFormat(format))
            return {inner.left(bar), format};
    }
    return {inner, QString()};
}

bool isClassicPlaceholder(const QString &inner)
{
    return classicPlaceholder().match(inner).hasMatch();
}

void Layout::fail(const QString &what) const
{
    throw ReportError(QStringLiteral("Relatório \"%1\": %2").arg(name, what).toStdString());
}

const DataSet *Layout::dataSet(const QString &n) const
{
    for (const auto &d : dataSets)
        if (d.name.compare(n, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

const Parameter *Layout::parameter(const QString &n) const
{
    for (const auto &p : parameters)
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Layout Layout::parse(const QByteArray &bytes, const QString &givenName)
{
    Layout l;
    l.name = givenName;
    l.bytes = bytes;
    Reader r(l);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        l.fail(QStringLiteral("o conteúdo não é um layout de relatório legível"));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("vantiro-report"))
        l.fail(QStringLiteral("o conteúdo não é um layout de relatório do Vantiro"));
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble() || (version.toDouble() != 1 && version.toDouble() != kMaxVersion))
        l.fail(QStringLiteral("versão de layout não suportada: %1")
                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray{version}).toJson(QJsonDocument::Compact))));
    r.keys(root, QStringLiteral("o layout"),
           {QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("page"),
            QStringLiteral("parameters"), QStringLiteral("dataSets"), QStringLiteral("bands")});
    if (l.name.isEmpty())
        l.name = r.string(root, QStringLiteral("name"), QStringLiteral("o layout"), false);
    else
        r.string(root, QStringLiteral("name"), QStringLiteral("o layout"), false);
    l.description = r.string(root, QStringLiteral("description"), QStringLiteral("o layout"), false);

    if (root.contains(QStringLiteral("page"))) {
        const QString w = QStringLiteral("page");
        const QJsonObject p = r.object(root.value(w), w);
        r.keys(p, w, {QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("orientation"),
                      QStringLiteral("margins")});
        qreal pw = r.number(p, QStringLiteral("width"), w, false, 210, 10, kMaxMm);
        qreal ph = r.number(p, QStringLiteral("height"), w, false, 297, 10, kMaxMm);
        const QString o = r.string(p, QStringLiteral("orientation"), w, false, QStringLiteral("portrait"));
        if (o == QLatin1String("landscape"))
            l.landscape = true;
        else if (o != QLatin1String("portrait"))
            l.fail(QStringLiteral("orientação desconhecida \"%1\"").arg(o));
        l.pageSize = l.landscape ? QSizeF(ph, pw) : QSizeF(pw, ph);
        if (p.contains(QStringLiteral("margins"))) {
            const QString mw = QStringLiteral("page.margins");
            const QJsonObject m = r.object(p.value(QStringLiteral("margins")), mw);
            r.keys(m, mw, {QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("right"), QStringLiteral("bottom")});
            l.marginLeft = r.number(m, QStringLiteral("left"), mw, false, 6.35, 0, kMaxMm);
            l.marginTop = r.number(m, QStringLiteral("top"), mw, false, 6.35, 0, kMaxMm);
            l.marginRight = r.number(m, QStringLiteral("right"), mw, false, 6.35, 0, kMaxMm);
            l.marginBottom = r.number(m, QStringLiteral("bottom"), mw, false, 6.35, 0, kMaxMm);
        }
        if (l.marginLeft + l.marginRight >= l.pageSize.width() || l.marginTop + l.marginBottom >= l.pageSize.height())
            l.fail(QStringLiteral("as margens não deixam área de impressão"));
    }

    if (root.contains(QStringLiteral("parameters"))) {
        const QJsonArray params = r.array(root.value(QStringLiteral("parameters")), QStringLiteral("parameters"));
        for (int i = 0; i < params.size(); ++i) {
            const QString w = QStringLiteral("parameters[%1]").arg(i);
            const QJsonObject p = r.object(params.at(i), w);
            r.keys(p, w, {QStringLiteral("name"), QStringLiteral("type"), QStringLiteral("default")});
            Parameter param;
            param.name = r.string(p, QStringLiteral("name"), w, true);
            param.kind = r.string(p, QStringLiteral("type"), w, true);
            static const QRegularExpression ident(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
            if (!ident.match(param.name).hasMatch())
                l.fail(QStringLiteral("nome de parâmetro inválido \"%1\"").arg(param.name));
            if (param.kind != QLatin1String("text") && param.kind != QLatin1String("integer") &&
                param.kind != QLatin1String("number") && param.kind != QLatin1String("date"))
                l.fail(QStringLiteral("tipo de parâmetro desconhecido \"%1\"").arg(param.kind));
            if (p.contains(QStringLiteral("default"))) {
                const QJsonValue d = p.value(QStringLiteral("default"));
                if (d.isString())
                    param.defaultValue = d.toString();
                else if (d.isDouble() && std::isfinite(d.toDouble()))
                    param.defaultValue = QString::number(d.toDouble(), 'g', 17);
                else
                    l.fail(QStringLiteral("\"default\" em %1 deveria ser um texto ou um número").arg(w));
                param.hasDefault = true;
                try {
                    parameterValue(param, param.defaultValue);
                } catch (const ReportError &invalid) {
                    l.fail(QStringLiteral("valor padrão inválido em %1: %2").arg(w, QString::fromUtf8(invalid.what())));
                }
            }
            if (l.parameter(param.name))
                l.fail(QStringLiteral("parâmetro repetido \"%1\"").arg(param.name));
            l.parameters.push_back(param);
        }
    }

    if (root.contains(QStringLiteral("dataSets"))) {
        const QJsonArray sets = r.array(root.value(QStringLiteral("dataSets")), QStringLiteral("dataSets"));
        for (int i = 0; i < sets.size(); ++i) {
            const QString w = QStringLiteral("dataSets[%1]").arg(i);
            const QJsonObject d = r.object(sets.at(i), w);
            r.keys(d, w, {QStringLiteral("name"), QStringLiteral("sql"), QStringLiteral("sequence"),
                          QStringLiteral("connection")});
            DataSet ds;
            ds.name = r.string(d, QStringLiteral("name"), w, true);
            if (ds.name.isEmpty() || l.dataSet(ds.name))
                l.fail(QStringLiteral("nome de conjunto de dados vazio ou repetido em %1").arg(w));
            if (d.contains(QStringLiteral("sql")) == d.contains(QStringLiteral("sequence")))
                l.fail(QStringLiteral("%1 deve ter \"sql\" ou \"sequence\"").arg(w));
            if (d.contains(QStringLiteral("sql"))) {
                ds.sql = r.string(d, QStringLiteral("sql"), w, true);
                if (ds.sql.trimmed().isEmpty())
                    l.fail(QStringLiteral("consulta vazia em %1").arg(w));
                ds.connection = r.string(d, QStringLiteral("connection"), w, false);
            } else {
                if (d.contains(QStringLiteral("connection")))
                    l.fail(QStringLiteral("%1 é uma sequência e não usa conexão").arg(w));
                const QString sw = w + QStringLiteral(".sequence");
                const QJsonObject s = r.object(d.value(QStringLiteral("sequence")), sw);
                r.keys(s, sw, {QStringLiteral("field"), QStringLiteral("from"), QStringLiteral("count")});
                ds.field = r.string(s, QStringLiteral("field"), sw, false, QStringLiteral("Numero"));
                ds.from = r.expr(r.string(s, QStringLiteral("from"), sw, true), sw);
                ds.count = r.expr(r.string(s, QStringLiteral("count"), sw, true), sw);
            }
            l.dataSets.push_back(ds);
        }
    }

    const QJsonArray bands = r.array(root.value(QStringLiteral("bands")), QStringLiteral("bands"));
    const qreal printable = l.pageSize.height() - l.marginTop - l.marginBottom;
    qreal fixed = 0; // title + page header + page footer must leave room for a detail band
    bool haveDetail = false;
    for (int i = 0; i < bands.size(); ++i) {
        const QString w = QStringLiteral("bands[%1]").arg(i);
        const QJsonObject b = r.object(bands.at(i), w);
        Band band;
        const QString type = r.string(b, QStringLiteral("type"), w, true);
        QStringList allowed{QStringLiteral("type"), QStringLiteral("height"), QStringLiteral("elements")};
        static const QMap<QString, Band::Type> types{{QStringLiteral("title"), Band::Type::Title},
                                                     {QStringLiteral("pageHeader"), Band::Type::PageHeader},
                                                     {QStringLiteral("detail"), Band::Type::Detail},
                                                     {QStringLiteral("subDetail"), Band::Type::SubDetail},
                                                     {QStringLiteral("summary"), Band::Type::Summary},
                                                     {QStringLiteral("pageFooter"), Band::Type::PageFooter},
                                                     {QStringLiteral("groupHeader"), Band::Type::GroupHeader},
                                                     {QStringLiteral("groupFooter"), Band::Type::GroupFooter}};
        if (!types.contains(type))
            l.fail(QStringLiteral("tipo de faixa desconhecido \"%1\" em %2").arg(type, w));
        band.type = types.value(type);
        if (band.type == Band::Type::Detail)
            allowed << QStringLiteral("dataSet") << QStringLiteral("columns") << QStringLiteral("columnWidth");
        if (band.type == Band::Type::SubDetail)
            allowed << QStringLiteral("dataSet") << QStringLiteral("masterField") << QStringLiteral("detailField");
        if (band.type == Band::Type::GroupHeader)
            allowed << QStringLiteral("field") << QStringLiteral("keepTogether") << QStringLiteral("newPage");
        if (band.type == Band::Type::GroupFooter)
            allowed << QStringLiteral("field");
        r.keys(b, w, allowed);
        band.height = r.number(b, QStringLiteral("height"), w, true, 0, 0.1, printable);
        if (band.type == Band::Type::GroupHeader || band.type == Band::Type::GroupFooter) {
            band.groupField = r.string(b, QStringLiteral("field"), w, true).trimmed();
            if (band.groupField.isEmpty())
                l.fail(QStringLiteral("%1: o grupo precisa de um campo").arg(w));
            band.keepTogether = r.boolean(b, QStringLiteral("keepTogether"), w);
            band.newPage = r.boolean(b, QStringLiteral("newPage"), w);
        }
        if (band.type == Band::Type::Detail || band.type == Band::Type::SubDetail) {
            band.dataSet = r.string(b, QStringLiteral("dataSet"), w, true);
            if (!l.dataSet(band.dataSet))
                l.fail(QStringLiteral("%1 usa o conjunto de dados desconhecido \"%2\"").arg(w, band.dataSet));
        }
        if (band.type == Band::Type::Detail) {
            band.columns = int(r.number(b, QStringLiteral("columns"), w, false, 1, 1, 50));
            band.columnWidth = r.number(b, QStringLiteral("columnWidth"), w, false, 0, 0, kMaxMm);
            haveDetail = true;
        }
        if (band.type == Band::Type::GroupFooter) {
            const Band::Type before = l.bands.empty() ? Band::Type::Title : l.bands.back().type;
            if (before != Band::Type::Detail && before != Band::Type::SubDetail && before != Band::Type::GroupFooter)
                l.fail(QStringLiteral("%1: o rodapé de grupo deve seguir uma faixa de detalhe").arg(w));
        }
        if (band.type == Band::Type::SubDetail) {
            if (l.bands.empty() || (l.bands.back().type != Band::Type::Detail && l.bands.back().type != Band::Type::SubDetail))
                l.fail(QStringLiteral("%1: a sub-faixa deve seguir uma faixa de detalhe").arg(w));
            band.masterField = r.string(b, QStringLiteral("masterField"), w, true);
            band.detailField = r.string(b, QStringLiteral("detailField"), w, true);
        }
        if (band.type == Band::Type::PageHeader || band.type == Band::Type::PageFooter || band.type == Band::Type::Title)
            fixed += band.height;
        if (b.contains(QStringLiteral("elements"))) {
            const QJsonArray els = r.array(b.value(QStringLiteral("elements")), w + QStringLiteral(".elements"));
            for (int j = 0; j < els.size(); ++j)
                band.elements.push_back(r.element(els.at(j), w + QStringLiteral(".elements[%1]").arg(j)));
        }
        for (const auto &e : band.elements)
            if (e.text.contains(QLatin1String("Pages"), Qt::CaseInsensitive) ||
                e.visibleIf.contains(QLatin1String("Pages"), Qt::CaseInsensitive))
                l.usesPageCount = true;
        l.bands.push_back(std::move(band));
    }
    Q_UNUSED(haveDetail);
    checkGroups(l);
    qreal tallest = 0;
    for (const auto &b : l.bands)
        if (b.type != Band::Type::PageHeader && b.type != Band::Type::PageFooter && b.type != Band::Type::Title)
            tallest = std::max(tallest, b.height);
    if (fixed + tallest > printable)
        l.fail(QStringLiteral("as faixas não cabem numa página"));
    return l;
}

QString unknownField(const Layout &layout, const std::map<QString, QStringList> &columns)
{
    static const QRegularExpression ph(QStringLiteral(R"(\[([^\[\]]*)\])"));
    const auto has = [](const QStringList &names, const QString &field) {
        return names.contains(field, Qt::CaseInsensitive);
    };
    bool allKnown = true;
    for (const auto &ds : layout.dataSets)
        if (!columns.count(ds.name.toLower()))
            allKnown = false;
    for (const auto &band : layout.bands)
        for (const auto &e : band.elements) {
            if (e.type != Element::Type::Text && e.type != Element::Type::Barcode)
                continue;
            for (auto it = ph.globalMatch(e.text); it.hasNext();) {
                const QString inner = it.next().captured(1);
                if (!isClassicPlaceholder(inner))
                    continue; // an expression: its names are judged when it is evaluated
                QString spec = inner.section(QLatin1Char('|'), 0, 0);
                if (spec.startsWith(QLatin1Char('@')) || spec == QLatin1String("Page") || spec == QLatin1String("Pages")
                    || spec == QLatin1String("Today"))
                    continue;
                if (spec.startsWith(QLatin1String("Count("))) {
                    const QString ds = spec.mid(6).chopped(1);
                    if (!layout.dataSet(ds))
                        return QStringLiteral("[%1] usa o conjunto de dados desconhecido \"%2\"").arg(spec, ds);
                    continue;
                }
                if (spec.startsWith(QLatin1String("Sum(")))
                    spec = spec.mid(4).chopped(1);
                const int dot = int(spec.indexOf(QLatin1Char('.')));
                if (dot > 0) {
                    const QString ds = spec.left(dot);
                    const QString field = spec.mid(dot + 1);
                    if (!layout.dataSet(ds))
                        return QStringLiteral("[%1] usa o conjunto de dados desconhecido \"%2\"").arg(spec, ds);
                    const auto known = columns.find(ds.toLower());
                    if (known != columns.end() && !has(known->second, field))
                        return QStringLiteral("o campo \"%1\" não existe no conjunto de dados \"%2\"")
                            .arg(field, layout.dataSet(ds)->name);
                    continue;
                }
                bool found = false;
                for (const auto &[name, names] : columns)
                    found = found || has(names, spec);
                if (!found && allKnown)
                    return layout.dataSets.empty()
                               ? QStringLiteral("o campo \"%1\" não existe: o layout não tem conjunto de dados").arg(spec)
                               : QStringLiteral("o campo \"%1\" não existe em nenhum conjunto de dados").arg(spec);
            }
        }
    return QString();
}

QString bandTypeName(Band::Type type)
{
    switch (type) {
    case Band::Type::Title: return QStringLiteral("title");
    case Band::Type::PageHeader: return QStringLiteral("pageHeader");
    case Band::Type::Detail: return QStringLiteral("detail");
    case Band::Type::SubDetail: return QStringLiteral("subDetail");
    case Band::Type::Summary: return QStringLiteral("summary");
    case Band::Type::PageFooter: return QStringLiteral("pageFooter");
    case Band::Type::GroupHeader: return QStringLiteral("groupHeader");
    case Band::Type::GroupFooter: return QStringLiteral("groupFooter");
    }
    return QString();
}

// Group headers stand right before a detail, outermost first; group footers right after the
// detail and its sub-details, innermost first, each closing a group that a header opened.
void checkGroups(const Layout &l)
{
    const int n = int(l.bands.size());
    for (int i = 0; i < n; ++i) {
        if (l.bands[i].type != Band::Type::GroupHeader)
            continue;
        int j = i;
        QStringList fields;
        while (j < n && l.bands[j].type == Band::Type::GroupHeader) {
            for (const QString &f : fields)
                if (f.compare(l.bands[j].groupField, Qt::CaseInsensitive) == 0)
                    l.fail(QStringLiteral("bands[%1]: o grupo \"%2\" aparece duas vezes").arg(j).arg(f));
            fields << l.bands[j].groupField;
            ++j;
        }
        if (j >= n || l.bands[j].type != Band::Type::Detail)
            l.fail(QStringLiteral("bands[%1]: o cabeçalho de grupo deve vir logo antes de uma faixa de detalhe").arg(j - 1));
        i = j - 1;
    }
    for (int i = 0; i < n; ++i) {
        if (l.bands[i].type != Band::Type::Detail)
            continue;
        QStringList open; // outermost first
        for (int k = i - 1; k >= 0 && l.bands[k].type == Band::Type::GroupHeader; --k)
            open.prepend(l.bands[k].groupField);
        int j = i + 1;
        while (j < n && l.bands[j].type == Band::Type::SubDetail)
            ++j;
        for (; j < n && l.bands[j].type == Band::Type::GroupFooter; ++j) {
            const QString &f = l.bands[j].groupField;
            while (!open.isEmpty() && open.last().compare(f, Qt::CaseInsensitive) != 0)
                open.removeLast(); // a group without a footer
            if (open.isEmpty())
                l.fail(QStringLiteral("bands[%1]: o rodapé do grupo \"%2\" não tem cabeçalho de grupo na mesma ordem")
                           .arg(j)
                           .arg(f));
            open.removeLast();
        }
    }
}

IntExpr parseIntExpr(const Layout &layout, const QString &text, const QString &where)
{
    return Reader(layout).expr(text, where);
}

QString exprText(const IntExpr &expr)
{
    QString out;
    for (size_t i = 0; i < expr.terms.size(); ++i) {
        const IntExpr::Term &t = expr.terms[i];
        if (i > 0)
            out += t.sign < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ");
        else if (t.sign < 0)
            out += QLatin1Char('-');
        out += t.parameter.isEmpty() ? QString::number(t.literal) : QLatin1Char('@') + t.parameter;
    }
    return out;
}

namespace {

QJsonObject elementJson(const Element &e)
{
    QJsonObject o;
    if (e.color.isValid())
        o.insert(QStringLiteral("color"), e.color.name());
    if (!e.visibleIf.isEmpty())
        o.insert(QStringLiteral("visibleIf"), e.visibleIf);
    if (!e.styles.empty()) {
        QJsonArray list;
        for (const auto &st : e.styles) {
            QJsonObject so{{QStringLiteral("if"), st.condition}};
            if (st.color.isValid())
                so.insert(QStringLiteral("color"), st.color.name());
            if (st.setsBold)
                so.insert(QStringLiteral("bold"), st.bold);
            list.append(so);
        }
        o.insert(QStringLiteral("styles"), list);
    }
    o.insert(QStringLiteral("x"), e.rect.x());
    o.insert(QStringLiteral("y"), e.rect.y());
    o.insert(QStringLiteral("width"), e.rect.width());
    o.insert(QStringLiteral("height"), e.rect.height());
    switch (e.type) {
    case Element::Type::Text: {
        o.insert(QStringLiteral("type"), QStringLiteral("text"));
        o.insert(QStringLiteral("text"), e.text);
        QJsonObject font;
        font.insert(QStringLiteral("family"), e.fontFamily);
        font.insert(QStringLiteral("size"), e.fontSize);
        if (e.bold)
            font.insert(QStringLiteral("bold"), true);
        o.insert(QStringLiteral("font"), font);
        const QString align = (e.alignment & Qt::AlignHCenter) ? QStringLiteral("center")
                            : (e.alignment & Qt::AlignRight)   ? QStringLiteral("right")
                                                               : QStringLiteral("left");
        o.insert(QStringLiteral("align"), align);
        if (e.fit != Element::Fit::Clip)
            for (const auto &[stored, mode] : fitModes())
                if (mode == e.fit)
                    o.insert(QStringLiteral("fit"), stored);
        break;
    }
    case Element::Type::Line:
        o.insert(QStringLiteral("type"), QStringLiteral("line"));
        o.insert(QStringLiteral("lineWidth"), e.lineWidth);
        break;
    case Element::Type::Rect:
        o.insert(QStringLiteral("type"), QStringLiteral("rect"));
        o.insert(QStringLiteral("lineWidth"), e.lineWidth);
        if (e.filled)
            o.insert(QStringLiteral("filled"), true);
        break;
    case Element::Type::Image:
        o.insert(QStringLiteral("type"), QStringLiteral("image"));
        o.insert(QStringLiteral("png"), QString::fromLatin1(e.png.toBase64()));
        break;
    case Element::Type::Barcode:
        o.insert(QStringLiteral("type"), QStringLiteral("barcode"));
        o.insert(QStringLiteral("data"), e.text);
        o.insert(QStringLiteral("symbology"), QStringLiteral("code128"));
        if (!e.quietZone)
            o.insert(QStringLiteral("quietZone"), false);
        if (e.humanReadable)
            o.insert(QStringLiteral("humanReadable"), true);
        break;
    }
    return o;
}

} // namespace

QByteArray Layout::toJson() const
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("vantiro-report"));
    root.insert(QStringLiteral("version"), needsVersion2() ? 2 : 1);
    if (!name.isEmpty())
        root.insert(QStringLiteral("name"), name);
    if (!description.isEmpty())
        root.insert(QStringLiteral("description"), description);

    // The stored page is the paper in portrait; the orientation turns it.
    const QSizeF paper = landscape ? pageSize.transposed() : pageSize;
    QJsonObject page;
    page.insert(QStringLiteral("width"), paper.width());
    page.insert(QStringLiteral("height"), paper.height());
    page.insert(QStringLiteral("orientation"), landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    page.insert(QStringLiteral("margins"), QJsonObject{{QStringLiteral("left"), marginLeft},
                                                       {QStringLiteral("top"), marginTop},
                                                       {QStringLiteral("right"), marginRight},
                                                       {QStringLiteral("bottom"), marginBottom}});
    root.insert(QStringLiteral("page"), page);

    QJsonArray params;
    for (const auto &p : parameters)
    {
        QJsonObject o{{QStringLiteral("name"), p.name}, {QStringLiteral("type"), p.kind}};
        if (p.hasDefault)
            o.insert(QStringLiteral("default"), p.defaultValue);
        params.append(o);
    }
    if (!params.isEmpty())
        root.insert(QStringLiteral("parameters"), params);

    QJsonArray sets;
    for (const auto &d : dataSets) {
        QJsonObject o{{QStringLiteral("name"), d.name}};
        if (d.isSequence())
            o.insert(QStringLiteral("sequence"), QJsonObject{{QStringLiteral("field"), d.field},
                                                             {QStringLiteral("from"), exprText(d.from)},
                                                             {QStringLiteral("count"), exprText(d.count)}});
        else
            o.insert(QStringLiteral("sql"), d.sql);
        if (!d.isSequence() && !d.connection.isEmpty())
            o.insert(QStringLiteral("connection"), d.connection);
        sets.append(o);
    }
    if (!sets.isEmpty())
        root.insert(QStringLiteral("dataSets"), sets);

    QJsonArray bandList;
    for (const auto &b : bands) {
        QJsonObject o{{QStringLiteral("type"), bandTypeName(b.type)}, {QStringLiteral("height"), b.height}};
        if (b.type == Band::Type::Detail || b.type == Band::Type::SubDetail)
            o.insert(QStringLiteral("dataSet"), b.dataSet);
        if (b.type == Band::Type::Detail) {
            if (b.columns != 1)
                o.insert(QStringLiteral("columns"), b.columns);
            if (b.columnWidth > 0)
                o.insert(QStringLiteral("columnWidth"), b.columnWidth);
        }
        if (b.type == Band::Type::SubDetail) {
            o.insert(QStringLiteral("masterField"), b.masterField);
            o.insert(QStringLiteral("detailField"), b.detailField);
        }
        if (b.type == Band::Type::GroupHeader || b.type == Band::Type::GroupFooter)
            o.insert(QStringLiteral("field"), b.groupField);
        if (b.type == Band::Type::GroupHeader && b.keepTogether)
            o.insert(QStringLiteral("keepTogether"), true);
        if (b.type == Band::Type::GroupHeader && b.newPage)
            o.insert(QStringLiteral("newPage"), true);
        QJsonArray els;
        for (const auto &e : b.elements)
            els.append(elementJson(e));
        if (!els.isEmpty())
            o.insert(QStringLiteral("elements"), els);
        bandList.append(o);
    }
    root.insert(QStringLiteral("bands"), bandList);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool Layout::needsVersion2() const
{
    for (const auto &p : parameters)
        if (p.hasDefault || (p.kind != QLatin1String("text") && p.kind != QLatin1String("integer")))
            return true;
    for (const auto &b : bands) {
        if (b.type == Band::Type::GroupHeader || b.type == Band::Type::GroupFooter)
            return true;
        for (const auto &e : b.elements) {
            if (e.color.isValid() || !e.visibleIf.isEmpty() || !e.styles.empty())
                return true;
            for (auto it = placeholderPattern().globalMatch(e.text); it.hasNext();)
                if (!isClassicPlaceholder(it.next().captured(1)))
                    return true;
        }
    }
    return false;
}

QVariant parameterValue(const Parameter &p, const QVariant &value)
{
    const auto refuse = [&](const QString &what) {
        throw ReportError(QStringLiteral("o parâmetro \"%1\" pede %2, não \"%3\"").arg(p.name, what, value.toString()).toStdString());
    };
    if (value.isNull() || !value.isValid())
        return QVariant();
    if (p.kind == QLatin1String("integer")) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            refuse(QStringLiteral("um número inteiro"));
        return n;
    }
    if (p.kind == QLatin1String("number")) {
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            return value.toDouble();
        QString t = value.toString().trimmed();
        if (t.contains(QLatin1Char(','))) // Brazilian writing: 1.234,50
            t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            refuse(QStringLiteral("um número"));
        return d;
    }
    if (p.kind == QLatin1String("date")) {
        if (value.typeId() == QMetaType::QDate)
            return value.toDate();
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date();
        const QString t = value.toString().trimmed();
        if (t.compare(QLatin1String("today"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("hoje"), Qt::CaseInsensitive) == 0)
            return QDate::currentDate();
        for (const QString &f : {QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("d/M/yyyy")}) {
            const QDate d = QDate::fromString(t, f);
            if (d.isValid())
                return d;
        }
        refuse(QStringLiteral("uma data (dd/mm/aaaa)"));
    }
    return value.toString();
}

Code128Symbol code128Symbol(const QString &data)
{
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        throw ReportError("Código de barras: sem memória");
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    const QByteArray bytes = data.toLatin1();
    if (data.isEmpty() || ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                             int(bytes.size()), 0) >= ZINT_ERROR)
        throw ReportError(QStringLiteral("Código de barras: não foi possível codificar \"%1\": %2")
                              .arg(data, QString::fromLatin1(symbol->errtxt))
                              .toStdString());
    Code128Symbol out;
    const zint_vector *v = symbol->vector;
    if (!v || v->width <= 0 || symbol->width <= 0)
        return out;
    // The vector has no quiet zones or borders here, so its width is the symbol's width in modules.
    out.modules = symbol->width;
    const qreal unit = qreal(symbol->width) / v->width;
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next)
        out.bars.emplace_back(std::round(r->x * unit), 0.0, std::round(r->width * unit), 1.0);
    return out;
}

std::vector<QRectF> code128Bars(const QString &data)
{
    const Code128Symbol symbol = code128Symbol(data);
    std::vector<QRectF> bars;
    for (const QRectF &b : symbol.bars)
        bars.emplace_back(b.x() / symbol.modules, 0.0, b.width() / symbol.modules, 1.0);
    return bars;
}

std::vector<QRectF> layBarcode(const QString &data, const QRectF &area, bool quietZone)
{
    const Code128Symbol symbol = code128Symbol(data);
    std::vector<QRectF> bars;
    if (symbol.modules <= 0)
        return bars;
    const int quiet = quietZone ? kCode128QuietModules : 0;
    const qreal module = area.width() / (symbol.modules + 2 * quiet);
    if (module < kMinModuleMm - 1e-9)
        throw ReportError(QStringLiteral("Código de barras: \"%1\" precisa de %2 mm de largura e o elemento tem %3 mm")
                              .arg(data)
                              .arg(QString::number((symbol.modules + 2 * quiet) * kMinModuleMm, 'f', 1),
                                   QString::number(area.width(), 'f', 1))
                              .toStdString());
    const qreal left = area.x() + quiet * module;
    for (const QRectF &b : symbol.bars)
        bars.emplace_back(left + b.x() * module, area.y(), b.width() * module, area.height());
    return bars;
}

} // namespace vantiro::reports
