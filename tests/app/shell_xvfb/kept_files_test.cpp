// The files the program keeps, as an earlier version left them readable by
// every local user: after one start of the staged program they are the
// user's alone.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include "app/services/isar_service.h"
#include "tests/support/journey/staged_program.h"
#include "tests/support/wrapped_run.h"

namespace {

using tavrin::testing::StagedProgram;

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

TEST(KeptFiles, WhatAnEarlierStartLeftReadableIsTheUsersAloneAfterTheNextStart) {
    TAVRIN_REQUIRE_X_DISPLAY();
    StagedProgram program;
    // The database and the key, and a preference file beside the key.
    program.storeXtreamPlaylist(QStringLiteral("Kept"), QStringLiteral("http://127.0.0.1:9"),
                                QStringLiteral("user"), QStringLiteral("secret"));
    const QString preferences = QDir(program.appData()).filePath("preferences.json");
    {
        QFile file(preferences);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"app_lang":"en"})");
    }
    const QString database = QDir(program.documents()).filePath(IsarService::kDatabaseFileName);
    const QString key = QDir(program.appData()).filePath("data_protection.key");
    for (const QString& file : {database, key, preferences}) {
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(program.appData()).constData(), 0755), 0);

    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForLog("[router] go /dashboard")) << program.log().toStdString();
    // Checked while it runs: the database's journal files exist only then.
    for (const QString& file : {database, database + "-wal", database + "-shm", key, preferences})
        EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
    EXPECT_EQ(modeOf(program.appData()), 0700u);
    ASSERT_TRUE(program.waitForWindow());
    EXPECT_EQ(program.closeAndWait(), 0);
}

}  // namespace
