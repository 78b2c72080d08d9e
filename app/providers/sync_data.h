#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

#include "app/utils/error_text.h"
#include "kit/state/async_value.h"
#include "kit/state/notifier.h"
#include "kit/state/providers.h"

// A refresh could not start, its source is not usable, or its playlist went
// away meanwhile; what() is the English sentence ("Local M3U file path is
// missing.", "M3U URL is missing.", ...).
class SyncError : public AppError {
public:
    using AppError::AppError;
};

// No account for the requested playlist. Shown as its bare text, "No
// playlist found", without the prefix of an application error.
class NoPlaylistError : public std::runtime_error {
public:
    NoPlaylistError() : std::runtime_error("No playlist found") {}
};

// Refreshes the stored catalogue of one playlist from its source (local M3U
// file, M3U address or provider API) and reports the outcome as its state:
// data "Ready" when created, loading during a run, then data "Sync Complete"
// or the run's error. A run whose series list cannot be fetched still
// refreshes the live channels and movies; it keeps the stored series and ends
// in data kSeriesNotRefreshed. A list reply that holds no list at all (an
// error page, a JSON object, the panel's refusal of the account, nothing)
// fails the run, whichever of the six lists it answers.
//
// The playlist's stored rows stay as they are until the fresh catalogue is
// complete; then its categories and channels are replaced in one write
// transaction, with the favourite flags carried over by address. A run that
// fails, or a process that dies mid-run, leaves the previous catalogue and
// its favourites intact.
//
// The notifier is auto-disposing: keep watching or listening to
// syncDataProvider while a run is awaited, or its outcome is dropped with it.
class SyncData final : public kit::state::Notifier<kit::state::AsyncValue<QString>> {
public:
    static inline const QString kReady = QStringLiteral("Ready");
    static inline const QString kComplete = QStringLiteral("Sync Complete");
    static inline const QString kSeriesNotRefreshed =
        QStringLiteral("Sync Complete. The series list could not be refreshed.");

    // playlistId: the playlist id as text; absent means the active playlist.
    // Never fails. A request for a playlist whose run is still in progress
    // waits for that run and takes its outcome instead of starting another.
    QCoro::Task<void> syncPlaylist(std::optional<QString> playlistId = std::nullopt);

protected:
    State build() override;
};

inline const kit::state::NotifierProvider<SyncData> syncDataProvider{
    kit::state::Lifetime::AutoDispose, "syncDataProvider"};
