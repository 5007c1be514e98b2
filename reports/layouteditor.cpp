#include "reports/layouteditor.h"

#include <QRegularExpression>

#include <algorithm>

namespace vantiro::reports {

namespace {

// Where a band type goes among the others (lower: nearer the top of the list).
int rank(Band::Type type)
{
    switch (type) {
    case Band::Type::PageHeader: return 0;
    case Band::Type::Title: return 1;
    case Band::Type::Detail:
    case Band::Type::SubDetail:
    case Band::Type::GroupHeader:
    case Band::Type::GroupFooter: return 2;
    case Band::Type::Summary: return 3;
    case Band::Type::PageFooter: return 4;
    }
    return 2;
}

bool once(Band::Type type)
{
    return type != Band::Type::Detail && type != Band::Type::SubDetail && type != Band::Type::GroupHeader &&
           type != Band::Type::GroupFooter;
}

[[noreturn]] void refuse(const QString &what)
{
    throw ReportError(what.toStdString());
}

const QRegularExpression &placeholder()
{
    static const QRegularExpression ph(QStringLiteral(R"(\[([^\[\]|]*)(?:\|([^\[\]]*))?\])"));
    return ph;
}

} // namespace

Layout LayoutEditor::novoLayout()
{
    Layout l;
    l.name = QString();
    Band header;
    header.type = Band::Type::PageHeader;
    header.height = 15;
    Band title;
    title.type = Band::Type::Title;
    title.height = 20;
    Band footer;
    footer.type = Band::Type::PageFooter;
    footer.height = 10;
    l.bands = {header, title, footer};
    return l;
}

LayoutEditor::LayoutEditor() : layout_(novoLayout()) {}

LayoutEditor::LayoutEditor(Layout layout) : layout_(std::move(layout)) {}

void LayoutEditor::load(const QByteArray &bytes, const QString &name)
{
    layout_ = Layout::parse(bytes, name);
    modified_ = false;
    undo_.clear();
    redo_.clear();
}

void LayoutEditor::remember()
{
    if (groupDepth_ > 0) {
        if (groupRemembered_)
            return;
        groupRemembered_ = true;
    }
    undo_.push_back(layout_);
    if (undo_.size() > kUndoLimit)
        undo_.erase(undo_.begin());
    redo_.clear();
}

bool LayoutEditor::undo()
{
    if (undo_.empty())
        return false;
    redo_.push_back(std::move(layout_));
    layout_ = std::move(undo_.back());
    undo_.pop_back();
    modified_ = true;
    return true;
}

bool LayoutEditor::redo()
{
    if (redo_.empty())
        return false;
    undo_.push_back(std::move(layout_));
    layout_ = std::move(redo_.back());
    redo_.pop_back();
    modified_ = true;
    return true;
}

void LayoutEditor::beginGroup()
{
    if (groupDepth_++ == 0)
        groupRemembered_ = false;
}

void LayoutEditor::endGroup()
{
    if (groupDepth_ > 0)
        --groupDepth_;
}

template <typename F> void LayoutEditor::change(F &&edit)
{
    Layout copy = layout_;
    edit(copy);
    // The reader is the judge of what a layout may be.
    const QByteArray bytes = copy.toJson();
    Layout checked = Layout::parse(bytes, copy.name);
    checked.name = copy.name;
    if (bytes == layout_.toJson())
        return; // nothing changed (a field confirmed again): no undo step
    remember();
    layout_ = std::move(checked);
    modified_ = true;
}

// ---- page --------------------------------------------------------------------------------------

void LayoutEditor::setName(const QString &name)
{
    change([&](Layout &l) { l.name = name.trimmed(); });
}

void LayoutEditor::setPage(QSizeF paper, bool landscape, QMarginsF margins)
{
    change([&](Layout &l) {
        l.landscape = landscape;
        l.pageSize = landscape ? paper.transposed() : paper;
        l.marginLeft = margins.left();
        l.marginTop = margins.top();
        l.marginRight = margins.right();
        l.marginBottom = margins.bottom();
    });
}

QSizeF LayoutEditor::printableSize() const
{
    return {layout_.pageSize.width() - layout_.marginLeft - layout_.marginRight,
            layout_.pageSize.height() - layout_.marginTop - layout_.marginBottom};
}

// ---- bands -------------------------------------------------------------------------------------

void LayoutEditor::checkBand(int band) const
{
    if (band < 0 || band >= int(layout_.bands.size()))
        refuse(QStringLiteral("faixa inexistente"));
}

int LayoutEditor::addBand(Band::Type type, const QString &dataSet, qreal height)
{
    if (once(type))
        for (const auto &b : layout_.bands)
            if (b.type == type)
                refuse(QStringLiteral("o relatório já tem a faixa \"%1\"").arg(bandCaption(b)));
    int at = 0;
    while (at < int(layout_.bands.size()) && rank(layout_.bands[at].type) <= rank(type))
        ++at;
    // A group goes around the first detail, inside the groups it already has.
    if (type == Band::Type::GroupHeader || type == Band::Type::GroupFooter) {
        int detail = 0;
        while (detail < int(layout_.bands.size()) && layout_.bands[detail].type != Band::Type::Detail)
            ++detail;
        if (detail == int(layout_.bands.size()))
            refuse(QStringLiteral("crie antes uma faixa de detalhe para o grupo"));
        at = detail + 1;
        while (at < int(layout_.bands.size()) && layout_.bands[at].type == Band::Type::SubDetail)
            ++at;
        if (type == Band::Type::GroupHeader)
            at = detail;
    }
    change([&](Layout &l) {
        Band b;
        b.type = type;
        b.height = height;
        if (type == Band::Type::Detail || type == Band::Type::SubDetail)
            b.dataSet = dataSet;
        if (type == Band::Type::GroupHeader || type == Band::Type::GroupFooter)
            b.groupField = dataSet; // the field the group breaks on
        l.bands.insert(l.bands.begin() + at, b);
    });
    return at;
}

void LayoutEditor::removeBand(int band)
{
    checkBand(band);
    change([&](Layout &l) { l.bands.erase(l.bands.begin() + band); });
}

void LayoutEditor::setBandHeight(int band, qreal height)
{
    checkBand(band);
    change([&](Layout &l) { l.bands[band].height = height; });
}

void LayoutEditor::setBandDataSet(int band, const QString &dataSet)
{
    checkBand(band);
    const Band::Type t = layout_.bands[band].type;
    if (t != Band::Type::Detail && t != Band::Type::SubDetail)
        refuse(QStringLiteral("só faixas de detalhe imprimem um conjunto de dados"));
    change([&](Layout &l) { l.bands[band].dataSet = dataSet; });
}

void LayoutEditor::setBandColumns(int band, int columns, qreal columnWidth)
{
    checkBand(band);
    if (layout_.bands[band].type != Band::Type::Detail)
        refuse(QStringLiteral("só a faixa de detalhe tem colunas"));
    change([&](Layout &l) {
        l.bands[band].columns = columns;
        l.bands[band].columnWidth = columnWidth;
    });
}

void LayoutEditor::setBandLink(int band, const QString &masterField, const QString &detailField)
{
    checkBand(band);
    if (layout_.bands[band].type != Band::Type::SubDetail)
        refuse(QStringLiteral("só a sub-faixa de detalhe se liga à faixa de detalhe"));
    change([&](Layout &l) {
        l.bands[band].masterField = masterField.trimmed();
        l.bands[band].detailField = detailField.trimmed();
    });
}

void LayoutEditor::setBandGroup(int band, const QString &field, bool keepTogether, bool newPage)
{
    checkBand(band);
    const Band::Type t = layout_.bands[band].type;
    if (t != Band::Type::GroupHeader && t != Band::Type::GroupFooter)
        refuse(QStringLiteral("só as faixas de grupo quebram num campo"));
    const QString novo = field.trimmed();
    if (novo.isEmpty())
        refuse(QStringLiteral("informe o campo do grupo"));
    change([&](Layout &l) {
        Band &b = l.bands[band];
        const QString antigo = b.groupField;
        b.groupField = novo;
        if (t == Band::Type::GroupHeader) {
            b.keepTogether = keepTogether;
            b.newPage = newPage;
            // The footer of the same group, after the detail this header stands before.
            int i = band + 1;
            while (i < int(l.bands.size()) && l.bands[i].type == Band::Type::GroupHeader)
                ++i;
            if (i < int(l.bands.size()) && l.bands[i].type == Band::Type::Detail) {
                ++i;
                while (i < int(l.bands.size()) && l.bands[i].type == Band::Type::SubDetail)
                    ++i;
                for (; i < int(l.bands.size()) && l.bands[i].type == Band::Type::GroupFooter; ++i)
                    if (l.bands[i].groupField.compare(antigo, Qt::CaseInsensitive) == 0) {
                        l.bands[i].groupField = novo;
                        break;
                    }
            }
        }
    });
}

qreal LayoutEditor::bandWidth(int band) const
{
    checkBand(band);
    const Band &b = layout_.bands[band];
    const qreal printable = printableSize().width();
    if (b.type != Band::Type::Detail || b.columns <= 1)
        return printable;
    return b.columnWidth > 0 ? b.columnWidth : printable / b.columns;
}

// ---- elements ----------------------------------------------------------------------------------

void LayoutEditor::checkElement(int band, int index) const
{
    checkBand(band);
    if (index < 0 || index >= int(layout_.bands[band].elements.size()))
        refuse(QStringLiteral("elemento inexistente"));
}

QRectF LayoutEditor::fitted(int band, QRectF rect, bool line) const
{
    const qreal width = bandWidth(band);
    const qreal height = layout_.bands[band].height;
    // A line runs from (x, y) to (x + w, y + h) and may point any way: its bounding box is kept in.
    const QRectF box = rect.normalized();
    qreal w = std::min(box.width(), width);
    qreal h = std::min(box.height(), height);
    if (!line) {
        w = std::max(w, std::min(kMinSize, width));
        h = std::max(h, std::min(kMinSize, height));
    } else if (w < kMinSize && h < kMinSize) {
        w = std::min(kMinSize, width);
    }
    const qreal x = std::clamp(box.x(), 0.0, std::max(0.0, width - w));
    const qreal y = std::clamp(box.y(), 0.0, std::max(0.0, height - h));
    if (!line)
        return QRectF(x, y, w, h);
    // Keep the line's direction.
    const qreal sx = rect.width() < 0 ? -1 : 1;
    const qreal sy = rect.height() < 0 ? -1 : 1;
    return QRectF(sx < 0 ? x + w : x, sy < 0 ? y + h : y, sx * w, sy * h);
}

int LayoutEditor::addElement(int band, Element element)
{
    checkBand(band);
    element.rect = fitted(band, element.rect, element.type == Element::Type::Line);
    const int index = int(layout_.bands[band].elements.size());
    change([&](Layout &l) { l.bands[band].elements.push_back(element); });
    return index;
}

void LayoutEditor::moveElement(int band, int index, QPointF topLeft)
{
    checkElement(band, index);
    Element &e = layout_.bands[band].elements[index];
    const bool line = e.type == Element::Type::Line;
    // Moving keeps the size; only the position is kept inside the band.
    const QRectF box = e.rect.normalized();
    const QPointF shift = topLeft - box.topLeft();
    const QRectF moved = fitted(band, e.rect.translated(shift), line);
    if (moved == e.rect)
        return;
    remember();
    layout_.bands[band].elements[index].rect = moved;
    modified_ = true;
}

void LayoutEditor::resizeElement(int band, int index, QRectF rect)
{
    checkElement(band, index);
    const Element &e = layout_.bands[band].elements[index];
    const QRectF r = fitted(band, rect, e.type == Element::Type::Line);
    if (r == e.rect)
        return;
    remember();
    layout_.bands[band].elements[index].rect = r;
    modified_ = true;
}

void LayoutEditor::removeElement(int band, int index)
{
    checkElement(band, index);
    remember();
    layout_.bands[band].elements.erase(layout_.bands[band].elements.begin() + index);
    modified_ = true;
}

void LayoutEditor::moveElements(const QList<ElementRef> &elements, QPointF delta)
{
    for (const ElementRef &r : elements)
        checkElement(r.band, r.element);
    beginGroup();
    for (const ElementRef &r : elements)
        moveElement(r.band, r.element, layout_.bands[r.band].elements[r.element].rect.normalized().topLeft() + delta);
    endGroup();
}

void LayoutEditor::removeElements(const QList<ElementRef> &elements)
{
    for (const ElementRef &r : elements)
        checkElement(r.band, r.element);
    QList<ElementRef> sorted = elements;
    // Later indices first, so that the earlier ones still name the same elements.
    std::sort(sorted.begin(), sorted.end(), [](const ElementRef &a, const ElementRef &b) {
        return a.band != b.band ? a.band < b.band : a.element > b.element;
    });
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty())
        return;
    remember();
    for (const ElementRef &r : sorted)
        layout_.bands[r.band].elements.erase(layout_.bands[r.band].elements.begin() + r.element);
    modified_ = true;
}

