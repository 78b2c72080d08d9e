/*
 * Keeps string and string-list preferences in one JSON object file, loaded whole into memory when
 * constructed or reopened. load() first resets all state, tightens file permissions and clears
 * leftover temporaries, then parses the file; a file that cannot be read or parsed is renamed
 * aside with a timestamp, and if that rename fails, saving is blocked. Every change copies the
 * map, writes the copy with an atomic file write, and only then replaces the map in memory, so a
 * failed save throws PreferencesWriteError and leaves memory unchanged. instance() and
 * openInstance() share one lazily created object.
 */
#include "kit/storage/preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <memory>

#include "kit/log/log.h"
#include "kit/storage/private_files.h"

namespace kit::storage {

namespace {

const Log preferencesLog("preferences");

// Parses the file's content; nullopt when it is not a JSON object whose
// members are texts or arrays of texts.
std::optional<QHash<QString, std::variant<QString, QStringList>>> parse(const QByteArray& bytes,
                                                                        QString* reason) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // On a syntax error the reason carries Qt's message and the byte offset, which becomes part of
    // the logged load problem.
    if (error.error != QJsonParseError::NoError) {
        *reason =
            QStringLiteral("not JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        *reason = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    QHash<QString, std::variant<QString, QStringList>> values;
    const QJsonObject object = document.object();
    // One bad member rejects the whole file: {"a":"x","b":[1]} fails on "b" even though "a" is
    // valid.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString()) {
            values.insert(it.key(), value.toString());
            continue;
        }
        if (value.isArray()) {
            QStringList list;
            // Stays true for an empty array, so [] is kept as an empty list.
            bool texts = true;
            for (const QJsonValue& element : value.toArray()) {
                if (!element.isString()) {
                    texts = false;
                    break;
                }
                list.append(element.toString());
            }
            if (texts) {
                values.insert(it.key(), list);
                continue;
            }
        }
        *reason = QStringLiteral("the value of \"%1\" is neither a text nor a list of texts")
                      .arg(it.key());
        return std::nullopt;
    }
    return values;
}

std::unique_ptr<Preferences>& instanceSlot() {
    static std::unique_ptr<Preferences> slot;
    return slot;
}

}  // namespace

Preferences::Preferences(QString filePath) : _filePath(std::move(filePath)) {
    load();
}

QString Preferences::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.json"));
}

Preferences& Preferences::instance() {
    auto& slot = instanceSlot();
    // Created at the default path only on the first call; every later call returns that same
    // object, whatever path it now has.
    if (!slot) slot = std::make_unique<Preferences>(defaultFilePath());
    return *slot;
}

Preferences& Preferences::openInstance(const QString& filePath) {
    auto& slot = instanceSlot();
    if (!slot) {
        slot = std::make_unique<Preferences>(filePath);
    } else {
        slot->_filePath = filePath;
        slot->load();
    }
    return *slot;
}

void Preferences::load() {
    // Reset first so a reload never keeps the previous file's values, problem or write block.
    _values.clear();
    _loadProblem.reset();
    _writesBlocked = false;

    tidyEarlierStart();
    QFile file(_filePath);
    // A missing file is not a problem: the store starts empty and the first save creates the file.
    if (!file.exists()) return;

    QString reason;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) {
            if (auto values = parse(bytes, &reason)) {
                _values = std::move(*values);
                // Only a fully parsed file returns here; every other path falls through to the
                // move-aside below.
                return;
            }
        } else {
            reason = QStringLiteral("unreadable: %1").arg(file.errorString());
        }
        // Closed before the rename below, so the file is not still held open by this object.
        file.close();
    } else {
        reason = QStringLiteral("unreadable: %1").arg(file.errorString());
    }

    // Keep the user's data: the broken file goes aside and the store starts
    // empty, instead of the next write replacing it.
    const QString aside =
        _filePath + QStringLiteral(".corrupt-") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    PreferencesLoadProblem problem;
    if (QFile::rename(_filePath, aside)) {
        problem.movedAsidePath = aside;
        problem.message = QStringLiteral(
                              "Preferences file %1 cannot be used (%2); it was moved to %3 and "
                              "the preferences start empty")
                              .arg(_filePath, reason, aside);
    } else {
        // The broken file stays where it is, and store() refuses every save, so no later write can
        // overwrite it.
        _writesBlocked = true;
        problem.message = QStringLiteral(
                              "Preferences file %1 cannot be used (%2) and could not be moved "
                              "aside; preferences will not be saved")
                              .arg(_filePath, reason);
    }
    preferencesLog.warning(problem.message);
    _loadProblem = std::move(problem);
}

