/*
 * Checks that reloading system fonts through the engine rereads fontconfig's configuration while
 * keeping the fonts bundled in the project's asset folder. Roboto is copied into the assets' fonts
 * folder before the engine is created. Material Icons is copied into a private fontconfig folder
 * between two reloads. The test is skipped when either font package file is absent.
 */
#include "runtime/include/tavrin_runtime.h"
#include "tests/support/project_fixture.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Files from system font packages. The test only copies them, and skips when they are missing.
const QString materialIcons =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
const QString roboto = QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");

// Fontconfig is pointed at a folder of our own, so "installing" a font is
// copying it there; the bundled fonts of the asset folder must survive.
TEST(RuntimeFonts, ReloadPicksUpInstalledFontsAndKeepsTheBundledOnes) {
    if (!QFile::exists(materialIcons) || !QFile::exists(roboto)) GTEST_SKIP() << "font packages missing";
    TestProject fixture;
    QDir(QString::fromStdString(fixture.assets)).mkpath("fonts");
    ASSERT_TRUE(QFile::copy(roboto, QString::fromStdString(fixture.assets) + "/fonts/Roboto-Regular.ttf"));
    TavrinProject project = fixture.project();
    TavrinEngine* engine = tavrinEngineCreate(&project);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(QFontDatabase::families().contains("Roboto"));

    // fontconfig's configuration names only this folder's fonts and cache, so fonts installed on
    // the system are not seen.
    QTemporaryDir system;
    QDir(system.path()).mkpath("fonts");
    QFile config(system.filePath("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<?xml version=\"1.0\"?><fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>")
                     .arg(system.filePath("fonts"), system.filePath("cache"))
                     .toUtf8());
    config.close();
    const QByteArray previous = qgetenv("FONTCONFIG_FILE");
    qputenv("FONTCONFIG_FILE", system.filePath("fonts.conf").toUtf8());

    // The private folder is still empty: Material Icons missing shows the reload followed the new
    // configuration, and Roboto present shows the bundled font was kept.
    tavrinEngineReloadSystemFonts(engine);
    EXPECT_FALSE(QFontDatabase::families().contains("Material Icons"));
    EXPECT_TRUE(QFontDatabase::families().contains("Roboto"));

    ASSERT_TRUE(QFile::copy(materialIcons, system.filePath("fonts/MaterialIcons-Regular.ttf")));
    tavrinEngineReloadSystemFonts(engine);
    EXPECT_TRUE(QFontDatabase::families().contains("Material Icons"));
    EXPECT_TRUE(QFontDatabase::families().contains("Roboto"));

    // The variable is restored and the fonts reloaded once more, so later tests see the usual
    // fonts.
    if (previous.isEmpty()) {
        qunsetenv("FONTCONFIG_FILE");
    } else {
        qputenv("FONTCONFIG_FILE", previous);
    }
    tavrinEngineReloadSystemFonts(engine);
    tavrinEngineDestroy(engine);
}

}  // namespace
