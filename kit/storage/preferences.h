#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <variant>

namespace kit::storage {

// A change could not be made durable (full disk, read-only folder, ...). The
// store and its file both keep the value they had before the failed call.
class PreferencesWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What went wrong while loading the file. The unreadable file is kept under
// movedAsidePath so nothing the user had is lost; the store starts empty.
struct PreferencesLoadProblem {
    QString message;
    // Empty when the file could not be moved either; the store then refuses
    // every write so that the unreadable file is never replaced.
    QString movedAsidePath;
};

// Per-user store of texts and text lists, held in memory and persisted as one
// JSON object ({"key": "text", "other": ["a", "b"]}). Every change is written
// atomically and durably (writeFileAtomically) before the setter returns, so
// a crash or a full disk leaves either the old or the new file, never a torn
// one. The file is the user's alone: mode 0600, its folder 0700, set again at
// load for files an earlier start left readable.
//
// A value keeps its type: a one-element list stays a list, and reading a key
// as the other type gives nothing. Not thread-safe: use it from one thread
// (the UI thread).
class Preferences {
public:
    // Loads filePath; a missing file is an empty store. A file that is not a
    // JSON object of texts and text lists is moved aside and reported through
    // loadProblem() and the log.
    explicit Preferences(QString filePath);

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // The file of the process-wide store: "preferences.json" in the per-user
    // application data folder (QStandardPaths::AppDataLocation).
    static QString defaultFilePath();

    // The process-wide store, opened on defaultFilePath() at first use.
    static Preferences& instance();

    // Points the process-wide store at filePath, reloading it from there, and
    // returns it. References taken earlier stay valid. For tests and tools
    // that must not touch the user's real preferences.
    static Preferences& openInstance(const QString& filePath);

    const QString& filePath() const { return _filePath; }
    const std::optional<PreferencesLoadProblem>& loadProblem() const { return _loadProblem; }

    // Absent when the key is missing or holds a text list.
    std::optional<QString> getString(const QString& key) const;
    // Absent when the key is missing or holds a text.
    std::optional<QStringList> getStringList(const QString& key) const;

    // Setters and remove() write the file before returning; on failure they
    // throw PreferencesWriteError and change nothing.
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    // Removing a missing key writes nothing.
    void remove(const QString& key);

    bool containsKey(const QString& key) const;
    // All keys, sorted.
    QStringList keys() const;

private:
    using Value = std::variant<QString, QStringList>;

    void load();
    // Mends what an earlier start left: readable modes, unfinished writes.
    void tidyEarlierStart() const;
    void store(const QHash<QString, Value>& values) const;
    void change(const QString& key, std::optional<Value> value);

    QString _filePath;
    QHash<QString, Value> _values;
    std::optional<PreferencesLoadProblem> _loadProblem;
    // Set when an unreadable file could not be moved aside.
    bool _writesBlocked = false;
};

}  // namespace kit::storage
