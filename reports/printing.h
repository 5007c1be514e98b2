// Where a report goes once its layout is loaded and its parameters set: the preview. One seam, so
// tests take the pages instead of showing a window.
#pragma once

#include "reports/report.h"

#include <functional>

namespace vantiro::reports {

// printDialog: the instance asks for the print dialog before the preview (the label sheet).
using PreviewHandler = std::function<void(const Report &report, data::Connection &connection, bool printDialog)>;

// Shows a report. By default it opens the preview window (TPreviewWindow, reports/previewwindow.h),
// non-modal and deleted when closed; with printDialog it asks for the printer first.
void showPreview(const Report &report, data::Connection &connection, bool printDialog = false);
void setPreviewHandler(PreviewHandler handler); // empty: back to the default

// Writes the report to a PDF file in the temporary folder and opens it with the system's program
// (data::openWithSystem).
void previewAsPdf(const Report &report, data::Connection &connection);

} // namespace vantiro::reports
