#pragma once

#include <QString>

// The mail address users write to, in alerts and feedback mails.
inline QString supportAddress()
{
    return QStringLiteral("support@tessary.app");
}
