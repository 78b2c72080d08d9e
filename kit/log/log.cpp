#include "kit/log/log.h"

#include "kit/log/log_mask.h"

namespace kit {

// Every line passes through the mask (kit/log/log_mask.h), so no caller's
// text shows a known secret, an address's credentials or a raw control
// character.
void Log::info(const QString& text) const {
    qDebug().noquote() << QStringLiteral("[%1] %2").arg(QLatin1String(_area), maskLogText(text));
}

void Log::warning(const QString& text) const {
    qWarning().noquote() << QStringLiteral("[%1] %2").arg(QLatin1String(_area), maskLogText(text));
}

}  // namespace kit
