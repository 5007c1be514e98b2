// Opening a file with the system's program (the text editor for a new configuration file, exported
// files). One function, so tests can record the request instead of starting a program.
#pragma once

#include <QString>

#include <functional>

namespace vantiro::data {

// Asks the desktop to open `path` with its program, without waiting; `minimized` asks for a
// minimised window where the desktop can honour it.
void openWithSystem(const QString &path, bool minimized = false);

// Replaces what openWithSystem does (tests record the path); an empty function restores the desktop.
void setOpenWithSystemHook(std::function<void(const QString &path, bool minimized)> hook);

} // namespace vantiro::data