void Preferences::tidyEarlierStart() const {
    // Files kept by an earlier start may still be readable by everyone, and
    // a start killed while writing leaves its temporary file.
    const QString folder = QFileInfo(_filePath).absolutePath();
    QString problem;
    // The folder is only tightened when it exists; a missing folder is created by
    // ensurePrivateFolder in store().
    if (QFileInfo(folder).isDir() && !ensurePrivateFolder(folder, &problem))
        preferencesLog.warning(problem);
    if (!restrictFileToOwner(_filePath, &problem)) preferencesLog.warning(problem);
    removeStaleTemporaries(_filePath);
}

std::optional<QString> Preferences::getString(const QString& key) const {
    const auto it = _values.constFind(key);
    if (it == _values.cend()) return std::nullopt;
    // A key holding a list reads as absent here, just as a text key does in getStringList().
    if (const auto* text = std::get_if<QString>(&it.value())) return *text;
    return std::nullopt;
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const {
    const auto it = _values.constFind(key);
    if (it == _values.cend()) return std::nullopt;
    if (const auto* list = std::get_if<QStringList>(&it.value())) return *list;
    return std::nullopt;
}

void Preferences::setString(const QString& key, const QString& value) {
    change(key, Value(value));
}

void Preferences::setStringList(const QString& key, const QStringList& value) {
    change(key, Value(value));
}

void Preferences::remove(const QString& key) {
    // Removing a missing key skips the file write entirely.
    if (!_values.contains(key)) return;
    change(key, std::nullopt);
}

bool Preferences::containsKey(const QString& key) const {
    return _values.contains(key);
}

QStringList Preferences::keys() const {
    QStringList keys = _values.keys();
    // Sorted so the order does not depend on QHash's arbitrary iteration order.
    keys.sort();
    return keys;
}

void Preferences::change(const QString& key, std::optional<Value> value) {
    // Write the new state first; only a durable change reaches memory.
    QHash<QString, Value> next = _values;
    if (value) {
        next.insert(key, std::move(*value));
    } else {
        next.remove(key);
    }
    // store() throws on any failure, which skips the assignment below.
    store(next);
    _values = std::move(next);
}

void Preferences::store(const QHash<QString, Value>& values) const {
    // load() sets _loadProblem whenever it sets _writesBlocked, so the dereference below has a
    // value.
    if (_writesBlocked) {
        throw PreferencesWriteError(
            QStringLiteral("Cannot save preferences: %1").arg(_loadProblem->message).toStdString());
    }
    QJsonObject object;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (const auto* text = std::get_if<QString>(&it.value())) {
            object.insert(it.key(), *text);
        } else {
            object.insert(it.key(), QJsonArray::fromStringList(std::get<QStringList>(it.value())));
        }
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);

    // Always throws, so each call to fail ends store() at that point.
    const auto fail = [this](const QString& why) {
        throw PreferencesWriteError(
            QStringLiteral("Cannot save preferences to %1: %2").arg(_filePath, why).toStdString());
    };
    QString folderProblem;
    if (!ensurePrivateFolder(QFileInfo(_filePath).absolutePath(), &folderProblem))
        fail(folderProblem);
    try {
        writeFileAtomically(_filePath, bytes);
    } catch (const FileWriteError& e) {
        // Rethrown as PreferencesWriteError with the file path, the only error type callers of
        // store() receive.
        fail(e.reason());
    }
}

}  // namespace kit::storage
