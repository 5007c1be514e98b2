#include "reports/report.h"
#include "ui/idioma.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"
#include "reports/expression.h"
#include "reports/layout.h"
#include "reports/parameters.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace vantiro::reports {

QStringList Page::texts() const
{
    QStringList out;
    for (const auto &item : items)
        if (item.kind == PageItem::Kind::Text)
            out << item.text;
    return out;
}

namespace {

// The named report connections, by name in lower case.
std::map<QString, QPointer<data::Connection>> &namedConnections()
{
    static std::map<QString, QPointer<data::Connection>> connections;
    return connections;
}

} // namespace

void registerReportConnection(const QString &name, data::Connection *connection)
{
    if (connection)
        namedConnections()[name.toLower()] = connection;
    else
        unregisterReportConnection(name);
}

void unregisterReportConnection(const QString &name)
{
    namedConnections().erase(name.toLower());
}

data::Connection *reportConnection(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    const auto it = namedConnections().find(name.toLower());
    return it == namedConnections().end() ? nullptr : it->second.data();
}

data::Connection &resolveReportConnection(const QString &name, data::Connection &fallback)
{
    data::Connection *named = reportConnection(name);
    if (!named)
        return fallback;
    if (!named->isConnected())
        named->open();
    return *named;
}

QFont reportFont(const QString &family)
{
    if (family.compare(QLatin1String("Tahoma"), Qt::CaseInsensitive) == 0) {
        static const bool tahoma = ui::registrarFonteTahoma();
        Q_UNUSED(tahoma);
    }
    QFont f(family);
    f.setFamilies({family, kReportFallbackFont});
    return f;
}

namespace {

// A font as paintPage draws it: sized in hundredths of a millimetre.
QFont paintedFont(const QFont &font)
{
    QFont f = font;
    f.setPixelSize(std::max(1, qRound(font.pointSizeF() * 25.4 / 72 * 100)));
    return f;
}

// Width and height (mm) that `text` takes in `font`, on one line or wrapped into `width`.
QSizeF textSize(const QFont &font, const QString &text, bool wrap, qreal width)
{
    const QFontMetricsF fm(paintedFont(font));
    if (!wrap)
        return QSizeF(fm.horizontalAdvance(text) / 100, fm.height() / 100);
    const QRectF r = fm.boundingRect(QRectF(0, 0, width * 100, 1e7), Qt::TextWordWrap, text);
    return r.size() / 100;
}

constexpr qreal kMinFontPt = 5;

// Makes a text item keep to its rectangle as the element's fit mode says: Wrap breaks it into
// lines (and shrinks it when the lines are too many), Shrink lowers the font size down to
// kMinFontPt, Ellipsis ends a cut value with "…". Shrink also ends with an ellipsis when even the
// smallest size is too wide. paintPage clips every text to its rectangle, so Clip needs nothing.
void fitText(PageItem &item, Element::Fit fit)
{
    const qreal width = item.rect.width();
    const qreal height = item.rect.height();
    if (item.text.isEmpty() || width <= 0 || fit == Element::Fit::Clip)
        return;
    const bool wrap = fit == Element::Fit::Wrap;
    if (wrap)
        item.alignment = (item.alignment & ~Qt::AlignVertical_Mask) | Qt::AlignTop | Qt::TextWordWrap;
    const auto fits = [&] {
        const QSizeF size = textSize(item.font, item.text, wrap, width);
        return size.width() <= width + 1e-6 && (!wrap || size.height() <= height + 1e-6);
    };
    if (fit == Element::Fit::Shrink || wrap)
        while (!fits() && item.font.pointSizeF() > kMinFontPt)
            item.font.setPointSizeF(std::max(kMinFontPt, item.font.pointSizeF() - 0.5));
    if (!wrap && !fits()) {
        const QFontMetricsF fm(paintedFont(item.font));
        item.text = fm.elidedText(item.text, Qt::ElideRight, width * 100);
    }
}

struct Row {
    QStringList names;
    QVariantList values;
    bool find(const QString &field, QVariant &out) const
    {
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(field, Qt::CaseInsensitive) == 0) {
                out = values.at(i);
                return true;
            }
        return false;
    }
};

