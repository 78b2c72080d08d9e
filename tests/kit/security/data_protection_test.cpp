/*
 * Tests the value protection functions against a key folder swapped per test: sealing and opening
 * byte values and marked text, creation and permissions of the 32-byte key file, and errors for
 * damaged keys, full disks, blocked folders and altered values. setKeyFolder chooses where the key
 * is kept, and protect and unprotect create or load the key there when used, so each test points
 * the folder at a temporary directory first. Failures surface as ProtectionError, and tests also
 * check what is left on disk afterwards.
 */
#include "kit/security/data_protection.h"
#include "tests/support/small_filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using kit::security::ProtectionError;

// A missing or unreadable file yields an empty array.
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// An ASSERT in a void helper ends only this helper on failure, not the calling test.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class DataProtectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Every test starts with its own empty folder, so the first protect makes a fresh key.
        kit::security::setKeyFolder(dir.path());
    }
    // Reset so no later test uses this directory after QTemporaryDir removes it.
    void TearDown() override { kit::security::setKeyFolder(QString()); }

    QString keyPath() const { return dir.filePath("data_protection.key"); }

    QTemporaryDir dir;
};

TEST_F(DataProtectionTest, RoundTripsValuesOfEveryShape) {
    // The length is given explicitly because of the embedded zero bytes.
    const QByteArray binary("\x00\x01\xff\xfe\x00", 5);
    const QList<QByteArray> cases = {QByteArray(),  "p",
                                     "s3cr3t pass", QString("mot de passe é ü 密码").toUtf8(),
                                     binary,        QByteArray(4096, 'x')};
    for (const QByteArray& plain : cases) {
        const QByteArray sealed = kit::security::protect(plain);
        // Only for values of 8 bytes or more, since a shorter one could turn up in the sealed
        // bytes by chance.
        if (plain.size() >= 8) {
            EXPECT_FALSE(sealed.contains(plain)) << plain.toStdString();
        }
        EXPECT_EQ(kit::security::unprotect(sealed), plain) << plain.size();
    }
}

TEST_F(DataProtectionTest, SameValueSealsDifferentlyEachTime) {
    const QByteArray a = kit::security::protect("same");
    const QByteArray b = kit::security::protect("same");
    // Equal inputs give different sealed values, yet both open.
    EXPECT_NE(a, b);
    EXPECT_EQ(kit::security::unprotect(a), "same");
    EXPECT_EQ(kit::security::unprotect(b), "same");
}

TEST_F(DataProtectionTest, KeyFileIsPrivateAndKeptAcrossLoads) {
    const QByteArray sealed = kit::security::protect("kept");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyPath()).constData(), &st), 0);
    // Only the owner may read or write the key, and it holds exactly 32 bytes.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    const QByteArray key = readAll(keyPath());

    // Another folder means another key, and values do not cross over.
    QTemporaryDir other;
    kit::security::setKeyFolder(other.path());
    // The new folder gets a different key, so a value sealed with the first fails to open.
    EXPECT_THROW(kit::security::unprotect(sealed), ProtectionError);

    // Back in the first folder the stored key is loaded again, not replaced.
    kit::security::setKeyFolder(dir.path());
    EXPECT_EQ(kit::security::unprotect(sealed), "kept");
    EXPECT_EQ(readAll(keyPath()), key);
    // Hidden files are listed too, so a dot-named leftover would also be caught.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden) ==
                QStringList{"data_protection.key"})
        << "no temporary file is left behind";
}

TEST_F(DataProtectionTest, CreatesMissingKeyFolder) {
    // Two missing levels: the folder and its parent are both created.
    const QString nested = dir.filePath("a/b");
    kit::security::setKeyFolder(nested);
    EXPECT_EQ(kit::security::unprotect(kit::security::protect("x")), "x");
    EXPECT_TRUE(QFile::exists(nested + "/data_protection.key"));
}

TEST_F(DataProtectionTest, DamagedKeyFileIsAnErrorAndStaysUntouched) {
    // Only exactly 32 bytes is accepted; empty, one short, one over and far over are all rejected.
    const QList<QByteArray> damaged = {QByteArray(), QByteArray(31, 'k'), QByteArray(33, 'k'),
                                       QByteArray(4096, 'k')};
    for (const QByteArray& bytes : damaged) {
        // A separate folder per case, so a key from an earlier case cannot hide the damage.
        QTemporaryDir folder;
        const QString path = folder.filePath("data_protection.key");
        writeAll(path, bytes);
        kit::security::setKeyFolder(folder.path());
        try {
            kit::security::protect("x");
            ADD_FAILURE() << "no error for a key file of " << bytes.size() << " bytes";
        } catch (const ProtectionError& e) {
            // The message must mention the damage.
            EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos) << e.what();
        }
        EXPECT_EQ(readAll(path), bytes) << "a damaged key file must never be replaced";
    }
}

