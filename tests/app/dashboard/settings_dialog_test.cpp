/*
 * Tests the settings dialog rows. The language row toggles between EN and FR, stores the choice
 * under LanguageNotifier's key and updates both the dialog and the dashboard. The cache row
 * empties the image disk cache. The support row asks the URL launcher channel to open a mailto
 * link and falls back to copying the address. openSettings opens the dialog the same way as the
 * dashboard control, activate focuses a row and presses Return, and stored reads the preference,
 * giving "(none)" when it is absent.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>

#include "app/config/operator_settings.h"
#include "app/providers/language_provider.h"
#include "app/screens/dashboard/dashboard_controls.h"
#include "app/screens/dashboard/settings_dialog.h"
#include "tests/support/run_task.h"
#include "kit/storage/preferences.h"
#include "kit/ui/focus.h"
#include "kit/ui/network_image.h"
#include "tests/support/fake_method_handler.h"
#include "runtime/include/tavrin_channels.h"
#include "tests/app/dashboard/dashboard_fixture.h"

using dashboard::Control;
using dashboard::SettingsDialog;
using kit::testing::waitUntil;
using tavrin::runtime::MethodReply;
using tavrin::runtime::testing::FakeMethodHandler;

namespace {

const QString supportAddress = QString::fromLatin1(operatorSettings::supportEmail);

// Counts regular files in the folder and all its subfolders. Folders themselves are not counted,
// so an emptied cache that still has directories gives 0.
int filesIn(const QString& folder) {
    int n = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

}  // namespace

class SettingsDialogTest : public DashboardFixture {
protected:
    SettingsDialog* openSettings() {
        control(Control::Settings)->setFocus();
        if (!focusIs(control(Control::Settings))) return nullptr;
        press(Qt::Key_Return);
        SettingsDialog* dialog = nullptr;
        waitUntil([&] { return (dialog = openDialog<SettingsDialog>()) != nullptr; });
        return dialog;
    }
    void activate(QWidget* row) {
        row->setFocus();
        ASSERT_TRUE(focusIs(row));
        press(Qt::Key_Return);
    }
    QString stored() const {
        return kit::storage::Preferences::instance()
            .getString(QString::fromLatin1(LanguageNotifier::kPreferenceKey))
            .value_or("(none)");
    }
};

TEST_F(SettingsDialogTest, LanguageRowSwitchesEveryTextAndStoresTheChoice) {
    open();
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleText(), "Settings");
    // With nothing stored, the language row shows EN.
    EXPECT_EQ(dialog->languageRow()->chip(), "EN");

    activate(dialog->languageRow());
    ASSERT_TRUE(waitUntil([&] { return dialog->languageRow()->chip() == "FR"; }));
    EXPECT_EQ(dialog->titleText(), "Paramètres");
    EXPECT_EQ(dialog->cacheRow()->title(), "Vider le cache");
    EXPECT_EQ(dialog->supportRow()->title(), "Support Client");
    EXPECT_EQ(dialog->supportRow()->subtitle(), supportAddress);
    EXPECT_EQ(stored(), "fr");
    auto* movies = static_cast<dashboard::CategoryCard*>(control(Control::Movies));
    EXPECT_TRUE(waitUntil([&] { return movies->label() == "Films"; })) << "the screen beneath too";
    EXPECT_EQ(openDialog<SettingsDialog>(), dialog) << "the dialog stays open";

    // Focus is still on the language row, so Return toggles back to EN and stores "en".
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return dialog->languageRow()->chip() == "EN"; }));
    EXPECT_EQ(dialog->titleText(), "Settings");
    EXPECT_EQ(stored(), "en");
}

TEST_F(SettingsDialogTest, AnUnknownStoredLanguageShowsFrAndOneSwitchMakesItEnglish) {
    kit::storage::Preferences::instance().setString(
        QString::fromLatin1(LanguageNotifier::kPreferenceKey), "de");
    open();
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    // A stored value that is not a known language shows as FR, so a single toggle yields "en".
    ASSERT_TRUE(waitUntil([&] { return dialog->languageRow()->chip() == "FR"; }));
    activate(dialog->languageRow());
    ASSERT_TRUE(waitUntil([&] { return dialog->languageRow()->chip() == "EN"; }));
    EXPECT_EQ(stored(), "en");
}

TEST_F(SettingsDialogTest, ClearingThePosterCacheRemovesTheFiles) {
    // Opens the shared image cache in the fixture's folder and writes a 4096-byte entry through
    // its disk cache, so there is at least one file to remove.
    kit::ui::ImageCache& cache = kit::ui::ImageCache::openInstance(dir.filePath("images"));
    QNetworkDiskCache* disk = &cache.disk();
    QNetworkCacheMetaData meta;
    meta.setUrl(QUrl("http://127.0.0.1:9/poster.png"));
    meta.setSaveToDisk(true);
    QIODevice* file = disk->prepare(meta);
    ASSERT_NE(file, nullptr);
    file->write(QByteArray(4096, 'p'));
    // insert commits the prepared device, which writes the entry's file.
    disk->insert(file);
    ASSERT_GT(filesIn(cache.directory()), 0);

    open();
    SettingsDialog* dialog = openSettings();
    ASSERT_NE(dialog, nullptr);
    // The second round clears an already empty cache and must still show the success snack,
    // bringing the count to 2.
    for (int round = 1; round <= 2; ++round) {
        activate(dialog->cacheRow());
        ASSERT_TRUE(waitUntil([&] {
            return snackTexts().count("Cache cleared successfully!") == round;
        })) << "round " << round << ": an empty cache is cleared as well";
        EXPECT_EQ(filesIn(cache.directory()), 0);
        EXPECT_EQ(cache.diskCacheSize(), 0);
    }
}

TEST_F(SettingsDialogTest, SupportOpensTheMailLinkOrCopiesTheAddress) {
    struct Case {
        const char* name;
        std::optional<bool> answer;  // none: the launcher fails
        bool copied;
    };
    const Case cases[] = {
        {"a mail program took it", true, false},
        {"no mail program", false, true},
        {"no launcher", std::nullopt, true},
    };
    open();
    const QString copiedText = "Support email copied: " + supportAddress;
    int copies = 0;
    for (const Case& c : cases) {
        QStringList asked;
        // Registers a handler on the URL launcher channel for this case. It records each call and
        // replies with the case's answer, or with an error when the answer is none.
        FakeMethodHandler launcher(
            QString::fromLatin1(tavrin::channels::urlLauncher::name),
            [&](const QString& method, const QVariant& arguments, MethodReply reply) {
                asked.append(method + " " + arguments.toString());
                if (c.answer) {
                    reply.success(*c.answer);
                } else {
                    reply.error(QStringLiteral("UNAVAILABLE"), QStringLiteral("no launcher"));
                }
            });
        // The clipboard is seeded with "before", so a copy can be detected.
        QGuiApplication::clipboard()->setText("before");
        // The snack count before the action is used to show that a successful launch adds no
        // snack.
        const int snacks = snackTexts().size();
        SettingsDialog* dialog = openSettings();
        ASSERT_NE(dialog, nullptr) << c.name;
        activate(dialog->supportRow());
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); })) << c.name;
        // The link carries a subject in which spaces are percent-encoded as %20.
        EXPECT_EQ(asked, QStringList{"launchUrl mailto:" + supportAddress +
                                     "?subject=Tavrin%20IPTV%20Player%20Support"})
            << c.name;
        if (c.copied) {
            // copies counts the fallback runs so far. After both fallback cases, the
            // copied-address snack has appeared twice.
            ++copies;
            EXPECT_TRUE(waitUntil([&] { return snackTexts().count(copiedText) == copies; }))
                << c.name;
            EXPECT_EQ(QGuiApplication::clipboard()->text(), supportAddress) << c.name;
        } else {
            // A launched mail program leaves the clipboard and snacks unchanged. The dialog is
            // closed here because continue skips the closing at the end of the loop.
            press(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return openDialog<SettingsDialog>() == nullptr; }));
            EXPECT_EQ(QGuiApplication::clipboard()->text(), "before") << c.name;
            EXPECT_EQ(snackTexts().size(), snacks) << c.name;
            continue;
        }
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return openDialog<SettingsDialog>() == nullptr; })) << c.name;
    }
}