struct Stopped {};

// Running totals of the rows printed in one scope (the report, a page, a group).
struct Totals {
    struct Stats {
        double sum = 0;
        qint64 count = 0; // non-NULL numeric values
        qint64 present = 0; // non-NULL values
        double min = 0, max = 0;
    };
    qint64 rows = 0;
    std::map<QString, qint64> rowsOf;   // by data set, lower case
    std::map<QString, Stats> fields;    // "dataset.field" and, for the first data set with it, "field"
    std::map<QString, QString> owner;   // field -> the data set its unqualified name stands for

    void add(const QString &dataSet, const Row &row)
    {
        ++rows;
        ++rowsOf[dataSet];
        for (int i = 0; i < row.names.size(); ++i) {
            const QString field = row.names.at(i).toLower();
            const auto o = owner.try_emplace(field, dataSet).first;
            const QVariant &v = row.values.at(i);
            addValue(fields[dataSet + QLatin1Char('.') + field], v);
            if (o->second == dataSet)
                addValue(fields[field], v);
        }
    }
    static void addValue(Stats &s, const QVariant &v)
    {
        if (v.isNull() || !v.isValid())
            return;
        ++s.present;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
            return;
        s.min = s.count ? std::min(s.min, d) : d;
        s.max = s.count ? std::max(s.max, d) : d;
        s.sum += d;
        ++s.count;
    }
};

// A group around a detail band: its header and footer, the field it breaks on, the current key.
struct GroupState {
    const Band *header = nullptr;
    const Band *footer = nullptr;
    QString field;
    QString key;
    Totals totals;
};

class Renderer : public ExpressionContext {
public:
    Renderer(const Layout &layout, const QMap<QString, QVariant> &values, data::Connection &connection, bool build,
             int totalPages, const std::function<bool(const Page &)> &sink)
        : l_(layout), values_(values), connection_(connection), build_(build), totalPages_(totalPages), sink_(sink)
    {
        for (const auto &b : l_.bands) {
            if (b.type == Band::Type::PageHeader)
                header_ = &b;
            if (b.type == Band::Type::PageFooter)
                footer_ = &b;
        }
        bottom_ = l_.pageSize.height() - l_.marginBottom - (footer_ ? footer_->height : 0);
    }

    int run()
    {
        try {
            readLookups();
            startPage();
            for (size_t i = 0; i < l_.bands.size(); ++i) {
                const Band &b = l_.bands[i];
                if (b.type == Band::Type::Detail)
                    runDetail(i);
                else if (b.type == Band::Type::Summary) {
                    drawing_ = &b;
                    place(b, l_.marginLeft, b.height);
                }
            }
            finishPage();
        } catch (const Stopped &) {
        }
        return pageNo_;
    }

private:
    qint64 integer(const QVariant &v) const { return v.isNull() ? 0 : v.toLongLong(); }

    qint64 evaluate(const IntExpr &e) const
    {
        qint64 total = 0;
        for (const auto &t : e.terms)
            total += t.sign * (t.parameter.isEmpty() ? t.literal : integer(parameterValue(t.parameter)));
        return total;
    }

