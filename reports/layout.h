// The parsed form of a stored report layout (format described in reports/FORMAT.md). The reader
// is strict: anything it does not understand throws ReportError naming the layout.
#pragma once

#include "reports/report.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

namespace vantiro::reports {

// A tiny integer expression: a sum of integer literals and @Parameter references.
struct IntExpr {
    struct Term {
        int sign = 1;
        qint64 literal = 0;
        QString parameter; // empty: the literal
    };
    std::vector<Term> terms;
};

struct Element {
    enum class Type { Text, Line, Rect, Image, Barcode };
    Type type = Type::Text;
    QRectF rect;          // mm, relative to the band's top-left corner
    QString text;         // Text: template with placeholders; Barcode: data template
    QString fontFamily = QStringLiteral("DejaVu Sans");
    qreal fontSize = 10;  // points
    bool bold = false;
    int alignment = 0;    // Qt::Alignment
    qreal lineWidth = 0.2;
    bool filled = false;
    QImage image;
    QByteArray png;       // Image: the PNG bytes as embedded in the layout
    QColor color;         // text, line, rectangle and bar colour; invalid: black
    QString visibleIf;    // a condition; empty: always printed
    // Conditional style: the first style whose condition holds gives its colour and boldness.
    struct Style {
        QString condition;
        QColor color;     // invalid: the element's own colour
        bool setsBold = false;
        bool bold = false;
    };
    std::vector<Style> styles;
    // Text: what happens to a value wider than the element. Whatever the mode, nothing is drawn
    // outside the element's rectangle.
    enum class Fit { Clip, Wrap, Shrink, Ellipsis };
    Fit fit = Fit::Clip;
    // Barcode: blank margins of the symbology's quiet zone kept inside the element (on by
    // default), and the encoded value printed under the bars.
    bool quietZone = true;
    bool humanReadable = false;
};

struct Band {
    enum class Type { Title, PageHeader, Detail, SubDetail, Summary, PageFooter, GroupHeader, GroupFooter };
    Type type = Type::Detail;
    qreal height = 0;     // mm
    QString dataSet;      // Detail / SubDetail
    int columns = 1;      // Detail: labels across
    qreal columnWidth = 0; // mm; 0: the printable width divided by the columns
    QString masterField;  // SubDetail: field of the preceding detail's row ...
    QString detailField;  // ... that must equal this field of the sub-detail's row
    QString groupField;   // GroupHeader / GroupFooter: the detail field whose change starts a new group
    bool keepTogether = false; // GroupHeader: printed on the same page as the group's first row
    bool newPage = false;      // GroupHeader: every group after the first starts on a new page
    std::vector<Element> elements;
};

struct DataSet {
    QString name;
    QString sql;          // a T-SQL query; empty for a sequence
    QString connection;   // query: the named report connection it runs on; empty: the default one
    QString field;        // sequence: the field name of the numbers
    IntExpr from;
    IntExpr count;
    bool isSequence() const { return sql.isEmpty(); }
};

struct Parameter {
    QString name;
    QString kind; // "text", "integer", "number" or "date"
    // The value used when nobody sets the parameter; for a date "today" (also the default of a
    // date without one).
    QString defaultValue;
    bool hasDefault = false;
};

class Layout {
public:
    // Throws ReportError("Relatório \"<name>\": ...") for anything malformed.
    static Layout parse(const QByteArray &bytes, const QString &name);

    QString name;
    QString description;  // free text for the people who choose the layout (the stock it prints on)
    QByteArray bytes;     // as stored
    QSizeF pageSize{210, 297}; // mm, after orientation
    bool landscape = false;
    qreal marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    std::vector<Parameter> parameters;
    std::vector<DataSet> dataSets;
    std::vector<Band> bands;
    bool usesPageCount = false; // some text holds [Pages]

    // The layout in the stored form: what parse() reads back into an equal layout. Written as
    // version 1 unless it uses something only version 2 has (groups, expressions, styles, parameter
    // defaults and the newer parameter kinds).
    QByteArray toJson() const;
    bool needsVersion2() const;

    const DataSet *dataSet(const QString &name) const;
    const Parameter *parameter(const QString &name) const; // case-insensitive
    [[noreturn]] void fail(const QString &what) const;
};

// A placeholder's inside split into its expression and its format ("Valor * 2|money").
struct PlaceholderExpression {
    QString expression;
    QString format;
};
PlaceholderExpression splitPlaceholder(const QString &inner);
// True for the placeholder forms of version 1 ([Field], [ds.Field], [@P], [Page], [Sum(ds.F)]...).
bool isClassicPlaceholder(const QString &inner);
// Group headers and footers around each detail, as the reader requires them (throws ReportError).
void checkGroups(const Layout &layout);
// `value` converted to the kind `parameter` declares: integer (qint64), number (double), date
// (QDate; "today" is today) or text. NULL stays NULL. Throws ReportError naming the parameter.
QVariant parameterValue(const Parameter &parameter, const QVariant &value);

// The bars of a Code 128 symbol for `data`, as rectangles in the unit square (x and width as a
// fraction of the symbol's width, full height). Throws ReportError when the data cannot be encoded.
std::vector<QRectF> code128Bars(const QString &data);

// A Code 128 symbol measured in modules (the narrowest bar or space): its bars from the start
// character to the stop pattern, without quiet zones. Throws ReportError when the data cannot be
// encoded.
struct Code128Symbol {
    int modules = 0;             // width of the symbol in modules
    std::vector<QRectF> bars;    // x and width in modules, height 1
};
Code128Symbol code128Symbol(const QString &data);

// Code 128 asks for a blank quiet zone of ten modules on each side of the symbol.
constexpr int kCode128QuietModules = 10;
// The narrowest bar a label printer renders faithfully: two dots of a 203 dpi printer, three of a
// 300 dpi one. A symbol that would need narrower bars to fit its element is refused.
constexpr qreal kMinModuleMm = 0.25;

// The bars of `data` laid into `area` (mm): the symbol is stretched across the area less its
// quiet zones (when `quietZone`), every module equally wide. Throws ReportError when the data
// cannot be encoded or when the module would fall below kMinModuleMm.
std::vector<QRectF> layBarcode(const QString &data, const QRectF &area, bool quietZone);

// Checks the field placeholders of every element against the columns of the data sets, given as
// data set name (lower case) -> column names; data sets missing from `columns` are not known yet
// and their fields are not judged. [ds.Field] must be a column of ds; a bare [Field] must be a
// column of some data set (judged once every data set is known). Returns the first fault as a
// message naming the field, or an empty text.
QString unknownField(const Layout &layout, const std::map<QString, QStringList> &columns);

// The names the stored form gives the band types ("title", "pageHeader", ...).
QString bandTypeName(Band::Type type);
// Reads an integer expression as the layout reader does: its @Parameters must be declared in
// `layout`. Throws ReportError.
IntExpr parseIntExpr(const Layout &layout, const QString &text, const QString &where);
// Writes an integer expression back in the form the reader takes ("@A + 1").
QString exprText(const IntExpr &expr);

} // namespace vantiro::reports
