/*
 * Stores each playlist's watch history as one JSON array text in the preference store. getHistory
 * decodes and sorts it, addToHistory reads through getHistory, edits and re-encodes the whole
 * array, and clearHistory removes the key; the legacy-id handling copies the bare-key text on
 * first read, as the favourites lists do.
 */
#include "app/repositories/history_repository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <utility>

#include "app/repositories/legacy_lists.h"
#include "kit/log/log.h"
#include "kit/storage/preferences.h"

using kit::storage::Preferences;

namespace {

const kit::Log historyRepositoryLog("history");

// Throws HistoryItemFormatError unless the text is an array of entry objects.
QList<HistoryItem> decodeHistory(const QString& text) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw HistoryItemFormatError("Watch history: " + parseError.errorString().toStdString());
    }
    if (!doc.isArray()) throw HistoryItemFormatError("Watch history: not a JSON array");
    const QJsonArray array = doc.array();
    QList<HistoryItem> items;
    items.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            throw HistoryItemFormatError("Watch history: an entry is not a JSON object");
        items.append(HistoryItem::fromJson(element.toObject()));
    }
    // stable_sort keeps the stored order among entries with equal viewedAt, so ties do not
    // reshuffle between reads.
    std::stable_sort(items.begin(), items.end(), [](const HistoryItem& a, const HistoryItem& b) {
        return a.viewedAt > b.viewedAt;
    });
    return items;
}

QString encodeHistory(const QList<HistoryItem>& items) {
    QByteArray text = "[";
    for (const HistoryItem& item : items) {
        // Only "[" is in the buffer before the first item, so a comma goes before every item but
        // the first: two items give "[a,b]", none give "[]".
        if (text.size() > 1) text += ',';
        text += item.toJsonText();
    }
    text += ']';
    return QString::fromUtf8(text);
}

}  // namespace

HistoryRepository::HistoryRepository(std::optional<QString> playlistId)
    : _playlistId(std::move(playlistId)) {}

QString HistoryRepository::_historyKey() const {
    const QString id = _playlistId ? _playlistId->trimmed() : QString();
    return id.isEmpty() ? kBaseKey : kBaseKey + QLatin1Char('_') + id;
}

QCoro::Task<QList<HistoryItem>> HistoryRepository::getHistory() const {
    Preferences& prefs = Preferences::instance();
    const QString key = _historyKey();
    std::optional<QString> text = prefs.getString(key);
    if (!text && _playlistId == kLegacyPlaylistId && prefs.containsKey(kBaseKey)) {
        text = prefs.getString(kBaseKey);
        // Copied, not moved: the bare key stays.
        if (text) prefs.setString(key, *text);
    }
    if (!text) co_return QList<HistoryItem>();
    try {
        // Any HistoryItemFormatError from decoding makes the whole history read as empty; it is
        // logged with the key and not rethrown.
        co_return decodeHistory(*text);
    } catch (const HistoryItemFormatError& e) {
        historyRepositoryLog.warning(
            QStringLiteral("unreadable watch history under %1, reading it as empty: %2")
                .arg(key, QString::fromStdString(e.what())));
        co_return QList<HistoryItem>();
    }
}

QCoro::Task<void> HistoryRepository::addToHistory(HistoryItem item) const {
    QList<HistoryItem> items = co_await getHistory();
    items.removeIf([&item](const HistoryItem& old) { return old.id == item.id; });
    items.prepend(std::move(item));
    // Example: 40 stored entries plus a new id make 41, and resize keeps the first 40, dropping
    // the oldest; re-adding an existing id leaves the count unchanged.
    if (items.size() > kMaxEntries) items.resize(kMaxEntries);
    Preferences::instance().setString(_historyKey(), encodeHistory(items));
}

QCoro::Task<void> HistoryRepository::clearHistory() const {
    Preferences& prefs = Preferences::instance();
    prefs.remove(_historyKey());
    // Without removing the bare key too, the next getHistory for playlist "1" would find its own
    // key absent and copy the legacy text back.
    if (_playlistId == kLegacyPlaylistId) prefs.remove(kBaseKey);
    co_return;
}