    QVariant parameterValue(const QString &name) const
    {
        for (auto it = values_.begin(); it != values_.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    }

    // Rows of one data set, one at a time.
    void forEachRow(const DataSet &ds, const std::function<void(const Row &)> &visit)
    {
        if (ds.isSequence()) {
            const qint64 from = evaluate(ds.from);
            const qint64 count = evaluate(ds.count);
            if (count > 10'000'000)
                l_.fail(QStringLiteral("o conjunto de dados \"%1\" pede %2 números").arg(ds.name).arg(count));
            Row row;
            row.names = {ds.field};
            learnColumns(ds, row.names);
            for (qint64 i = 0; i < count; ++i) {
                row.values = {QVariant(from + i)};
                visit(row);
            }
            return;
        }
        try {
            data::Query q(&resolveReportConnection(ds.connection, connection_));
            q.setSql(ds.sql);
            for (const auto &p : l_.parameters) {
                const QRegularExpression used(QStringLiteral("@%1\\b").arg(p.name),
                                              QRegularExpression::CaseInsensitiveOption);
                if (used.match(ds.sql).hasMatch()) {
                    QVariant v = parameterValue(p.name);
                    q.bindValue(p.name, v);
                }
            }
            Row row;
            q.open();
            for (const auto &f : q.fields())
                row.names << f.name;
            learnColumns(ds, row.names);
            for (; !q.isEof(); q.next()) {
                row.values = q.row();
                visit(row);
            }
        } catch (const data::DbError &e) {
            l_.fail(QStringLiteral("a consulta do conjunto de dados \"%1\" falhou: %2").arg(ds.name, e.message()));
        }
    }

    // The first time a data set's columns are seen, the placeholders that name its fields are
    // judged: a field it does not have is an error naming the field, not a blank on the page.
    void learnColumns(const DataSet &ds, const QStringList &names)
    {
        if (!columns_.emplace(ds.name.toLower(), names).second)
            return;
        const QString fault = unknownField(l_, columns_);
        if (!fault.isEmpty())
            l_.fail(fault);
    }

    // A data set that no detail band runs through is read before the first page: its first row
    // is what [dataSet.Field] shows in titles and page headers (the delivery on a receipt).
    void readLookups()
    {
        for (const auto &ds : l_.dataSets) {
            bool driven = false;
            for (const auto &b : l_.bands)
                driven = driven || ((b.type == Band::Type::Detail || b.type == Band::Type::SubDetail)
                                    && b.dataSet.compare(ds.name, Qt::CaseInsensitive) == 0);
            if (driven)
                continue;
            bool first = true;
            forEachRow(ds, [&](const Row &row) {
                if (first)
                    last_[ds.name.toLower()] = row;
                first = false;
            });
        }
    }

    void remember(const QString &dataSet, const Row &row)
    {
        const QString key = dataSet.toLower();
        reportTotals_.add(key, row);
        pageTotals_.add(key, row);
        if (key == groupedDataSet_)
            for (auto &g : groups_)
                g.totals.add(key, row);
        last_[key] = row;
        ++counts_[key];
        for (int i = 0; i < row.names.size(); ++i) {
            bool ok = false;
            const double v = row.values.at(i).toDouble(&ok);
            if (ok)
                sums_[key + QLatin1Char('.') + row.names.at(i).toLower()] += v;
        }
    }

    void runDetail(size_t index)
    {
        const Band &band = l_.bands[index];
        std::vector<const Band *> subs;
        size_t after = index + 1;
        for (; after < l_.bands.size() && l_.bands[after].type == Band::Type::SubDetail; ++after)
            subs.push_back(&l_.bands[after]);
        // The groups around the detail: headers before it (outermost first), footers after it.
        groups_.clear();
        for (size_t k = index; k-- > 0 && l_.bands[k].type == Band::Type::GroupHeader;)
            groups_.insert(groups_.begin(), GroupState{&l_.bands[k], nullptr, l_.bands[k].groupField, {}, {}});
        for (; after < l_.bands.size() && l_.bands[after].type == Band::Type::GroupFooter; ++after)
            for (auto &g : groups_)
                if (g.field.compare(l_.bands[after].groupField, Qt::CaseInsensitive) == 0)
                    g.footer = &l_.bands[after];
        groupedDataSet_ = groups_.empty() ? QString() : band.dataSet.toLower();
        const qreal printableWidth = l_.pageSize.width() - l_.marginLeft - l_.marginRight;
        const qreal columnWidth = band.columnWidth > 0 ? band.columnWidth : printableWidth / band.columns;
        int column = 0;
        const auto endRow = [&] {
            if (column > 0)
                y_ += band.height;
            column = 0;
        };
        // With sub-details the master rows are read first, so no two queries are open at once on
        // the connection.
        std::vector<Row> masters;
        const auto eachMaster = [&](const std::function<void(const Row &)> &visit) {
            if (subs.empty())
                return forEachRow(*l_.dataSet(band.dataSet), visit);
            forEachRow(*l_.dataSet(band.dataSet), [&](const Row &r) { masters.push_back(r); });
            for (const Row &r : masters)
                visit(r);
        };
        std::optional<Row> previous;
        eachMaster([&](const Row &row) {
            if (!groups_.empty()) {
                int changed = previous ? -1 : 0;
                for (int k = 0; previous && k < int(groups_.size()); ++k)
                    if (groupKey(row, k) != groups_[k].key) {
                        changed = k;
                        break;
                    }
                if (changed >= 0) {
                    endRow();
                    if (previous)
                        closeGroups(changed, *previous);
                    openGroups(changed, row, band.height, previous.has_value());
                }
            }
            if (column == 0)
                ensureRoom(band.height); // before the row counts, so a new page's totals hold it
            remember(band.dataSet, row);
            current_ = &row;
            master_ = nullptr;
            drawing_ = &band;
            place(band, l_.marginLeft + column * columnWidth, 0);
            if (++column == band.columns || !subs.empty()) {
                y_ += band.height;
                column = 0;
            }
            if (!subs.empty()) {
                const Row masterRow = row;
                for (const Band *sub : subs) {
                    QVariant key;
                    masterRow.find(sub->masterField, key);
                    forEachRow(*l_.dataSet(sub->dataSet), [&](const Row &subRow) {
                        QVariant value;
                        if (!subRow.find(sub->detailField, value) || value.toString() != key.toString())
                            return;
                        ensureRoom(sub->height);
                        remember(sub->dataSet, subRow);
                        current_ = &subRow;
                        master_ = &masterRow;
                        drawing_ = sub;
                        place(*sub, l_.marginLeft, sub->height);
                    });
                }
                current_ = master_ = nullptr;
            }
            if (!groups_.empty())
                previous = row;
        });
        current_ = master_ = nullptr;
        endRow();
        if (previous)
            closeGroups(0, *previous);
        groups_.clear();
        groupedDataSet_.clear();
    }

    QString groupKey(const Row &row, int level) const
    {
        QVariant v;
        if (!row.find(groups_[level].field, v))
            l_.fail(QStringLiteral("o grupo usa o campo \"%1\", que o conjunto de dados não tem").arg(groups_[level].field));
        return v.isNull() ? QString() : formatValue(v, QString());
    }

    // Footers of the groups `from` and inside it, innermost first, with the group's last row.
    void closeGroups(int from, const Row &last)
    {
        for (int k = int(groups_.size()) - 1; k >= from; --k) {
            if (!groups_[k].footer)
                continue;
            current_ = &last;
            master_ = nullptr;
            drawing_ = groups_[k].footer;
            place(*groups_[k].footer, l_.marginLeft, groups_[k].footer->height);
        }
        current_ = nullptr;
    }

    // Headers of the groups `from` and inside it, outermost first, for the group's first row.
    void openGroups(int from, const Row &first, qreal detailHeight, bool notFirst)
    {
        bool newPage = false;
        bool together = false;
        qreal headers = 0;
        for (int k = from; k < int(groups_.size()); ++k) {
            groups_[k].key = groupKey(first, k);
            groups_[k].totals = Totals{};
            newPage = newPage || groups_[k].header->newPage;
            together = together || groups_[k].header->keepTogether;
            headers += groups_[k].header->height;
        }
        if (newPage && notFirst && y_ > bodyTop_ + 1e-9) {
            finishPage();
            startPage();
        }
        if (together)
            ensureRoom(headers + detailHeight);
        for (int k = from; k < int(groups_.size()); ++k) {
            current_ = &first;
            master_ = nullptr;
            drawing_ = groups_[k].header;
            place(*groups_[k].header, l_.marginLeft, groups_[k].header->height);
        }
        current_ = nullptr;
    }

    void ensureRoom(qreal height)
    {
        if (y_ + height > bottom_ + 1e-9) {
            finishPage();
            startPage();
        }
    }

    // Places a band at the current position; advance: how far down the position moves after it
    // (0 for a label placed in a column, which the caller advances).
    void place(const Band &band, qreal x, qreal advance)
    {
        if (advance > 0)
            ensureRoom(band.height);
        draw(band, x, y_);
        y_ += advance;
    }

    void draw(const Band &band, qreal x, qreal y)
    {
        if (!build_)
            return;
        const Band *before = drawing_;
        drawing_ = &band;
        for (const auto &e : band.elements) {
            element_ = &e;
            if (!e.visibleIf.isEmpty() && !condition(e.visibleIf))
                continue;
            const QRectF r = e.rect.translated(x, y);
            PageItem item;
            item.rect = r;
            bool bold = e.bold;
            if (e.color.isValid())
                item.color = e.color;
            for (const auto &st : e.styles)
                if (condition(st.condition)) {
                    if (st.color.isValid())
                        item.color = st.color;
                    if (st.setsBold)
                        bold = st.bold;
                    break;
                }
            switch (e.type) {
            case Element::Type::Text:
                item.kind = PageItem::Kind::Text;
                item.text = resolve(e.text);
                item.font = reportFont(e.fontFamily);
                item.font.setPointSizeF(e.fontSize);
                item.font.setBold(bold);
                item.alignment = e.alignment;
                fitText(item, e.fit);
                page_.items.push_back(std::move(item));
                break;
            case Element::Type::Line:
            case Element::Type::Rect:
                item.kind = e.type == Element::Type::Line ? PageItem::Kind::Line : PageItem::Kind::Rect;
                item.lineWidth = e.lineWidth;
                item.filled = e.filled;
                page_.items.push_back(std::move(item));
                break;
            case Element::Type::Image:
                item.kind = PageItem::Kind::Image;
                item.image = e.image;
                page_.items.push_back(std::move(item));
                break;
            case Element::Type::Barcode: {
                const QString data = resolve(e.text);
                if (data.isEmpty())
                    break;
                QRectF barsArea = r;
                PageItem caption;
                if (e.humanReadable) {
                    // The value under the bars, in a strip of about a fifth of the element.
                    const qreal strip = std::clamp(r.height() * 0.22, 2.5, 5.0);
                    barsArea.setHeight(r.height() - strip);
                    caption.kind = PageItem::Kind::Text;
                    caption.rect = QRectF(r.x(), barsArea.bottom(), r.width(), strip);
                    caption.text = data;
                    caption.font = reportFont(e.fontFamily);
                    caption.font.setPointSizeF(strip * 0.8 * 72 / 25.4);
                    caption.alignment = Qt::AlignHCenter | Qt::AlignBottom;
                    fitText(caption, Element::Fit::Shrink);
                }
                std::vector<QRectF> bars;
                try {
                    bars = layBarcode(data, barsArea, e.quietZone);
                } catch (const ReportError &error) {
                    l_.fail(QString::fromUtf8(error.what()));
                }
                item.kind = PageItem::Kind::Barcode;
                item.text = data;
                page_.items.push_back(item);
                for (const QRectF &b : bars) {
                    PageItem bar;
                    bar.kind = PageItem::Kind::Rect;
                    bar.filled = true;
                    bar.lineWidth = 0;
                    bar.color = item.color;
                    bar.rect = b;
                    page_.items.push_back(bar);
                }
                if (e.humanReadable)
                    page_.items.push_back(std::move(caption));
                break;
            }
            }
        }
        element_ = nullptr;
        drawing_ = before;
    }

    static QString format(const QVariant &v, const QString &fmt) { return formatValue(v, fmt); }

    // ---- expressions ---------------------------------------------------------------------------

    // Where the element being printed lies, for messages.
    QString elementPlace() const
    {
        if (!drawing_ || !element_)
            return QStringLiteral("o relatório");
        const auto band = drawing_ - l_.bands.data();
        const auto element = element_ - drawing_->elements.data();
        return QStringLiteral("bands[%1].elements[%2] (%3)").arg(band).arg(element).arg(bandTypeName(drawing_->type));
    }

    const Expression &compiled(const QString &text) const
    {
        auto it = expressions_.find(text);
        if (it == expressions_.end()) {
            try {
                it = expressions_.emplace(text, Expression::parse(text)).first;
            } catch (const ExpressionError &error) {
                l_.fail(QStringLiteral("expressão inválida \"%1\" em %2: %3").arg(text, elementPlace(), error.message()));
            }
        }
        return it->second;
    }

    QVariant evaluate(const QString &text) const
    {
        try {
            return compiled(text).evaluate(*this);
        } catch (const ExpressionError &error) {
            l_.fail(QStringLiteral("erro na expressão \"%1\" em %2: %3").arg(text, elementPlace(), error.message()));
        }
    }

    bool condition(const QString &text) const { return truthOf(evaluate(text)); }

    QVariant field(const QString &name) const override { return lookup(name); }
    QVariant parameter(const QString &name) const override { return parameterValue(name); }
    int page() const override { return pageNo_; }
    int pages() const override { return totalPages_; }

    const Totals &totalsFor(const QString &scope) const
    {
        const auto groupOf = [&](const Band *b) -> const Totals * {
            for (const auto &g : groups_)
                if (g.header == b || g.footer == b)
                    return &g.totals;
            return nullptr;
        };
        if (scope == QLatin1String("report"))
            return reportTotals_;
        if (scope == QLatin1String("page"))
            return pageTotals_;
        if (scope == QLatin1String("group")) {
            if (const Totals *t = groupOf(drawing_))
                return *t;
            return groups_.empty() ? reportTotals_ : groups_.back().totals;
        }
        if (drawing_ && (drawing_->type == Band::Type::GroupHeader || drawing_->type == Band::Type::GroupFooter))
            if (const Totals *t = groupOf(drawing_))
                return *t;
        if (drawing_ && (drawing_->type == Band::Type::PageHeader || drawing_->type == Band::Type::PageFooter))
            return pageTotals_;
        return reportTotals_;
    }

    QVariant aggregate(const QString &function, const QString &argument, const QString &scope) const override
    {
        const Totals &t = totalsFor(scope);
        const QString arg = argument.toLower();
        if (function == QLatin1String("count")) {
            if (arg.isEmpty())
                return t.rows;
            if (!arg.contains(QLatin1Char('.')) && l_.dataSet(arg)) {
                const auto it = t.rowsOf.find(arg);
                return it == t.rowsOf.end() ? qint64(0) : it->second;
            }
        }
        const auto it = t.fields.find(arg);
        const Totals::Stats s = it == t.fields.end() ? Totals::Stats{} : it->second;
        if (function == QLatin1String("count"))
            return s.present;
        if (function == QLatin1String("sum"))
            return s.sum;
        if (s.count == 0)
            return QVariant();
        if (function == QLatin1String("avg"))
            return s.sum / double(s.count);
        if (function == QLatin1String("min"))
            return s.min;
        return s.max;
    }

    QVariant lookup(const QString &spec) const
    {
        if (spec.startsWith(QLatin1Char('@')))
            return parameterValue(spec.mid(1));
        if (spec == QLatin1String("Page"))
            return pageNo_;
        if (spec == QLatin1String("Pages"))
            return totalPages_;
        if (spec == QLatin1String("Today"))
            return QDate::currentDate();
        if (spec.startsWith(QLatin1String("Sum(")))
            return sums_.count(spec.mid(4).chopped(1).toLower()) ? sums_.at(spec.mid(4).chopped(1).toLower()) : 0.0;
        if (spec.startsWith(QLatin1String("Count(")))
            return counts_.count(spec.mid(6).chopped(1).toLower()) ? counts_.at(spec.mid(6).chopped(1).toLower()) : 0;
        QVariant v;
        const int dot = spec.indexOf(QLatin1Char('.'));
        if (dot > 0) {
            const auto it = last_.find(spec.left(dot).toLower());
            if (it != last_.end())
                it->second.find(spec.mid(dot + 1), v);
            return v;
        }
        if (current_ && current_->find(spec, v))
            return v;
        if (master_ && master_->find(spec, v))
            return v;
        for (const auto &ds : l_.dataSets) {
            const auto it = last_.find(ds.name.toLower());
            if (it != last_.end() && it->second.find(spec, v))
                return v;
        }
        return v;
    }

    QString resolve(const QString &text) const
    {
        static const QRegularExpression ph(QStringLiteral(R"(\[([^\[\]]*)\])"));
        QString out;
        qsizetype at = 0;
        for (auto it = ph.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out += text.mid(at, m.capturedStart() - at);
            const QString inner = m.captured(1);
            if (!isClassicPlaceholder(inner)) {
                const PlaceholderExpression pe = splitPlaceholder(inner);
                out += format(evaluate(pe.expression), pe.format);
                at = m.capturedEnd();
                continue;
            }
            const QString spec = inner.section(QLatin1Char('|'), 0, 0);
            const QString fmt = inner.section(QLatin1Char('|'), 1);
            out += format(lookup(spec), spec == QLatin1String("Today") && fmt.isEmpty() ? QStringLiteral("date") : fmt);
            at = m.capturedEnd();
        }
        out += text.mid(at);
        return out;
    }

    void startPage()
    {
        ++pageNo_;
        page_ = Page{};
        page_.size = l_.pageSize;
        y_ = l_.marginTop;
        pageTotals_ = Totals{};
        // The title opens the report; the page header follows it on the first page.
        if (pageNo_ == 1)
            for (const auto &b : l_.bands)
                if (b.type == Band::Type::Title) {
                    draw(b, l_.marginLeft, y_);
                    y_ += b.height;
                }
        if (header_) {
            draw(*header_, l_.marginLeft, y_);
            y_ += header_->height;
        }
        bodyTop_ = y_;
    }

    void finishPage()
    {
        if (footer_)
            draw(*footer_, l_.marginLeft, bottom_);
        if (build_ && sink_ && !sink_(page_))
            throw Stopped{};
        page_.items.clear();
        page_.items.shrink_to_fit();
    }

    const Layout &l_;
    const QMap<QString, QVariant> &values_;
    data::Connection &connection_;
    bool build_;
    int totalPages_;
    const std::function<bool(const Page &)> &sink_;
    const Band *header_ = nullptr;
    const Band *footer_ = nullptr;
    qreal bottom_ = 0;
    qreal y_ = 0;
    int pageNo_ = 0;
    Page page_;
    const Row *current_ = nullptr;
    const Row *master_ = nullptr;
    std::map<QString, Row> last_;
    std::map<QString, double> sums_;
    std::map<QString, qint64> counts_;
    Totals reportTotals_;
    Totals pageTotals_;
    std::vector<GroupState> groups_; // of the detail being printed
    QString groupedDataSet_;         // its data set, lower case
    const Band *drawing_ = nullptr;  // the band being printed
    const Element *element_ = nullptr;
    qreal bodyTop_ = 0;              // where the page's body begins, below header and title
    mutable std::map<QString, Expression> expressions_;
    std::map<QString, QStringList> columns_;
};

} // namespace