void LayoutEditor::alignElements(const QList<ElementRef> &elements, Alignment how)
{
    if (elements.size() < 2)
        return;
    for (const ElementRef &r : elements)
        checkElement(r.band, r.element);
    const auto box = [&](const ElementRef &r) { return layout_.bands[r.band].elements[r.element].rect.normalized(); };
    const QRectF first = box(elements.first());
    qreal left = first.left(), right = first.right(), top = first.top(), bottom = first.bottom();
    for (const ElementRef &r : elements) {
        left = std::min(left, box(r).left());
        right = std::max(right, box(r).right());
        top = std::min(top, box(r).top());
        bottom = std::max(bottom, box(r).bottom());
    }
    beginGroup();
    for (const ElementRef &r : elements) {
        const Element &e = layout_.bands[r.band].elements[r.element];
        const QRectF b = box(r);
        QRectF target = b;
        switch (how) {
        case Alignment::Left: target.moveLeft(left); break;
        case Alignment::Right: target.moveRight(right); break;
        case Alignment::Top: target.moveTop(top); break;
        case Alignment::Bottom: target.moveBottom(bottom); break;
        case Alignment::CenterHorizontal: target.moveCenter(QPointF(first.center().x(), b.center().y())); break;
        case Alignment::CenterVertical: target.moveCenter(QPointF(b.center().x(), first.center().y())); break;
        case Alignment::SameWidth: target.setWidth(first.width()); break;
        case Alignment::SameHeight: target.setHeight(first.height()); break;
        }
        if (how == Alignment::SameWidth || how == Alignment::SameHeight) {
            if (e.type == Element::Type::Line) {
                // A line keeps its start and direction.
                QRectF line = e.rect;
                if (how == Alignment::SameWidth)
                    line.setWidth(line.width() < 0 ? -first.width() : first.width());
                else
                    line.setHeight(line.height() < 0 ? -first.height() : first.height());
                resizeElement(r.band, r.element, line);
            } else {
                resizeElement(r.band, r.element, target);
            }
        } else {
            moveElement(r.band, r.element, target.topLeft());
        }
    }
    endGroup();
}

