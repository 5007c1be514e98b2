// The designer's property panel: the fields of what is chosen on the page. For an element its
// position and size, text (or barcode data) with a field to insert and a format for its
// placeholders, font, alignment, text fit, line and fill, image, barcode margins and caption,
// colour, the condition it prints under and its conditional styles; for a band its height, data
// set, columns, link to the detail and, for a group band, its field and options; for the page (nothing chosen) the report name, paper, orientation and
// margins. A field's change is applied through the LayoutEditor when it is confirmed; a change the
// editor refuses is reported and the fields show the layout again.
#pragma once

#include "reports/designercanvas.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

namespace vantiro::reports {

class LayoutEditor;

class TDesignerPropertyPanel : public QWidget {
public:
    TDesignerPropertyPanel(LayoutEditor &editor, QWidget *parent = nullptr);

    // Shows the fields of `selecao`.
    void mostrar(const DesignerSelection &selecao);
    const DesignerSelection &selecao() const { return selecao_; }
    // The fields each data set is known to have (from running its query), for the field list.
    void setCampos(const QMap<QString, QStringList> &camposPorConjunto);

    std::function<void()> aoAlterar;                     // the layout changed
    std::function<void(const QString &)> aoErro;         // a change the editor refused
    std::function<void()> aoTrocarImagem;                // "Trocar imagem..." of an image element

    // ---- the fields --------------------------------------------------------------------------
    QStackedWidget *Paginas = nullptr;
    QLabel *LblTitulo = nullptr;
    // page
    QLineEdit *EdtNomeRelatorio = nullptr;
    QDoubleSpinBox *EdtPapelLargura = nullptr;
    QDoubleSpinBox *EdtPapelAltura = nullptr;
    QComboBox *CBoxOrientacao = nullptr;
    QDoubleSpinBox *EdtMargemEsquerda = nullptr;
    QDoubleSpinBox *EdtMargemSuperior = nullptr;
    QDoubleSpinBox *EdtMargemDireita = nullptr;
    QDoubleSpinBox *EdtMargemInferior = nullptr;
    // band
    QDoubleSpinBox *EdtFaixaAltura = nullptr;
    QComboBox *CBoxConjunto = nullptr;
    QSpinBox *EdtColunas = nullptr;
    QDoubleSpinBox *EdtLarguraColuna = nullptr;
    QLineEdit *EdtCampoMestre = nullptr;
    QLineEdit *EdtCampoDetalhe = nullptr;
    QLineEdit *EdtCampoGrupo = nullptr;     // group header/footer: the field it breaks on
    QCheckBox *CkBoxManterJunto = nullptr;  // group header: on the page of the group's first row
    QCheckBox *CkBoxNovaPagina = nullptr;   // group header: every group after the first on a new page
    // element
    QDoubleSpinBox *EdtX = nullptr;
    QDoubleSpinBox *EdtY = nullptr;
    QDoubleSpinBox *EdtLargura = nullptr;
    QDoubleSpinBox *EdtAltura = nullptr;
    QLineEdit *EdtTexto = nullptr;
    QComboBox *CBoxCampo = nullptr;
    QComboBox *CBoxFormato = nullptr;
    QFontComboBox *CBoxFonte = nullptr;
    QDoubleSpinBox *EdtTamanhoFonte = nullptr;
    QCheckBox *CkBoxNegrito = nullptr;
    QComboBox *CBoxAlinhamento = nullptr;
    QDoubleSpinBox *EdtEspessura = nullptr;
    QCheckBox *CkBoxPreenchido = nullptr;
    QPushButton *BtnTrocarImagem = nullptr;
    QComboBox *CBoxAjuste = nullptr;        // text: clip, wrap, shrink, ellipsis
    QCheckBox *CkBoxZonaSilencio = nullptr; // barcode: quiet zone
    QCheckBox *CkBoxTextoLegivel = nullptr; // barcode: the value printed under the bars
    QLineEdit *EdtCor = nullptr;            // "#RRGGBB"; empty: black
    QLineEdit *EdtVisivelSe = nullptr;      // condition; empty: always printed
    // Conditional styles, one per row: condition, colour ("#RRGGBB" or empty), bold ("sim", "não"
    // or empty: as the element is). A row without a condition is not a style yet.
    QTableWidget *TabEstilos = nullptr;
    QPushButton *BtnNovoEstilo = nullptr;
    QPushButton *BtnExcluirEstilo = nullptr;

    // The handlers behind the fields (also called by tests after setting a field).
    void PaginaAlterada();
    void FaixaAlterada();
    void ElementoAlterado();
    void CBoxCampoActivated();
    void BtnNovoEstiloClick();
    void BtnExcluirEstiloClick();

private:
    QWidget *montarPagina();
    QWidget *montarFaixa();
    QWidget *montarElemento();
    QDoubleSpinBox *medida(double maximo = 5000, double minimo = 0);
    void mostrarLinha(QWidget *campo, bool visivel);
    template <typename F> void aplicar(F &&f);

    LayoutEditor &editor_;
    DesignerSelection selecao_;
    QMap<QString, QStringList> campos_;
    QFormLayout *formElemento_ = nullptr;
    QFormLayout *formFaixa_ = nullptr;
    bool preenchendo_ = false;
};

} // namespace vantiro::reports
