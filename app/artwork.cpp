#include "app/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vantiro::app::artwork {

namespace {

const QColor kCaixa(205, 150, 90);
const QColor kCaixaEscura(160, 110, 60);
const QColor kFita(235, 205, 150);

QPixmap transparente(QSize size)
{
    QPixmap p(size);
    p.fill(Qt::transparent);
    return p;
}

// A parcel seen slightly from above, in the rectangle r.
void caixa(QPainter &g, const QRectF &r)
{
    const qreal topo = r.height() * 0.28;
    const QRectF frente(r.left(), r.top() + topo, r.width(), r.height() - topo);
    QPainterPath tampa;
    tampa.moveTo(r.left(), r.top() + topo);
    tampa.lineTo(r.left() + r.width() * 0.18, r.top());
    tampa.lineTo(r.right() + r.width() * 0.18, r.top());
    tampa.lineTo(r.right(), r.top() + topo);
    tampa.closeSubpath();
    g.setPen(QPen(kCaixaEscura, 1.2));
    g.setBrush(kFita);
    g.drawPath(tampa);
    g.setBrush(kCaixa);
    g.drawRect(frente);
    g.setPen(Qt::NoPen);
    g.setBrush(kFita);
    g.drawRect(QRectF(frente.center().x() - r.width() * 0.07, frente.top(), r.width() * 0.14, frente.height()));
}

} // namespace