QByteArray LayoutEditor::copyElements(const QList<ElementRef> &elements) const
{
    Layout snippet;
    snippet.name = QStringLiteral("Área de transferência");
    snippet.parameters = layout_.parameters;
    Band holder;
    holder.type = Band::Type::Summary;
    holder.height = 1;
    for (const ElementRef &r : elements) {
        checkElement(r.band, r.element);
        holder.elements.push_back(layout_.bands[r.band].elements[r.element]);
    }
    snippet.bands.push_back(holder);
    return snippet.toJson();
}

QList<ElementRef> LayoutEditor::pasteElements(int band, const QByteArray &snippet)
{
    checkBand(band);
    const Layout copied = Layout::parse(snippet, QStringLiteral("Área de transferência"));
    if (copied.bands.size() != 1)
        refuse(QStringLiteral("a área de transferência não contém elementos de relatório"));
    QList<ElementRef> added;
    std::vector<Element> elements;
    for (Element e : copied.bands.front().elements) {
        e.rect = fitted(band, e.rect, e.type == Element::Type::Line);
        elements.push_back(std::move(e));
    }
    const int first = int(layout_.bands[band].elements.size());
    change([&](Layout &l) {
        for (const Element &e : elements)
            l.bands[band].elements.push_back(e);
    });
    for (int i = 0; i < int(elements.size()); ++i)
        added << ElementRef{band, first + i};
    return added;
}

