#pragma once

// A tmpfs of a few pages mounted on a temporary folder, for writes that
// really fail for want of room (ENOSPC), as on a full disk. Mounting needs
// root; the tests run as root here and in CI. Where the mount is refused,
// mounted() is false and whyNot() says why, for the test's skip message.
//
//   kit::testing::SmallFilesystem disk;
//   if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
//   ... write files under disk.path() ...
//   disk.fill();   // from here on every write that needs room fails

#include <QString>
#include <QTemporaryDir>

namespace kit::testing {

class SmallFilesystem {
public:
    explicit SmallFilesystem(qint64 bytes = 256 * 1024);
    ~SmallFilesystem();
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return _mounted; }
    QString whyNot() const { return _whyNot; }
    QString path() const { return _dir.path(); }
    QString filePath(const QString& name) const { return _dir.filePath(name); }

    // Takes all the room left with a filler file; false when it cannot.
    bool fill();
    // Gives the room back.
    void unfill();
    // Remounts it read-only: no file in it can be created, renamed or changed.
    bool makeReadOnly();

private:
    QTemporaryDir _dir;
    bool _mounted = false;
    QString _whyNot;
};

}  // namespace kit::testing
