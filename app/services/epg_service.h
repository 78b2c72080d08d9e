#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/models/epg_program.h"
#include "app/models/provider_credentials.h"

// What is on now and next for one live stream, from the provider API's
// "get_short_epg". The provider creates one per request; it holds nothing.
class EpgService {
public:
    // Empty, the current programme, or the current programme and the one
    // listed right after it. Never fails: a status other than 200 gives an
    // empty list, any other failure an empty list and a log line
    // ("Error fetching EPG: ..."). No time-out beyond the platform's own.
    QCoro::Task<QList<EpgProgram>> fetchPrograms(ProviderCredentials credentials,
                                                 QString streamKey) const;

    // A title that ends with "=" is read as Base64 (standard or URL-safe
    // alphabet) of strict UTF-8; when either decoding fails, and for every
    // other title, the title is kept as it is.
    static QString decodeTitle(const QString& title);

    // The first programme, in list order, with start < now < stop, and the
    // element right after it in the list when there is one.
    static QList<EpgProgram> currentAndNext(const QList<EpgProgram>& programs,
                                            const QDateTime& now);
};