Report::Report(std::shared_ptr<Layout> layout) : layout_(std::move(layout)) {}
Report::Report(const Report &) = default;
Report &Report::operator=(const Report &) = default;
Report::~Report() = default;

Report Report::load(const QByteArray &templateBytes, const QString &name)
{
    return Report(std::make_shared<Layout>(Layout::parse(templateBytes, name)));
}

const QString &Report::name() const { return layout_->name; }

QMap<QString, QString> Report::parameters() const
{
    QMap<QString, QString> out;
    for (const auto &p : layout_->parameters)
        out.insert(p.name, p.kind);
    return out;
}

void Report::setParameter(const QString &name, const QVariant &value)
{
    const Parameter *p = layout_->parameter(name);
    if (!p)
        layout_->fail(QStringLiteral("o parâmetro \"%1\" não existe no layout").arg(name));
    try {
        values_.insert(p->name, reports::parameterValue(*p, value));
    } catch (const ReportError &error) {
        layout_->fail(QString::fromUtf8(error.what()));
    }
}

void Report::render(data::Connection &connection, const std::function<bool(const Page &)> &sink) const
{
    // A parameter never set takes the layout's default (a date: today), else stays NULL.
    QMap<QString, QVariant> values = values_;
    for (const Parameter &p : layout_->parameters) {
        bool set = false;
        for (auto it = values_.cbegin(); it != values_.cend() && !set; ++it)
            set = it.key().compare(p.name, Qt::CaseInsensitive) == 0;
        if (set)
            continue;
        try {
            if (const std::optional<QVariant> d = defaultParameterValue(p))
                values.insert(p.name, *d);
        } catch (const ReportError &) {
        }
    }
    int total = 0;
    if (layout_->usesPageCount)
        total = Renderer(*layout_, values, connection, false, 0, {}).run();
    Renderer(*layout_, values, connection, true, total, sink).run();
}