void LayoutEditor::setElement(int band, int index, const Element &element)
{
    checkElement(band, index);
    Element e = element;
    e.rect = fitted(band, element.rect, element.type == Element::Type::Line);
    change([&](Layout &l) { l.bands[band].elements[index] = e; });
}

const Element &LayoutEditor::element(int band, int index) const
{
    checkElement(band, index);
    return layout_.bands[band].elements[index];
}

// ---- data sets ---------------------------------------------------------------------------------

int LayoutEditor::addDataSet(const DataSet &dataSet)
{
    const int index = int(layout_.dataSets.size());
    change([&](Layout &l) { l.dataSets.push_back(dataSet); });
    return index;
}

void LayoutEditor::setDataSet(int index, const DataSet &dataSet)
{
    if (index < 0 || index >= int(layout_.dataSets.size()))
        refuse(QStringLiteral("conjunto de dados inexistente"));
    const QString old = layout_.dataSets[index].name;
    change([&](Layout &l) {
        l.dataSets[index] = dataSet;
        if (old.compare(dataSet.name, Qt::CaseSensitive) != 0)
            for (auto &b : l.bands)
                if (b.dataSet.compare(old, Qt::CaseInsensitive) == 0)
                    b.dataSet = dataSet.name;
    });
}

void LayoutEditor::removeDataSet(int index)
{
    if (index < 0 || index >= int(layout_.dataSets.size()))
        refuse(QStringLiteral("conjunto de dados inexistente"));
    const QString name = layout_.dataSets[index].name;
    for (const auto &b : layout_.bands)
        if (b.dataSet.compare(name, Qt::CaseInsensitive) == 0)
            refuse(QStringLiteral("o conjunto de dados \"%1\" é impresso pela faixa \"%2\"").arg(name, bandCaption(b)));
    change([&](Layout &l) { l.dataSets.erase(l.dataSets.begin() + index); });
}