TEST_F(DataProtectionTest, KeyLeftReadableByAnEarlierStartIsRestrictedAtItsFirstUse) {
    // A key as an earlier version wrote it, in a folder every user can read.
    QTemporaryDir earlier;
    const QString path = earlier.filePath("data_protection.key");
    // Right size, but wide-open permissions on the file and its folder.
    writeAll(path, QByteArray(32, 'k'));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(earlier.path()).constData(), 0755), 0);
    kit::security::setKeyFolder(earlier.path());
    // Using the key tightens the file to 0600 and the folder to 0700 while keeping its bytes.
    EXPECT_EQ(kit::security::unprotect(kit::security::protect("kept")), "kept");
    EXPECT_EQ(readAll(path), QByteArray(32, 'k')) << "the key itself is kept";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(earlier.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DataProtectionTest, KeyWrittenByAStartKilledMidwayLeavesNoSecondKeyAtTheNextStart) {
    // A creation killed before its link leaves a whole key of its own in a
    // temporary file beside the real one.
    writeAll(keyPath(), QByteArray(32, 'k'));
    // A name with the temporary suffix counts as an unfinished write and is removed; a differently
    // named neighbour is left alone.
    const QString unfinished = keyPath() + ".tmp-Xy12Ab";
    const QString other = keyPath() + ".backup";
    writeAll(unfinished, QByteArray(32, 'u'));
    writeAll(other, QByteArray(32, 'b'));
    // The existing key is used, not the leftover one.
    EXPECT_EQ(kit::security::unprotect(kit::security::protect("kept")), "kept");
    EXPECT_EQ(readAll(keyPath()), QByteArray(32, 'k'));
    EXPECT_FALSE(QFile::exists(unfinished));
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(DataProtectionTest, KeyThatCannotBeWrittenOnAFullDiskIsAnErrorAndLeavesNoFile) {
    kit::testing::SmallFilesystem disk;
    // Needs a small mounted filesystem; where none can be had the test is skipped with the reason.
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot().toStdString();
    ASSERT_TRUE(disk.fill());
    kit::security::setKeyFolder(disk.path());
    try {
        kit::security::protect("x");
        FAIL() << "no error";
    } catch (const ProtectionError& e) {
        // The system's out-of-space message must reach the error text.
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
            << e.what();
    }
    // Only the filler file remains: no key and no partial temporary.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".filler"});
    // With room again a key is made and works.
    disk.unfill();
    EXPECT_EQ(kit::security::unprotect(kit::security::protect("x")), "x");
}

TEST_F(DataProtectionTest, KeyFolderThatCannotBeCreatedIsAnError) {
    // A regular file where a folder should be makes creating the key folder impossible.
    writeAll(dir.filePath("blocker"), "file, not folder");
    kit::security::setKeyFolder(dir.filePath("blocker/keys"));
    EXPECT_THROW(kit::security::protect("x"), ProtectionError);
}

TEST_F(DataProtectionTest, TamperedOrTruncatedValueIsRejected) {
    const QByteArray sealed = kit::security::protect("password");
    QByteArray flipped = sealed;
    // Flipping one bit of the last byte or the first byte must make opening fail, as must a value
    // cut short, an empty value and plain text.
    flipped[flipped.size() - 1] = char(flipped[flipped.size() - 1] ^ 1);
    QByteArray nonceFlipped = sealed;
    nonceFlipped[0] = char(nonceFlipped[0] ^ 1);
    const QList<QByteArray> bad = {flipped,         nonceFlipped, sealed.left(sealed.size() - 1),
                                   sealed.left(39), QByteArray(), QByteArray("plain")};
    for (const QByteArray& value : bad) {
        EXPECT_THROW(kit::security::unprotect(value), ProtectionError) << value.size();
    }
}

TEST_F(DataProtectionTest, TextFormMarksProtectedValuesAndPassesPlainOnesThrough) {
    const QString sealed = kit::security::protectText("hunter2 é");
    // The result starts with the enc:v1: marker and hides the original.
    EXPECT_TRUE(sealed.startsWith("enc:v1:"));
    EXPECT_TRUE(kit::security::isProtectedText(sealed));
    EXPECT_FALSE(sealed.contains("hunter2"));
    EXPECT_EQ(kit::security::unprotectText(sealed), "hunter2 é");

    // Older data holds passwords in clear; they are read unchanged.
    for (const QString& plain :
         {QString(), QString("hunter2"), QString("enc:"), QString("ENC:V1:abc"),
          QString(" enc:v1:abc"), QString("enc:v2:abc")}) {
        EXPECT_FALSE(kit::security::isProtectedText(plain)) << plain.toStdString();
        EXPECT_EQ(kit::security::unprotectText(plain), plain);
    }
}

TEST_F(DataProtectionTest, MarkedTextThatDoesNotOpenIsAnError) {
    const QString sealed = kit::security::protectText("pw");
    // Marked but unopenable: no payload, a payload that is not base64, well-formed base64 of
    // arbitrary bytes, and a real value cut short by four characters.
    const QStringList bad = {"enc:v1:", "enc:v1:not base64!!",
                             "enc:v1:" + QString::fromLatin1(QByteArray(48, 'a').toBase64()),
                             sealed.left(sealed.size() - 4)};
    for (const QString& value : bad) {
        EXPECT_THROW(kit::security::unprotectText(value), ProtectionError) << value.toStdString();
    }
}

}  // namespace
