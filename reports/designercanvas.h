// The designer's page: the sheet with its margins and, one under the other, the bands of the
// layout, each under a caption strip, with their elements. Elements are added from the palette by
// clicking into a band, chosen, moved and resized with the mouse (eight handles) and deleted with
// Del; a band's height follows its lower edge when dragged. Every change goes through the
// LayoutEditor.
#pragma once

#include "reports/layout.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vantiro::reports {

class LayoutEditor;

// What is chosen on the page: nothing (the page itself), a band, or an element of a band.
struct DesignerSelection {
    int band = -1;
    int element = -1;
    bool operator==(const DesignerSelection &) const = default;
};

class TDesignerCanvas : public QWidget {
public:
    explicit TDesignerCanvas(LayoutEditor &editor, QWidget *parent = nullptr);

    // ---- the palette ---------------------------------------------------------------------------
    // The element the next click into a band creates (its rectangle is placed at the click); empty:
    // clicks choose.
    void armar(std::optional<Element> element);
    bool armado() const { return armado_.has_value(); }

    // ---- selection -----------------------------------------------------------------------------
    const DesignerSelection &selecao() const { return selecao_; }
    void selecionar(DesignerSelection s);

    // ---- geometry (widget pixels) --------------------------------------------------------------
    double escala() const { return escala_; } // pixels per millimetre
    void setEscala(double pixelsPorMm);
    // The widget point of `mm` inside band `band`'s body.
    QPoint pontoDe(int band, QPointF mm) const;
    QRectF corpoDaFaixa(int band) const;   // the band's body
    QRectF legendaDaFaixa(int band) const; // its caption strip
    QRectF retanguloDoElemento(int band, int element) const;

    // Re-reads the layout (after changes made elsewhere) and keeps the selection when it still exists.
    void atualizar();

    // ---- notifications -------------------------------------------------------------------------
    std::function<void()> aoSelecionar;                     // the selection changed
    std::function<void()> aoAlterar;                        // the layout changed (end of a drag, Del, insert)
    std::function<void(const QString &)> aoErro;            // a change the editor refused
    std::function<void(int band, QPointF mm)> aoInserir;    // a click into a band with the palette armed

    static constexpr int kLegendaPx = 18;
    static constexpr int kBordaPx = 24;
    static constexpr int kAlcaPx = 7;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    QSize sizeHint() const override;

private:
    enum class Arrasto { Nenhum, Mover, Redimensionar, Faixa };

    void ajustarTamanho();
    double topoDaFaixa(int band) const; // y of the band's caption strip
    std::optional<DesignerSelection> elementoEm(QPointF p) const;
    int faixaEm(QPointF p, bool *naBorda = nullptr) const;
    int alcaEm(QPointF p) const; // 0..7 of the chosen element, -1 none
    QList<QRectF> alcas(const QRectF &r) const;
    QPointF paraMm(int band, QPointF p) const;
    void desenharElemento(QPainter &p, const Element &e, const QRectF &r) const;
    static double arredondar(double mm);

    LayoutEditor &editor_;
    std::optional<Element> armado_;
    DesignerSelection selecao_;
    double escala_ = 3.6;

    Arrasto arrasto_ = Arrasto::Nenhum;
    int alca_ = -1;
    QPointF inicio_;      // press point, widget pixels
    QRectF original_;     // mm: the element's rectangle, or (0, 0, 0, band height)
    bool moveu_ = false;
};

} // namespace vantiro::reports
