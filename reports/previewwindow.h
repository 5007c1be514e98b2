// The report preview: a window that shows a report's pages, pages through them, zooms, prints and
// saves them as PDF. Pages are laid out on demand: the window keeps only the pages next to the one
// shown and the number of pages, so a report of thousands of pages opens at once.
#pragma once

#include "reports/report.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <optional>

class QAction;
class QLineEdit;
class QPrinter;
class QProgressDialog;
class QScrollArea;

namespace vantiro::reports {

class PreviewPageView;

class TPreviewWindow : public QMainWindow {
public:
    enum class ZoomMode { PageWidth, WholePage, Fixed };

    // The report is copied; the connection must outlive the window (it is the session's).
    TPreviewWindow(const Report &report, data::Connection &connection, QWidget *parent = nullptr);
    ~TPreviewWindow() override;

    // Shows the window maximised and, from the event loop, asks for the printer first when
    // `printDialog` is set, then counts the pages.
    void open(bool printDialog = false);

    // ---- navigation ------------------------------------------------------------------------
    int currentPage() const { return current_; }          // zero-based
    std::optional<int> pageCount() const { return total_; } // unknown until counted
    const Page *shownPage() const;
    void goToPage(int index);
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Runs through the whole report once to learn the number of pages, with a cancellable
    // progress box when it takes long. False when cancelled.
    bool countPages();
    void cancelCount(); // the progress box's Cancel

    // ---- zoom ------------------------------------------------------------------------------
    ZoomMode zoomMode() const { return zoomMode_; }
    double scale() const { return scale_; } // screen pixels per millimetre
    void setZoomMode(ZoomMode mode);
    void zoomIn();
    void zoomOut();
    void zoomActual(); // 100 %: the page at its real size on the screen

    // ---- output ----------------------------------------------------------------------------
    // Asks for the printer and prints every page. False when the user cancels.
    bool print();
    // Asks for a file name (ui::DialogService::saveFile) and writes the PDF. False when cancelled.
    bool savePdf();
    // Asks for a file name and writes one PNG image per page (<name>-1.png, <name>-2.png, ...).
    // Returns the files written; none when cancelled or failed (said in an error box).
    QStringList savePngs();

    // The printer choice; the default runs QPrintDialog. Tests install one that answers without a
    // dialog (empty: back to the default).
    using PrinterChooser = std::function<bool(QPrinter &printer, QWidget *parent)>;
    static void setPrinterChooser(PrinterChooser chooser);

    // ---- for tests -------------------------------------------------------------------------
    int pagesRendered() const { return rendered_; }  // pages the engine laid out for this window
    int pagesKept() const { return int(cache_.size()); }
    // Called with the zero-based index of every page the engine lays out for this window.
    void setRenderObserver(std::function<void(int)> observer) { observer_ = std::move(observer); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override; // the viewport's size: fitted zoom

private:
    void buildUi();
    void fetch(int index);      // lays out the pages around `index` (stops right after it)
    void keepNear(int index, int page, const Page &p);
    void prune(int around);
    void refresh();             // page box, buttons, view size
    void applyZoom();
    void takePageBox();

    Report report_;
    data::Connection &connection_;
    std::map<int, Page> cache_;
    std::optional<int> total_;
    int current_ = 0;
    int rendered_ = 0;
    bool counting_ = false;
    QProgressDialog *progress_ = nullptr;
    std::function<void(int)> observer_;

    ZoomMode zoomMode_ = ZoomMode::PageWidth;
    double scale_ = 1.0;

    QScrollArea *scroll_ = nullptr;
    PreviewPageView *view_ = nullptr;
    QLineEdit *pageBox_ = nullptr;
    QAction *first_ = nullptr;
    QAction *prior_ = nullptr;
    QAction *next_ = nullptr;
    QAction *last_ = nullptr;
};

} // namespace vantiro::reports
