// The designer's page: the sheet with its margins and, one under the other, the bands of the
// layout, each under a caption strip, with their elements. Elements are added from the palette by
// clicking into a band, chosen, moved and resized with the mouse (eight handles) and deleted with
// Del; a band's height follows its lower edge when dragged. Shift+click adds an element to the
// choice or takes it out, and dragging over empty paper chooses every element the rubber band
// touches; the chosen elements move, resize and go together. Positions snap to a grid whose
// points are drawn on the bands. Every change goes through the LayoutEditor; a drag is one undo step.
#pragma once

#include "reports/layout.h"
#include "reports/layouteditor.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace vantiro::reports {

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
    // The chosen band or element (the last one clicked when several are chosen).
    const DesignerSelection &selecao() const { return selecao_; }
    void selecionar(DesignerSelection s);
    // Every chosen element, the one of selecao() among them.
    const QList<DesignerSelection> &selecionados() const { return selecionados_; }
    QList<ElementRef> elementosEscolhidos() const;
    // Chooses these elements; the last becomes selecao().
    void selecionarVarios(const QList<DesignerSelection> &elementos);

    // ---- grid ----------------------------------------------------------------------------------
    double grade() const { return grade_; } // mm between grid points; positions snap to it
    void setGrade(double mm);
    bool gradeVisivel() const { return gradeVisivel_; }
    void setGradeVisivel(bool visivel);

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
    std::function<bool(QKeyEvent *)> aoAtalho;              // keys the window handles (undo, clipboard); true: taken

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
    enum class Arrasto { Nenhum, Mover, Redimensionar, Faixa, Elastico };

    void ajustarTamanho();
    double topoDaFaixa(int band) const; // y of the band's caption strip
    std::optional<DesignerSelection> elementoEm(QPointF p) const;
    int faixaEm(QPointF p, bool *naBorda = nullptr) const;
    int alcaEm(QPointF p) const; // 0..7 of the chosen element, -1 none
    QList<QRectF> alcas(const QRectF &r) const;
    QPointF paraMm(int band, QPointF p) const;
    void desenharElemento(QPainter &p, const Element &e, const QRectF &r) const;
    double arredondar(double mm) const;
    void terminarArrasto();

    LayoutEditor &editor_;
    std::optional<Element> armado_;
    DesignerSelection selecao_;
    QList<DesignerSelection> selecionados_;
    double escala_ = 3.6;
    double grade_ = 0.5;
    bool gradeVisivel_ = true;

    Arrasto arrasto_ = Arrasto::Nenhum;
    int alca_ = -1;
    QPointF inicio_;      // press point, widget pixels
    QRectF original_;     // mm: the element's rectangle, or (0, 0, 0, band height)
    QList<QRectF> originais_; // mm: the rectangles of selecionados_ when the drag began
    QRectF elastico_;     // widget pixels: the rubber band
    bool acrescentar_ = false; // the rubber band adds to the choice (Shift)
    bool moveu_ = false;
};

} // namespace vantiro::reports
