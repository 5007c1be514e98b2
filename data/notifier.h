// How the routines below the windows show a message box: through a notifier that the application
// installs at start (the dialog service of ui/). Without one, messages go to standard error.
#pragma once

#include <QString>

namespace vantiro::data {

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void plain(const QString &text) = 0;        // a plain message box
    virtual void error(const QString &text) = 0;        // error icon, one OK button
    virtual void information(const QString &text) = 0; // information icon, one OK button
    virtual void confirmation(const QString &text) = 0; // question icon, one OK button
};

Notifier &notifier();
void setNotifier(Notifier *n); // nullptr restores the standard-error notifier

} // namespace vantiro::data