QPixmap entregas(QSize size)
{
    QPixmap p = transparente(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();

    // Road.
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(90, 96, 104));
    g.drawRoundedRect(QRectF(0, h * 0.80, w, h * 0.12), 6, 6);
    g.setBrush(QColor(240, 240, 240));
    for (qreal x = w * 0.03; x < w; x += w * 0.12)
        g.drawRect(QRectF(x, h * 0.855, w * 0.06, h * 0.012));

    // Van: cargo body, cab, windows and wheels.
    const QRectF carga(w * 0.08, h * 0.26, w * 0.50, h * 0.50);
    QLinearGradient tinta(carga.topLeft(), carga.bottomLeft());
    tinta.setColorAt(0, QColor(0, 120, 215));
    tinta.setColorAt(1, QColor(0, 84, 160));
    g.setBrush(tinta);
    g.drawRoundedRect(carga, 10, 10);
    QPainterPath cabine;
    cabine.moveTo(carga.right() + 4, carga.top() + carga.height() * 0.22);
    cabine.lineTo(carga.right() + w * 0.12, carga.top() + carga.height() * 0.22);
    cabine.lineTo(carga.right() + w * 0.19, carga.top() + carga.height() * 0.58);
    cabine.lineTo(carga.right() + w * 0.19, carga.bottom());
    cabine.lineTo(carga.right() + 4, carga.bottom());
    cabine.closeSubpath();
    g.drawPath(cabine);
    QPainterPath vidro;
    vidro.moveTo(carga.right() + w * 0.02, carga.top() + carga.height() * 0.30);
    vidro.lineTo(carga.right() + w * 0.11, carga.top() + carga.height() * 0.30);
    vidro.lineTo(carga.right() + w * 0.16, carga.top() + carga.height() * 0.56);
    vidro.lineTo(carga.right() + w * 0.02, carga.top() + carga.height() * 0.56);
    vidro.closeSubpath();
    g.setBrush(QColor(200, 230, 250));
    g.drawPath(vidro);
    g.setBrush(QColor(255, 200, 60));
    g.drawRect(QRectF(carga.right() + w * 0.175, carga.bottom() - carga.height() * 0.22, w * 0.015, carga.height() * 0.08));

    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(int(h * 0.11));
    f.setBold(true);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(carga.adjusted(0, 0, 0, -carga.height() * 0.25), Qt::AlignCenter, QStringLiteral("Vantiro"));
    f.setPixelSize(int(h * 0.05));
    f.setBold(false);
    g.setFont(f);
    g.drawText(carga.adjusted(0, carga.height() * 0.56, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("entregas rápidas"));

    for (qreal cx : {carga.left() + carga.width() * 0.22, carga.right() + w * 0.09}) {
        const QPointF c(cx, carga.bottom() + 2);
        g.setPen(Qt::NoPen);
        g.setBrush(QColor(40, 40, 40));
        g.drawEllipse(c, h * 0.085, h * 0.085);
        g.setBrush(QColor(180, 180, 180));
        g.drawEllipse(c, h * 0.04, h * 0.04);
    }

    // Parcels waiting beside the van.
    caixa(g, QRectF(w * 0.80, h * 0.56, w * 0.12, h * 0.24));
    caixa(g, QRectF(w * 0.83, h * 0.36, w * 0.085, h * 0.18));
    return p;
}

QPixmap folhaEtiquetas(QSize size)
{
    QPixmap p(size);
    p.fill(QColor(236, 240, 228));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF folha(24, 24, size.width() * 0.58, size.height() - 48);
    g.setPen(QPen(QColor(190, 190, 190), 1));
    g.setBrush(Qt::white);
    g.drawRect(folha);

    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    g.setFont(f);
    const int colunas = 3, linhas = 7;
    const qreal lw = (folha.width() - 16) / colunas, lh = (folha.height() - 16) / linhas;
    int numero = 1;
    for (int r = 0; r < linhas; ++r) {
        for (int c = 0; c < colunas; ++c, ++numero) {
            const QRectF e(folha.left() + 8 + c * lw + 4, folha.top() + 8 + r * lh + 4, lw - 8, lh - 8);
            g.setPen(QPen(QColor(136, 179, 9), 1.2));
            g.setBrush(QColor(248, 252, 240));
            g.drawRoundedRect(e, 5, 5);
            // Bars of a barcode-like stripe, then the number.
            g.setPen(Qt::NoPen);
            g.setBrush(QColor(50, 50, 50));
            qreal x = e.left() + 10;
            for (int b = 0; x < e.right() - 10; ++b) {
                const qreal bw = ((b * 7 + numero) % 3) + 1;
                g.drawRect(QRectF(x, e.top() + 8, bw, e.height() * 0.45));
                x += bw + 2;
            }
            g.setPen(QColor(60, 60, 60));
            g.drawText(e.adjusted(0, e.height() * 0.55, 0, 0), Qt::AlignCenter,
                       QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0')));
        }
    }
    return p;
}

QPixmap relatorios(int side)
{
    QPixmap p = transparente(QSize(side, side));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    const QRectF pagina(s * 0.16, s * 0.06, s * 0.62, s * 0.86);
    g.setPen(QPen(QColor(70, 90, 120), 1.2));
    g.setBrush(Qt::white);
    g.drawRect(pagina);
    g.setPen(QPen(QColor(150, 160, 175), 1));
    for (int i = 0; i < 3; ++i)
        g.drawLine(QPointF(pagina.left() + s * 0.08, pagina.top() + s * (0.14 + i * 0.1)),
                   QPointF(pagina.right() - s * 0.08, pagina.top() + s * (0.14 + i * 0.1)));
    g.setPen(Qt::NoPen);
    const QColor barras[] = {QColor(0, 120, 215), QColor(17, 174, 0), QColor(255, 140, 40)};
    for (int i = 0; i < 3; ++i) {
        const qreal alt = s * (0.16 + 0.08 * i);
        g.setBrush(barras[i]);
        g.drawRect(QRectF(pagina.left() + s * (0.1 + i * 0.15), pagina.bottom() - s * 0.06 - alt, s * 0.1, alt));
    }
    return p;
}

QPixmap gravar(int side)
{
    QPixmap p = transparente(QSize(side, side));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(30, 60, 110));
    g.drawRoundedRect(QRectF(s * 0.08, s * 0.08, s * 0.84, s * 0.84), s * 0.08, s * 0.08);
    g.setBrush(QColor(220, 225, 235));
    g.drawRect(QRectF(s * 0.24, s * 0.08, s * 0.52, s * 0.30));
    g.setBrush(QColor(30, 60, 110));
    g.drawRect(QRectF(s * 0.58, s * 0.12, s * 0.1, s * 0.22));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(s * 0.2, s * 0.52, s * 0.6, s * 0.34));
    return p;
}

QPixmap listar(int side)
{
    QPixmap p = transparente(QSize(side, side));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    g.setPen(QPen(Qt::white, s * 0.1));
    g.setBrush(QColor(255, 255, 255, 60));
    g.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.26, s * 0.26);
    g.setPen(QPen(Qt::white, s * 0.14, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s * 0.88, s * 0.88));
    return p;
}

QIcon janela()
{
    QPixmap p = transparente(QSize(64, 64));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    caixa(g, QRectF(6, 10, 44, 46));
    return QIcon(p);
}

} // namespace vantiro::app::artwork
