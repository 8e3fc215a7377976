/*
 * Builds the program's exception base and turns any caught exception into display text.
 */
#include "records/TallyportError.h"

ETallyportError::ETallyportError(const QString& message)
    : std::runtime_error(message.toStdString()), FMessage(message)
{
}

QString ExceptionText(std::exception_ptr error)
{
    if (!error)
        return QString();
    try {
        // Rethrowing lets the handlers below match the most specific type first.
        std::rethrow_exception(error);
    } catch (const ETallyportError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
