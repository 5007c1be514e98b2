// The boxes the dialog service recorded in scripted mode, as tests read them.
#pragma once

#include "ui/dialogservice.h"

#include <QString>
#include <QStringList>

namespace vantiro::ui::test {

inline QString kindName(DialogService::Kind kind)
{
    switch (kind) {
    case DialogService::Kind::Plain: return QStringLiteral("plain");
    case DialogService::Kind::Error: return QStringLiteral("error");
    case DialogService::Kind::Information: return QStringLiteral("information");
    case DialogService::Kind::Confirmation: return QStringLiteral("confirmation");
    case DialogService::Kind::Question: return QStringLiteral("question");
    case DialogService::Kind::TextInput: return QStringLiteral("input");
    case DialogService::Kind::OpenFile: return QStringLiteral("file");
    case DialogService::Kind::SaveFile: return QStringLiteral("save");
    case DialogService::Kind::Choice: return QStringLiteral("choice");
    }
    return QString();
}

// Boxes shown since the last call, as "<kind>: <text>"; the record is emptied.
inline QStringList takeBoxes()
{
    QStringList boxes;
    for (const DialogService::Shown &s : DialogService::instance().shown())
        boxes << kindName(s.kind) + QStringLiteral(": ") + s.text;
    DialogService::instance().clearShown();
    return boxes;
}

} // namespace vantiro::ui::test
