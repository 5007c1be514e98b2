#include "reports/designercanvas.h"

#include "reports/layouteditor.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vantiro::reports {

namespace {

QColor corDaFaixa(Band::Type t)
{
    switch (t) {
    case Band::Type::PageHeader:
    case Band::Type::PageFooter: return QColor(0xcf, 0xe2, 0xf3);
    case Band::Type::Title: return QColor(0xd9, 0xea, 0xd3);
    case Band::Type::Detail: return QColor(0xff, 0xf2, 0xcc);
    case Band::Type::SubDetail: return QColor(0xfc, 0xe5, 0xcd);
    case Band::Type::Summary: return QColor(0xea, 0xd1, 0xdc);
    case Band::Type::GroupHeader:
    case Band::Type::GroupFooter: return QColor(0xe2, 0xef, 0xda);
    }
    return Qt::lightGray;
}

const QColor kSelecao(0, 120, 215);

} // namespace

TDesignerCanvas::TDesignerCanvas(LayoutEditor &editor, QWidget *parent) : QWidget(parent), editor_(editor)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    ajustarTamanho();
}

void TDesignerCanvas::armar(std::optional<Element> element)
{
    armado_ = std::move(element);
    setCursor(armado_ ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TDesignerCanvas::selecionar(DesignerSelection s)
{
    const Layout &l = editor_.layout();
    if (s.band < 0 || s.band >= int(l.bands.size()))
        s = {};
    else if (s.element >= int(l.bands[s.band].elements.size()))
        s.element = -1;
    if (s.element < -1)
        s.element = -1;
    QList<DesignerSelection> todos;
    if (s.element >= 0)
        todos << s;
    const bool mudou = !(s == selecao_) || todos != selecionados_;
    selecao_ = s;
    selecionados_ = todos;
    update();
    if (mudou && aoSelecionar)
        aoSelecionar();
}

void TDesignerCanvas::selecionarVarios(const QList<DesignerSelection> &elementos)
{
    const Layout &l = editor_.layout();
    QList<DesignerSelection> validos;
    for (const DesignerSelection &e : elementos)
        if (e.band >= 0 && e.band < int(l.bands.size()) && e.element >= 0 &&
            e.element < int(l.bands[e.band].elements.size()) && !validos.contains(e))
            validos << e;
    if (validos.size() <= 1) {
        selecionar(validos.isEmpty() ? DesignerSelection{} : validos.first());
        return;
    }
    const bool mudou = validos != selecionados_ || !(selecao_ == validos.last());
    selecionados_ = validos;
    selecao_ = validos.last();
    update();
    if (mudou && aoSelecionar)
        aoSelecionar();
}

QList<ElementRef> TDesignerCanvas::elementosEscolhidos() const
{
    QList<ElementRef> out;
    for (const DesignerSelection &s : selecionados_)
        out << ElementRef{s.band, s.element};
    return out;
}

void TDesignerCanvas::setGrade(double mm)
{
    grade_ = std::clamp(mm, 0.1, 50.0);
    update();
}

void TDesignerCanvas::setGradeVisivel(bool visivel)
{
    gradeVisivel_ = visivel;
    update();
}

void TDesignerCanvas::setEscala(double pixelsPorMm)
{
    escala_ = std::clamp(pixelsPorMm, 1.0, 12.0);
    ajustarTamanho();
    update();
}

void TDesignerCanvas::atualizar()
{
    ajustarTamanho();
    if (selecionados_.size() > 1)
        selecionarVarios(selecionados_);
    else
        selecionar(selecao_);
    update();
}

// ---- geometry ----------------------------------------------------------------------------------

QSize TDesignerCanvas::sizeHint() const
{
    const Layout &l = editor_.layout();
    double altura = (l.marginTop + l.marginBottom) * escala_;
    for (const auto &b : l.bands)
        altura += kLegendaPx + b.height * escala_;
    return QSize(int(std::ceil(l.pageSize.width() * escala_)) + 2 * kBordaPx, int(std::ceil(altura)) + 2 * kBordaPx);
}

void TDesignerCanvas::ajustarTamanho()
{
    setFixedSize(sizeHint());
}

double TDesignerCanvas::topoDaFaixa(int band) const
{
    const Layout &l = editor_.layout();
    double y = kBordaPx + l.marginTop * escala_;
    for (int i = 0; i < band && i < int(l.bands.size()); ++i)
        y += kLegendaPx + l.bands[i].height * escala_;
    return y;
}

QRectF TDesignerCanvas::legendaDaFaixa(int band) const
{
    return QRectF(kBordaPx, topoDaFaixa(band), editor_.layout().pageSize.width() * escala_, kLegendaPx);
}

QRectF TDesignerCanvas::corpoDaFaixa(int band) const
{
    const Layout &l = editor_.layout();
    return QRectF(kBordaPx + l.marginLeft * escala_, topoDaFaixa(band) + kLegendaPx, editor_.bandWidth(band) * escala_,
                  l.bands[band].height * escala_);
}

QRectF TDesignerCanvas::retanguloDoElemento(int band, int element) const
{
    const QRectF corpo = corpoDaFaixa(band);
    const QRectF r = editor_.element(band, element).rect;
    return QRectF(corpo.left() + r.x() * escala_, corpo.top() + r.y() * escala_, r.width() * escala_,
                  r.height() * escala_);
}

QPoint TDesignerCanvas::pontoDe(int band, QPointF mm) const
{
    const QRectF corpo = corpoDaFaixa(band);
    return QPointF(corpo.left() + mm.x() * escala_, corpo.top() + mm.y() * escala_).toPoint();
}

QPointF TDesignerCanvas::paraMm(int band, QPointF p) const
{
    const QRectF corpo = corpoDaFaixa(band);
    return QPointF((p.x() - corpo.left()) / escala_, (p.y() - corpo.top()) / escala_);
}

double TDesignerCanvas::arredondar(double mm) const
{
    return std::round(mm / grade_) * grade_; // grid steps
}

int TDesignerCanvas::faixaEm(QPointF p, bool *naBorda) const
{
    const Layout &l = editor_.layout();
    for (int i = 0; i < int(l.bands.size()); ++i) {
        const QRectF corpo = corpoDaFaixa(i);
        const QRectF faixa(legendaDaFaixa(i).topLeft(), QPointF(legendaDaFaixa(i).right(), corpo.bottom()));
        if (naBorda && std::abs(p.y() - corpo.bottom()) <= 3 && p.x() >= faixa.left() && p.x() <= faixa.right()) {
            *naBorda = true;
            return i;
        }
        if (faixa.contains(p)) {
            if (naBorda)
                *naBorda = false;
            return i;
        }
    }
    return -1;
}

std::optional<DesignerSelection> TDesignerCanvas::elementoEm(QPointF p) const
{
    const Layout &l = editor_.layout();
    for (int b = int(l.bands.size()) - 1; b >= 0; --b)
        for (int e = int(l.bands[b].elements.size()) - 1; e >= 0; --e) {
            QRectF r = retanguloDoElemento(b, e).normalized();
            r.adjust(-3, -3, 3, 3); // thin lines are hard to hit
            if (r.contains(p))
                return DesignerSelection{b, e};
        }
    return std::nullopt;
}

QList<QRectF> TDesignerCanvas::alcas(const QRectF &r) const
{
    const double m = kAlcaPx / 2.0;
    const QList<QPointF> pontos{r.topLeft(),     QPointF(r.center().x(), r.top()),    r.topRight(),
                                QPointF(r.right(), r.center().y()), r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                                r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    QList<QRectF> out;
    for (const QPointF &p : pontos)
        out << QRectF(p.x() - m, p.y() - m, kAlcaPx, kAlcaPx);
    return out;
}

int TDesignerCanvas::alcaEm(QPointF p) const
{
    if (selecao_.element < 0)
        return -1;
    const QRectF r = retanguloDoElemento(selecao_.band, selecao_.element);
    const bool linha = editor_.element(selecao_.band, selecao_.element).type == Element::Type::Line;
    const QList<QRectF> hs = alcas(r); // for a line, r runs from its start (0) to its end (4)
    for (int i = 0; i < hs.size(); ++i) {
        if (linha && i != 0 && i != 4)
            continue;
        if (hs[i].adjusted(-2, -2, 2, 2).contains(p))
            return i;
    }
    return -1;
}

// ---- mouse and keys ----------------------------------------------------------------------------

void TDesignerCanvas::mousePressEvent(QMouseEvent *ev)
{
    setFocus();
    if (ev->button() != Qt::LeftButton)
        return;
    const QPointF p = ev->position();
    inicio_ = p;
    moveu_ = false;
    arrasto_ = Arrasto::Nenhum;
    const bool shift = ev->modifiers() & Qt::ShiftModifier;

    bool naBorda = false;
    const int faixa = faixaEm(p, &naBorda);
    if (armado_) {
        // Anywhere on the band's row, its caption included; the editor keeps the element inside.
        if (faixa >= 0 && !naBorda && aoInserir) {
            const QPointF mm = paraMm(faixa, p);
            aoInserir(faixa, QPointF(std::max(0.0, arredondar(mm.x())), std::max(0.0, arredondar(mm.y()))));
        }
        return;
    }
    const auto comecar = [&](Arrasto a) {
        arrasto_ = a;
        originais_.clear();
        for (const DesignerSelection &s : selecionados_)
            originais_ << editor_.element(s.band, s.element).rect;
        editor_.beginGroup();
    };
    if (!shift && (alca_ = alcaEm(p)) >= 0) {
        original_ = editor_.element(selecao_.band, selecao_.element).rect;
        comecar(Arrasto::Redimensionar);
        return;
    }
    if (const auto e = elementoEm(p)) {
        if (shift) {
            // Shift+click: into the choice, or out of it.
            QList<DesignerSelection> todos = selecionados_;
            if (todos.contains(*e))
                todos.removeAll(*e);
            else
                todos << *e;
            if (todos.isEmpty())
                selecionar({e->band, -1});
            else
                selecionarVarios(todos);
            return;
        }
        if (selecionados_.contains(*e) && selecionados_.size() > 1) {
            selecao_ = *e; // the others stay chosen and move along
            update();
            if (aoSelecionar)
                aoSelecionar();
        } else {
            selecionar(*e);
        }
        original_ = editor_.element(e->band, e->element).rect;
        comecar(Arrasto::Mover);
        return;
    }
    if (faixa >= 0 && naBorda) {
        selecionar({faixa, -1});
        arrasto_ = Arrasto::Faixa;
        original_ = QRectF(0, 0, 0, editor_.layout().bands[faixa].height);
        editor_.beginGroup();
        return;
    }
    // Empty paper: a click chooses the band (or nothing); a drag draws a rubber band.
    acrescentar_ = shift;
    if (!shift)
        selecionar(faixa >= 0 ? DesignerSelection{faixa, -1} : DesignerSelection{});
    arrasto_ = Arrasto::Elastico;
    elastico_ = QRectF();
}

void TDesignerCanvas::mouseMoveEvent(QMouseEvent *ev)
{
    const QPointF p = ev->position();
    if (arrasto_ == Arrasto::Nenhum) {
        if (armado_)
            return;
        bool naBorda = false;
        const int alca = alcaEm(p);
        if (alca == 0 || alca == 4)
            setCursor(Qt::SizeFDiagCursor);
        else if (alca == 2 || alca == 6)
            setCursor(Qt::SizeBDiagCursor);
        else if (alca == 1 || alca == 5 || (faixaEm(p, &naBorda) >= 0 && naBorda))
            setCursor(Qt::SizeVerCursor);
        else if (alca == 3 || alca == 7)
            setCursor(Qt::SizeHorCursor);
        else
            setCursor(elementoEm(p) ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    if (arrasto_ == Arrasto::Elastico) {
        elastico_ = QRectF(inicio_, p).normalized();
        moveu_ = moveu_ || elastico_.width() > 3 || elastico_.height() > 3;
        update();
        return;
    }
    const double dx = arredondar((p.x() - inicio_.x()) / escala_);
    const double dy = arredondar((p.y() - inicio_.y()) / escala_);
    if (dx == 0 && dy == 0 && !moveu_)
        return;
    moveu_ = true;
    const int b = selecao_.band;
    try {
        switch (arrasto_) {
        case Arrasto::Mover:
            for (int i = 0; i < selecionados_.size() && i < originais_.size(); ++i)
                editor_.moveElement(selecionados_[i].band, selecionados_[i].element,
                                    originais_[i].normalized().topLeft() + QPointF(dx, dy));
            break;
        case Arrasto::Redimensionar:
            // The handle's edges move by the same amount on every chosen element.
            for (int i = 0; i < selecionados_.size() && i < originais_.size(); ++i) {
                const DesignerSelection s = selecionados_[i];
                const QRectF original = originais_[i];
                const bool linha = editor_.element(s.band, s.element).type == Element::Type::Line;
                if (linha) {
                    const QPointF ini = original.topLeft();
                    const QPointF fim = original.bottomRight();
                    const bool inicio = alca_ == 0 || alca_ == 1 || alca_ == 7;
                    editor_.resizeElement(s.band, s.element,
                                          inicio ? QRectF(ini + QPointF(dx, dy), fim) : QRectF(ini, fim + QPointF(dx, dy)));
                    continue;
                }
                const QRectF r = original.normalized();
                double esquerda = r.left(), topo = r.top(), direita = r.right(), base = r.bottom();
                if (alca_ == 0 || alca_ == 6 || alca_ == 7)
                    esquerda += dx;
                if (alca_ == 2 || alca_ == 3 || alca_ == 4)
                    direita += dx;
                if (alca_ == 0 || alca_ == 1 || alca_ == 2)
                    topo += dy;
                if (alca_ == 4 || alca_ == 5 || alca_ == 6)
                    base += dy;
                editor_.resizeElement(s.band, s.element,
                                      QRectF(QPointF(esquerda, topo), QPointF(direita, base)).normalized());
            }
            break;
        case Arrasto::Faixa:
            editor_.setBandHeight(b, std::max(0.5, original_.height() + dy));
            ajustarTamanho();
            break;
        case Arrasto::Nenhum:
        case Arrasto::Elastico:
            break;
        }
    } catch (const ReportError &) {
        // A height the layout cannot take: the band keeps the last one it could.
    }
    update();
}

void TDesignerCanvas::terminarArrasto()
{
    if (arrasto_ == Arrasto::Mover || arrasto_ == Arrasto::Redimensionar || arrasto_ == Arrasto::Faixa)
        editor_.endGroup();
    arrasto_ = Arrasto::Nenhum;
    moveu_ = false;
}

void TDesignerCanvas::mouseReleaseEvent(QMouseEvent *)
{
    if (arrasto_ == Arrasto::Elastico) {
        const bool arrastou = moveu_;
        const QRectF area = elastico_;
        terminarArrasto();
        elastico_ = QRectF();
        if (arrastou) {
            QList<DesignerSelection> todos = acrescentar_ ? selecionados_ : QList<DesignerSelection>{};
            const Layout &l = editor_.layout();
            for (int b = 0; b < int(l.bands.size()); ++b)
                for (int e = 0; e < int(l.bands[b].elements.size()); ++e)
                    if (area.intersects(retanguloDoElemento(b, e).normalized().adjusted(-1, -1, 1, 1)) &&
                        !todos.contains(DesignerSelection{b, e}))
                        todos << DesignerSelection{b, e};
            if (!todos.isEmpty())
                selecionarVarios(todos);
        }
        update();
        return;
    }
    const bool mudou = arrasto_ != Arrasto::Nenhum && moveu_;
    terminarArrasto();
    if (mudou && aoAlterar)
        aoAlterar();
}

void TDesignerCanvas::keyPressEvent(QKeyEvent *ev)
{
    if (aoAtalho && aoAtalho(ev))
        return;
    const QList<ElementRef> escolhidos = elementosEscolhidos();
    if (ev->key() == Qt::Key_Delete && !escolhidos.isEmpty()) {
        editor_.removeElements(escolhidos);
        selecionar({selecao_.band, -1});
        if (aoAlterar)
            aoAlterar();
        update();
        return;
    }
    // Arrow keys nudge the chosen elements one grid step, ten with Shift.
    const QMap<int, QPointF> passos{{Qt::Key_Left, {-1, 0}}, {Qt::Key_Right, {1, 0}}, {Qt::Key_Up, {0, -1}},
                                    {Qt::Key_Down, {0, 1}}};
    if (!escolhidos.isEmpty() && passos.contains(ev->key())) {
        const double passo = ev->modifiers() & Qt::ShiftModifier ? grade_ * 10 : grade_;
        editor_.moveElements(escolhidos, passos.value(ev->key()) * passo);
        update();
        if (aoAlterar)
            aoAlterar();
        return;
    }
    QWidget::keyPressEvent(ev);
}

// ---- painting ----------------------------------------------------------------------------------

void TDesignerCanvas::desenharElemento(QPainter &p, const Element &e, const QRectF &r) const
{
    p.save();
    switch (e.type) {
    case Element::Type::Text: {
        p.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
        p.drawRect(r.normalized());
        QFont f = reportFont(e.fontFamily); // as the report draws it
        f.setPixelSize(std::max(1, int(std::lround(e.fontSize * 25.4 / 72 * escala_))));
        f.setBold(e.bold);
        p.setFont(f);
        p.setPen(Qt::black);
        p.setClipRect(r.normalized());
        p.drawText(r.normalized(), e.alignment ? e.alignment : int(Qt::AlignLeft | Qt::AlignVCenter), e.text);
        break;
    }
    case Element::Type::Line:
        p.setPen(QPen(Qt::black, std::max(1.0, e.lineWidth * escala_)));
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case Element::Type::Rect:
        if (e.filled)
            p.fillRect(r.normalized(), Qt::black);
        else {
            p.setPen(QPen(Qt::black, std::max(1.0, e.lineWidth * escala_)));
            p.drawRect(r.normalized());
        }
        break;
    case Element::Type::Image:
        if (!e.image.isNull())
            p.drawImage(r.normalized(), e.image);
        else
            p.fillRect(r.normalized(), QColor(220, 220, 220));
        break;
    case Element::Type::Barcode: {
        // Placeholders are filled when printing; the designer shows bars of a sample value.
        const QString amostra = e.text.contains(QLatin1Char('[')) ? QStringLiteral("0123456789") : e.text;
        std::vector<QRectF> barras;
        try {
            barras = code128Bars(amostra);
        } catch (const ReportError &) {
        }
        const QRectF area = r.normalized();
        for (const QRectF &b : barras)
            p.fillRect(QRectF(area.left() + b.x() * area.width(), area.top(), b.width() * area.width(), area.height() * 0.8),
                       Qt::black);
        QFont f = font();
        f.setPixelSize(std::max(6, int(area.height() * 0.18)));
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), area.top() + area.height() * 0.8, area.width(), area.height() * 0.2),
                   Qt::AlignCenter, e.text);
        break;
    }
    }
    p.restore();
}

void TDesignerCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x8a, 0x8f, 0x98));
    const Layout &l = editor_.layout();
    const QSize tamanho = sizeHint();
    const QRectF papel(kBordaPx, kBordaPx, tamanho.width() - 2 * kBordaPx, tamanho.height() - 2 * kBordaPx);
    p.fillRect(papel.translated(4, 4), QColor(0x55, 0x58, 0x5e));
    p.fillRect(papel, Qt::white);

    // Margins: dashed guides.
    const double esquerda = papel.left() + l.marginLeft * escala_;
    const double direita = papel.right() - l.marginRight * escala_;
    p.setPen(QPen(QColor(150, 170, 220), 1, Qt::DashLine));
    p.drawLine(QPointF(esquerda, papel.top()), QPointF(esquerda, papel.bottom()));
    p.drawLine(QPointF(direita, papel.top()), QPointF(direita, papel.bottom()));
    p.drawLine(QPointF(papel.left(), papel.top() + l.marginTop * escala_),
               QPointF(papel.right(), papel.top() + l.marginTop * escala_));
    p.drawLine(QPointF(papel.left(), papel.bottom() - l.marginBottom * escala_),
               QPointF(papel.right(), papel.bottom() - l.marginBottom * escala_));

    QFont legenda = font();
    legenda.setPixelSize(11);
    legenda.setBold(true);
    for (int i = 0; i < int(l.bands.size()); ++i) {
        const Band &b = l.bands[i];
        const QRectF cabeca = legendaDaFaixa(i);
        const QRectF corpo = corpoDaFaixa(i);
        const bool escolhida = selecao_.band == i && selecao_.element < 0;
        p.fillRect(cabeca, escolhida ? corDaFaixa(b.type).darker(125) : corDaFaixa(b.type));
        p.setPen(QColor(90, 90, 90));
        p.setFont(legenda);
        p.drawText(cabeca.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, bandCaption(b));
        p.drawText(cabeca.adjusted(6, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 mm").arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(b.height, 'f', 1)));
        // Further columns of a label sheet, as outlines.
        if (b.type == Band::Type::Detail && b.columns > 1) {
            p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
            for (int c = 1; c < b.columns; ++c) {
                const QRectF outra = corpo.translated(c * corpo.width(), 0);
                if (outra.left() >= direita)
                    break;
                p.drawRect(outra.intersected(QRectF(outra.left(), outra.top(), direita - outra.left(), outra.height())));
            }
        }
        if (gradeVisivel_) {
            // The grid points, every grid step (or a multiple of it when they would crowd).
            double passo = grade_;
            while (passo * escala_ < 6)
                passo *= 2;
            QList<QPointF> pontos;
            for (double y = 0; y <= b.height + 1e-9; y += passo)
                for (double x = 0; x <= corpo.width() / escala_ + 1e-9; x += passo)
                    pontos << QPointF(corpo.left() + x * escala_, corpo.top() + y * escala_);
            p.setPen(QPen(QColor(160, 160, 160), 1));
            p.drawPoints(pontos.constData(), int(pontos.size()));
        }
        p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
        p.drawLine(QPointF(papel.left(), corpo.bottom()), QPointF(papel.right(), corpo.bottom()));
        p.save();
        p.setClipRect(QRectF(corpo.left(), corpo.top(), std::max(corpo.width(), direita - corpo.left()), corpo.height() + 1));
        for (int e = 0; e < int(b.elements.size()); ++e)
            desenharElemento(p, b.elements[e], retanguloDoElemento(i, e));
        p.restore();
    }

    for (const DesignerSelection &outro : selecionados_) {
        if (outro == selecao_)
            continue;
        p.setPen(QPen(kSelecao, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(retanguloDoElemento(outro.band, outro.element).normalized().adjusted(-1, -1, 1, 1));
    }
    if (!elastico_.isNull()) {
        p.setPen(QPen(kSelecao, 1, Qt::DashLine));
        p.setBrush(QColor(0, 120, 215, 40));
        p.drawRect(elastico_);
    }
    if (selecao_.element >= 0) {
        const QRectF r = retanguloDoElemento(selecao_.band, selecao_.element);
        const bool linha = editor_.element(selecao_.band, selecao_.element).type == Element::Type::Line;
        p.setPen(QPen(kSelecao, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        if (!linha)
            p.drawRect(r.normalized());
        const QList<QRectF> hs = alcas(r);
        for (int i = 0; i < hs.size(); ++i)
            if (!linha || i == 0 || i == 4)
                p.fillRect(hs[i], kSelecao);
    }
}

} // namespace vantiro::reports
