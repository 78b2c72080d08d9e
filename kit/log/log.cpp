#include "kit/log/log.h"

namespace kit {

void Log::info(const QString& text) const {
    qDebug().noquote() << QStringLiteral("[%1] %2").arg(QLatin1String(_area), text);
}

void Log::warning(const QString& text) const {
    qWarning().noquote() << QStringLiteral("[%1] %2").arg(QLatin1String(_area), text);
}

}  // namespace kit
