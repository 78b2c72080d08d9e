#include "app/utils/error_text.h"

#include "app/providers/sync_data.h"
#include "app/repositories/series_repository.h"
#include "app/services/m3u_parser_service.h"
#include "kit/async/async.h"

QString errorText(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const M3uError& e) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (const SyncError& e) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (const SeriesError& e) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return kit::errorMessage(std::current_exception());
    }
}
