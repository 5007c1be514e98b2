// The edit operations of the report designer on a layout model: page, bands, elements, data sets
// and parameters. No widgets. An operation either leaves a layout that the strict reader accepts
// or throws ReportError (the reader's own message) and changes nothing.
#pragma once

#include "reports/layout.h"

#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QList>
#include <QString>

#include <vector>

namespace vantiro::reports {

// One element of a layout: its band and its index in the band.
struct ElementRef {
    int band = -1;
    int element = -1;
    bool operator==(const ElementRef &) const = default;
};

// How a group of elements is lined up: edges and centres to the group's outermost element (left,
// right, top, bottom) or to the first element (centres); sizes to the first element.
enum class Alignment { Left, Right, Top, Bottom, CenterHorizontal, CenterVertical, SameWidth, SameHeight };

class LayoutEditor {
public:
    LayoutEditor(); // a new layout: A4 portrait, page header, title, page footer
    explicit LayoutEditor(Layout layout);

    // The layout a new report starts with.
    static Layout novoLayout();

    const Layout &layout() const { return layout_; }
    QByteArray bytes() const { return layout_.toJson(); }
    // Replaces the layout with one read from `bytes` (strict reader; throws ReportError).
    void load(const QByteArray &bytes, const QString &name = QString());

    // ---- undo ------------------------------------------------------------------------------
    // Every edit below (page, bands, elements, data sets, parameters) can be undone and redone.
    // A new edit after an undo drops what could be redone. Loading a layout empties both lists.
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    bool undo();
    bool redo();
    // Edits made between beginGroup() and endGroup() (a mouse drag) are undone as one step.
    void beginGroup();
    void endGroup();
    static constexpr size_t kUndoLimit = 200;

    // Any change since the last load or markSaved().
    bool modified() const { return modified_; }
    void markSaved() { modified_ = false; }
    void markModified() { modified_ = true; } // e.g. an imported file that is not stored yet

    // ---- page ------------------------------------------------------------------------------
    void setName(const QString &name);
    // `paper` is the sheet in portrait (width < height as bought); `landscape` turns it.
    void setPage(QSizeF paper, bool landscape, QMarginsF margins);
    QSizeF printableSize() const;

    // ---- bands -----------------------------------------------------------------------------
    // Adds a band where it is printed among the others: page header first, then title, details
    // (a sub-detail right after the last detail), summary, page footer. A second title, page
    // header, summary or page footer is refused, as is a detail or sub-detail naming no data set
    // or a sub-detail with no detail before it. A group header or footer (`dataSet` then names the
    // field it breaks on) goes around the first detail, inside its existing groups. Returns the
    // new band's index.
    int addBand(Band::Type type, const QString &dataSet = QString(), qreal height = 15);
    void removeBand(int band);
    void setBandHeight(int band, qreal height);
    void setBandDataSet(int band, const QString &dataSet);
    void setBandColumns(int band, int columns, qreal columnWidth);
    void setBandLink(int band, const QString &masterField, const QString &detailField);
    // A group header's or footer's field and (header only) its keep-together and new-page options.
    // A header's new field is carried into the footer that closes its group.
    void setBandGroup(int band, const QString &field, bool keepTogether, bool newPage);
    // The band's width on the page: the printable width, or one column's width.
    qreal bandWidth(int band) const;

    // ---- elements --------------------------------------------------------------------------
    // Adds `element` to `band`, moved and shrunk into the band when it lies outside. Returns its index.
    int addElement(int band, Element element);
    // Moves the element's top-left corner to `topLeft`, kept inside the band.
    void moveElement(int band, int index, QPointF topLeft);
    // Gives the element a new rectangle, kept inside the band, at least kMinSize on each side
    // (a line may be flat in one direction).
    void resizeElement(int band, int index, QRectF rect);
    void removeElement(int band, int index);
    // Replaces the element's properties (text, font, alignment, line, image...).
    void setElement(int band, int index, const Element &element);
    const Element &element(int band, int index) const;

    static constexpr qreal kMinSize = 1; // mm

    // ---- several elements (one undo step each) -------------------------------------------------
    // Moves every element by `delta` mm, each kept inside its band.
    void moveElements(const QList<ElementRef> &elements, QPointF delta);
    void removeElements(const QList<ElementRef> &elements);
    void alignElements(const QList<ElementRef> &elements, Alignment how);
    // The elements as a clipboard snippet: a small layout holding them (and the parameters they
    // may name) in one band, read back by pasteElements() into this or another layout.
    QByteArray copyElements(const QList<ElementRef> &elements) const;
    // Adds the snippet's elements to `band` at their own positions, kept inside the band; returns
    // their references. Throws ReportError for a foreign snippet or one the layout cannot take
    // (a parameter it does not declare).
    QList<ElementRef> pasteElements(int band, const QByteArray &snippet);

    // ---- data sets -------------------------------------------------------------------------
    int addDataSet(const DataSet &dataSet);
    // Replaces data set `index`; a new name is carried into the bands that print it.
    void setDataSet(int index, const DataSet &dataSet);
    void removeDataSet(int index); // refused while a band prints it
    // A name not yet taken: base, base2, base3...
    QString freeDataSetName(const QString &base) const;

    // ---- parameters ------------------------------------------------------------------------
    int addParameter(const Parameter &parameter);
    void setParameter(int index, const Parameter &parameter);
    void removeParameter(int index); // refused while a placeholder or sequence uses it

private:
    template <typename F> void change(F &&edit); // edits a copy; the reader must accept it
    void remember(); // the layout before an edit, for undo
    void checkBand(int band) const;
    void checkElement(int band, int index) const;
    QRectF fitted(int band, QRectF rect, bool line) const;

    Layout layout_;
    bool modified_ = false;
    std::vector<Layout> undo_;
    std::vector<Layout> redo_;
    int groupDepth_ = 0;
    bool groupRemembered_ = false;
};

// The caption a band shows in the designer ("Detalhe: entregas").
QString bandCaption(const Band &band);

// Placeholder formats in a text element: `format` ("money", "date", "datetime", "number" or
// empty) applied to every [..] placeholder of `text`; formatOf() gives the one they share
// (empty when none or when they differ).
QString withFormat(const QString &text, const QString &format);
QString formatOf(const QString &text);

} // namespace vantiro::reports
