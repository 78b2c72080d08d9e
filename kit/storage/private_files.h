#pragma once

// The files the program keeps for its user (preferences, the protection key,
// the database) are written for sure and readable by that user alone.

#include <QByteArrayView>
#include <QString>
#include <stdexcept>

namespace kit::storage {

// A file could not be written; the file that was there before is unchanged.
// what() is "Cannot write <path>: <reason>"; the reason names the step that
// failed and the system's own words ("write failed: No space left on device").
class FileWriteError : public std::runtime_error {
public:
    FileWriteError(const QString& path, const QString& reason)
        : std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, reason).toStdString()),
          _reason(reason) {}

    const QString& reason() const { return _reason; }

private:
    QString _reason;
};

// Makes `bytes` the whole content of `path`, atomically and durably: they go
// to a temporary file beside it (`<name>.tmp-XXXXXX`, mode 0600) by checked unbuffered writes and
// an fsync, which then replaces `path` by a rename, and the folder is synced.
// Any failed step removes the temporary file and throws FileWriteError, so a
// full disk leaves the old file byte for byte. The folder must exist.
void writeFileAtomically(const QString& path, QByteArrayView bytes);

// The same, but a file already at `path` wins: it is kept as it is and the
// result is false. For files whose first content must never be replaced.
bool createFileAtomically(const QString& path, QByteArrayView bytes);

// Private modes (0600 files, 0700 folders) are kept by taking the group's and
// others' permissions away, never by adding the user's: what the user made
// read-only stays so.

// Creates the folder (and missing parents) and takes the folder's own group
// and other permissions away. For the program's own folders, not for ones it
// shares (Documents). False, with the reason in `error`, when it cannot.
bool ensurePrivateFolder(const QString& folder, QString* error = nullptr);

// Takes an existing file's group and other permissions away (a missing one is
// fine). False, with the reason in `error`, when it cannot.
bool restrictFileToOwner(const QString& path, QString* error = nullptr);

// Removes the temporary files that writes of `path` left beside it when their
// process was killed (`<name>.tmp-XXXXXX`). Only for a file no other process
// writes meanwhile: the program's one running copy at its start.
void removeStaleTemporaries(const QString& path);

}  // namespace kit::storage
