#include "data/notifier.h"

#include <cstdio>

namespace vantiro::data {

namespace {

// Without a dialog service (command-line tools, early start-up) messages go to standard error,
// one line each, marked with their kind.
class StandardErrorNotifier : public Notifier {
public:
    void plain(const QString &text) override { write("mensagem", text); }
    void error(const QString &text) override { write("erro", text); }
    void information(const QString &text) override { write("informação", text); }
    void confirmation(const QString &text) override { write("confirmação", text); }

private:
    static void write(const char *kind, const QString &text)
    {
        std::fprintf(stderr, "[%s] %s\n", kind, text.toUtf8().constData());
        std::fflush(stderr);
    }
};

StandardErrorNotifier &standardErrorNotifier()
{
    static StandardErrorNotifier n;
    return n;
}

Notifier *installed = nullptr;

} // namespace

Notifier &notifier()
{
    return installed ? *installed : standardErrorNotifier();
}

void setNotifier(Notifier *n)
{
    installed = n;
}

} // namespace vantiro::data
