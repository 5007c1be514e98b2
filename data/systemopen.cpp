#include "data/systemopen.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

namespace vantiro::data {

namespace {

std::function<void(const QString &, bool)> &hook()
{
    static std::function<void(const QString &, bool)> h;
    return h;
}

} // namespace

void openWithSystem(const QString &path, bool minimized)
{
    if (const auto &h = hook()) {
        h(path, minimized);
        return;
    }
    // The desktop starts its program detached and returns at once. It has no portable way to
    // ask for a minimised window, so `minimized` is only a wish here.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void setOpenWithSystemHook(std::function<void(const QString &path, bool minimized)> h)
{
    hook() = std::move(h);
}

} // namespace vantiro::data
