#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "app/models/history_item.h"

// The watch history of one playlist in the preference store: one JSON array
// text of at most kMaxEntries entries, newest first. Store failures are not
// caught; the operation fails.
class HistoryRepository {
public:
    static constexpr qsizetype kMaxEntries = 40;
    static inline const QString kBaseKey = QStringLiteral("user_watch_history");

    explicit HistoryRepository(std::optional<QString> playlistId);

    const std::optional<QString>& playlistId() const { return _playlistId; }

    // Newest first. A stored text that is not a JSON array of well-formed
    // entries reads as empty (and is replaced by the next addition).
    QCoro::Task<QList<HistoryItem>> getHistory() const;
    // Puts the entry in front, dropping older entries with the same id.
    QCoro::Task<void> addToHistory(HistoryItem item) const;
    QCoro::Task<void> clearHistory() const;

    bool operator==(const HistoryRepository&) const = default;

private:
    // kBaseKey + "_" + the trimmed playlist id; the base key alone without one.
    QString _historyKey() const;

    std::optional<QString> _playlistId;
};