QString LayoutEditor::freeDataSetName(const QString &base) const
{
    if (!layout_.dataSet(base))
        return base;
    for (int n = 2;; ++n)
        if (!layout_.dataSet(base + QString::number(n)))
            return base + QString::number(n);
}

// ---- parameters --------------------------------------------------------------------------------

int LayoutEditor::addParameter(const Parameter &parameter)
{
    const int index = int(layout_.parameters.size());
    change([&](Layout &l) { l.parameters.push_back(parameter); });
    return index;
}

void LayoutEditor::setParameter(int index, const Parameter &parameter)
{
    if (index < 0 || index >= int(layout_.parameters.size()))
        refuse(QStringLiteral("parâmetro inexistente"));
    change([&](Layout &l) { l.parameters[index] = parameter; });
}

void LayoutEditor::removeParameter(int index)
{
    if (index < 0 || index >= int(layout_.parameters.size()))
        refuse(QStringLiteral("parâmetro inexistente"));
    change([&](Layout &l) { l.parameters.erase(l.parameters.begin() + index); });
}

// ---- free functions ----------------------------------------------------------------------------

QString bandCaption(const Band &band)
{
    switch (band.type) {
    case Band::Type::Title: return QStringLiteral("Título");
    case Band::Type::PageHeader: return QStringLiteral("Cabeçalho de página");
    case Band::Type::Detail:
        return band.columns > 1 ? QStringLiteral("Detalhe: %1 (%2 colunas)").arg(band.dataSet).arg(band.columns)
                                : QStringLiteral("Detalhe: %1").arg(band.dataSet);
    case Band::Type::SubDetail:
        return QStringLiteral("Sub-detalhe: %1 (%2 = %3)").arg(band.dataSet, band.detailField, band.masterField);
    case Band::Type::Summary: return QStringLiteral("Resumo");
    case Band::Type::PageFooter: return QStringLiteral("Rodapé de página");
    case Band::Type::GroupHeader: return QStringLiteral("Cabeçalho do grupo: %1").arg(band.groupField);
    case Band::Type::GroupFooter: return QStringLiteral("Rodapé do grupo: %1").arg(band.groupField);
    }
    return QString();
}

QString withFormat(const QString &text, const QString &format)
{
    QString out;
    qsizetype at = 0;
    for (auto it = placeholder().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += QLatin1Char('[') + m.captured(1) + (format.isEmpty() ? QString() : QLatin1Char('|') + format)
             + QLatin1Char(']');
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out;
}

QString formatOf(const QString &text)
{
    QString common;
    bool first = true;
    for (auto it = placeholder().globalMatch(text); it.hasNext();) {
        const QString f = it.next().captured(2);
        if (first)
            common = f;
        else if (f != common)
            return QString();
        first = false;
    }
    return common;
}

} // namespace vantiro::reports
