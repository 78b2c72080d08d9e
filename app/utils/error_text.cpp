/*
 * Turns a stored exception into screen text: empty for none, an AppError prefixed with "Exception:
 * ", any other through kit::errorMessage.
 */
#include "app/utils/error_text.h"

#include "kit/async/async.h"

QString errorText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return kit::errorMessage(std::current_exception());
    }
}
