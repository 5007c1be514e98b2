// A report: a stored layout (the `template` bytes of rb_item), its parameters, and the pages it
// renders to. Pages are display lists of positioned items that the preview, the printer and PDF
// files all draw the same way; tests read them directly.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vantiro::data {
class Connection;
}

namespace vantiro::reports {

// A layout that cannot be read, a parameter the layout does not declare, a data set whose query
// fails: the message says which layout and what.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One drawn thing on a page, in millimetres from the page's top-left corner.
struct PageItem {
    enum class Kind { Text, Line, Rect, Image, Barcode };
    Kind kind = Kind::Text;
    QRectF rect;            // mm
    QString text;           // Text: what is written; Barcode: the encoded data
    QFont font;             // Text
    int alignment = 0;      // Qt::Alignment flags, Text
    QColor color = Qt::black;
    qreal lineWidth = 0.2;  // mm, Line/Rect
    bool filled = false;    // Rect: painted solid in `color` (the bars of a barcode)
    QImage image;           // Image
};

struct Page {
    QSizeF size;            // mm
    std::vector<PageItem> items;
    QStringList texts() const; // every Text item's text, in drawing order (for tests and search)
};

class Layout; // the parsed layout (reports/layout.h)

class Report {
public:
    // Reads a stored layout; throws ReportError("...") for damaged or foreign bytes.
    static Report load(const QByteArray &templateBytes, const QString &name = QString());

    const QString &name() const;
    // Declared parameters, by name (case-insensitive), with their kind: "text" or "integer".
    QMap<QString, QString> parameters() const;
    // Sets a declared parameter; throws ReportError when the layout does not declare it.
    void setParameter(const QString &name, const QVariant &value);

    // Runs the data sets (the layout's @Name parameters bound from the report's parameters; one
    // never set takes the layout's default, a date today) and
    // lays the pages out. A data set that names a registered report connection runs on that one;
    // every other data set runs on `connection`, the default data connection. Pages are produced one at a time through `sink`, which
    // returns false to stop (a cancelled preview); nothing keeps all pages in memory.
    void render(data::Connection &connection, const std::function<bool(const Page &)> &sink) const;
    // Convenience for tests and small reports: every page.
    std::vector<Page> renderAll(data::Connection &connection) const;
    // Renders straight into a PDF file, page by page.
    void writePdf(data::Connection &connection, const QString &fileName) const;

    QByteArray save() const; // the layout's bytes, as stored in rb_item.template
    const Layout &layout() const { return *layout_; }
    // The value set for a parameter (after conversion to its kind); invalid when never set.
    QVariant parameterValue(const QString &name) const;

    // Renders every page to a PNG image at `dpi`: `<base>-1.png`, `<base>-2.png`, ... (`base` may
    // end in ".png", which is dropped). Returns the file names. Throws ReportError when a file
    // cannot be written.
    QStringList writePngs(data::Connection &connection, const QString &base, int dpi = 150) const;

    Report(const Report &);
    Report &operator=(const Report &);
    ~Report();

private:
    explicit Report(std::shared_ptr<Layout> layout);
    std::shared_ptr<Layout> layout_;
    QMap<QString, QVariant> values_;
};

// Named report connections: a data set whose layout names one of these runs on it instead of the
// default data connection. Names are compared regardless of letter case. The registry does not own
// the connections; a connection that is destroyed reads as unknown.
void registerReportConnection(const QString &name, data::Connection *connection);
void unregisterReportConnection(const QString &name);
data::Connection *reportConnection(const QString &name); // nullptr when unknown
// The connection a data set naming `name` runs on: the registered one, opened first when it is
// closed (it stays open), else `fallback` (no name, or an unknown one). Throws data::DbError when
// the named connection cannot be opened.
data::Connection &resolveReportConnection(const QString &name, data::Connection &fallback);

// The font a layout's text is drawn in: `family`, with kReportFallbackFont behind it for a family
// this machine does not have. "Tahoma", the family the screens and the shipped layouts are made
// for, is the Tahoma-metric font of Wine (Debian package fonts-wine), registered on first use
// when the system has no Tahoma.
inline const QString kReportFallbackFont = QStringLiteral("DejaVu Sans");
QFont reportFont(const QString &family);

// One page as an image at `dpi`, white paper.
QImage pageImage(const Page &page, int dpi = 150);

// Draws one page with a painter whose coordinate system is in millimetres (preview, printer, PDF).
void paintPage(class QPainter &painter, const Page &page);

} // namespace vantiro::reports
