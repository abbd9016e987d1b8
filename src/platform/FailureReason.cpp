/*
 * Rethrows a stored exception to read its trimmed what() text; anything not derived from
 * std::exception gets a fixed phrase. E.g. 3000 characters shrink to an ellipsis plus the last
 * 2047.
 */
#include "platform/FailureReason.h"

namespace FailureReason {

QString of(const std::exception_ptr &failure)
{
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what()).trimmed();
    } catch (...) {
        text = QStringLiteral("an exception of an unknown kind");
    }
    if (text.size() > maximumLength)
        text = QStringLiteral("…") + text.right(maximumLength - 1);
    return text;
}

QString current()
{
    return of(std::current_exception());
}

} // namespace FailureReason
