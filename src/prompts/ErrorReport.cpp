/*
 * Sends an exception to the current prompter: a notice as information, anything else as an error
 * box.
 */
#include "prompts/ErrorReport.h"

#include "prompts/Prompter.h"
#include "platform/TolmError.h"

QString errorReportText(const QString &message)
{
    // Example: "Disco pieno" gains a full stop; "Fatto!" stays, as '!' comes below '.'.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void reportError(const std::exception &error)
{
    // Tested first, as a TolmNotice is also a TolmError.
    if (const auto *notice = dynamic_cast<const TolmNotice *>(&error)) {
        Prompter::current().information(notice->message());
        return;
    }
    Prompter::current().error(errorReportText(errorText(error)));
}