std::vector<Page> Report::renderAll(data::Connection &connection) const
{
    std::vector<Page> pages;
    render(connection, [&](const Page &p) {
        pages.push_back(p);
        return true;
    });
    return pages;
}

void Report::writePdf(data::Connection &connection, const QString &fileName) const
{
    QPdfWriter writer(fileName);
    constexpr int kResolution = 600;
    writer.setResolution(kResolution);
    writer.setTitle(layout_->name);
    writer.setCreator(QStringLiteral("Vantiro"));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(layout_->pageSize, QPageSize::Millimeter));
    QPainter painter;
    bool first = true;
    render(connection, [&](const Page &page) {
        if (first) {
            writer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
            if (!painter.begin(&writer))
                layout_->fail(QStringLiteral("não foi possível gravar o arquivo %1").arg(fileName));
            first = false;
        } else {
            writer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
            writer.newPage();
        }
        painter.resetTransform();
        painter.scale(kResolution / 25.4, kResolution / 25.4);
        paintPage(painter, page);
        return true;
    });
    if (painter.isActive())
        painter.end();
    else
        layout_->fail(QStringLiteral("nenhuma página para gravar em %1").arg(fileName));
}

QByteArray Report::save() const { return layout_->bytes; }

QVariant Report::parameterValue(const QString &name) const
{
    for (auto it = values_.begin(); it != values_.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

QImage pageImage(const Page &page, int dpi)
{
    const double pxPerMm = dpi / 25.4;
    QImage image(QSize(qMax(1, qRound(page.size.width() * pxPerMm)), qMax(1, qRound(page.size.height() * pxPerMm))),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(pxPerMm, pxPerMm);
    paintPage(painter, page);
    painter.end();
    return image;
}

QStringList Report::writePngs(data::Connection &connection, const QString &base, int dpi) const
{
    QString stem = base;
    if (stem.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        stem.chop(4);
    QStringList files;
    render(connection, [&](const Page &page) {
        const QString file = QStringLiteral("%1-%2.png").arg(stem).arg(files.size() + 1);
        if (!pageImage(page, dpi).save(file, "PNG"))
            layout_->fail(QStringLiteral("não foi possível gravar o arquivo %1").arg(file));
        files << file;
        return true;
    });
    return files;
}

void paintPage(QPainter &painter, const Page &page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto &item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text: {
            painter.save();
            painter.translate(item.rect.topLeft());
            painter.scale(0.01, 0.01); // hundredths of a millimetre, so fonts keep their size
            painter.setFont(paintedFont(item.font));
            // A text never reaches beyond its rectangle into its neighbours.
            painter.setClipRect(QRectF(0, 0, item.rect.width() * 100, item.rect.height() * 100));
            painter.setPen(item.color);
            painter.drawText(QRectF(0, 0, item.rect.width() * 100, item.rect.height() * 100),
                             item.alignment ? item.alignment : int(Qt::AlignLeft | Qt::AlignVCenter), item.text);
            painter.restore();
            break;
        }
        case PageItem::Kind::Line:
            painter.setPen(QPen(item.color, item.lineWidth));
            painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            break;
        case PageItem::Kind::Rect:
            if (item.filled) {
                painter.fillRect(item.rect, item.color);
            } else {
                painter.setPen(QPen(item.color, item.lineWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(item.rect);
            }
            break;
        case PageItem::Kind::Image:
            painter.drawImage(item.rect, item.image);
            break;
        case PageItem::Kind::Barcode:
            break; // its bars follow as filled Rect items
        }
    }
    painter.restore();
}

} // namespace vantiro::reports
