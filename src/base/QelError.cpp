/*
 * Both exceptions keep the message as QString and, through std::runtime_error, as UTF-8 text.
 */
#include "base/QelError.h"

EQelError::EQelError(const QString& message, int code)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code)
{
}

EQelOverflow::EQelOverflow()
    : EQelError(QStringLiteral("Przekroczenie zakresu liczby (nadmiar zmiennoprzecinkowy)."))
{
}
