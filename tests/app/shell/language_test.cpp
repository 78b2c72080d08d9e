/*
 * Checks the translation table and lookups, and the language provider stored in preferences. The
 * Language fixture simulates restarts by reopening the preference file and building a fresh
 * provider container, so a test can check what a switch leaves on disk and what the next run reads
 * back. Views and providers that translate through a ProviderWatcher or a Ref are expected to
 * rebuild when the language changes. A store that cannot be written must still let the switch take
 * effect for the current run.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "app/providers/language_provider.h"
#include "app/providers/translation_table.h"
#include "tests/support/run_task.h"
#include "kit/state/container.h"
#include "kit/state/provider_watcher.h"
#include "kit/storage/preferences.h"

using kit::storage::Preferences;
using kit::testing::runTask;
using kit::testing::waitUntil;

namespace {

// A preference file in a temporary folder; each "run" is a fresh container
// over the store reopened from that file.
class Language : public ::testing::Test {
protected:
    void SetUp() override { restart(); }

    // The old container is dropped before the store is reopened, so each run's providers read only
    // from the freshly opened file.
    void restart() {
        container.reset();
        Preferences::openInstance(prefsPath);
        container = std::make_unique<kit::state::ProviderContainer>();
    }

    QString language() { return container->read(languageProvider); }
    // runTask waits for the toggle to finish, so the stored file and the provider value are
    // settled before the next assertion.
    void toggle() { runTask(container->read(languageProvider.notifier())->toggleLanguage()); }

    // What another process would read from the file.
    QJsonObject storedFile() const {
        QFile f(prefsPath);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    // dir is declared before prefsPath, so it is created before filePath() is called. Members are
    // initialised in declaration order.
    QTemporaryDir dir;
    QString prefsPath = dir.filePath("preferences.json");
    std::unique_ptr<kit::state::ProviderContainer> container;
};

}  // namespace

// Expects exactly 92 unique keys, each with non-empty English and French text, and a table holding
// exactly "en" and "fr" with that same key set.
TEST(TranslationTable, BothLanguagesHoldTheSameKeysOnce) {
    const auto& entries = translationEntries();
    EXPECT_EQ(entries.size(), 92);
    QSet<QString> keys;
    for (const TranslationEntry& e : entries) {
        EXPECT_FALSE(keys.contains(e.key)) << "duplicate " << e.key.toStdString();
        keys.insert(e.key);
        EXPECT_FALSE(e.en.isEmpty() || e.fr.isEmpty()) << e.key.toStdString();
    }
    const auto& table = translationTable();
    EXPECT_EQ(QSet<QString>(table.keyBegin(), table.keyEnd()), (QSet<QString>{"en", "fr"}));
    for (const QString& code : {QStringLiteral("en"), QStringLiteral("fr")}) {
        const auto& texts = table.value(code);
        EXPECT_EQ(QSet<QString>(texts.keyBegin(), texts.keyEnd()), keys) << code.toStdString();
    }
}

// An unknown key, an unknown code ("de") or an empty code returns the key itself, never the
// English text. Placeholders such as {name} and {count} are returned untouched. Two keys may share
// one text, as switch_action and open do in French.
TEST(Translate, LooksUpWithoutFallingBack) {
    struct Case {
        const char* code;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"en", "settings", "Settings"},
        {"fr", "settings", "Paramètres"},
        {"en", "switch_action", "Switch"},
        {"fr", "switch_action", "Ouvrir"},
        {"fr", "open", "Ouvrir"},
        {"en", "no_such_key", "no_such_key"},
        {"fr", "no_such_key", "no_such_key"},
        {"de", "settings", "settings"},
        {"", "settings", "settings"},
        {"fr", "delete_playlist_confirm",
         "Êtes-vous sûr de vouloir supprimer « {name} » ? Ses favoris enregistrés et son "
         "historique de "
         "visionnage seront également supprimés."},
        {"en", "deleted_playlist", "Deleted \"{name}\""},
        {"en", "remote_playlists_synced_count", "{count} new playlist(s) synced from portal!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Translate::text(c.code, c.key), QString::fromUtf8(c.expected))
            << c.code << " " << c.key;
    }
}

TEST_F(Language, FirstStartIsEnglishAndASwitchIsRemembered) {
    EXPECT_EQ(language(), "en");
    // A first start reads English without writing it, so app_lang appears only after a switch.
    EXPECT_FALSE(storedFile().contains("app_lang")) << "nothing stored before the first switch";

    toggle();
    EXPECT_EQ(language(), "fr");
    EXPECT_EQ(storedFile().value("app_lang").toString(), "fr");

    restart();
    EXPECT_EQ(language(), "fr") << "after a restart";
    toggle();
    EXPECT_EQ(language(), "en");
    restart();
    EXPECT_EQ(language(), "en");
}

TEST_F(Language, AnUnknownStoredCodeShowsKeysAndSwitchesToEnglish) {
    // The unknown code is stored before the restart, so the new run reads "de" as it stands.
    Preferences::instance().setString("app_lang", "de");
    restart();
    EXPECT_EQ(language(), "de");
    QWidget view;
    QString shown;
    auto* watcher = new kit::state::ProviderWatcher(
        *container, &view,
        [&](kit::state::ProviderWatcher& w) { shown = Translate::tr("settings", w); });
    watcher->rebuild();
    EXPECT_EQ(shown, "settings");
    toggle();
    EXPECT_EQ(language(), "en");
    // Toggling from an unknown code goes to English. The watcher's rebuild after the change is
    // awaited, not checked at once.
    EXPECT_TRUE(waitUntil([&] { return shown == "Settings"; }));
}

TEST_F(Language, ViewsThatTranslateRebuildWhenTheLanguageChanges) {
    QWidget view;
    QStringList builds;
    auto* watcher =
        new kit::state::ProviderWatcher(*container, &view, [&](kit::state::ProviderWatcher& w) {
            builds << Translate::tr("cancel", w) + "/" + Translate::tr("placeholder_missing", w);
        });
    watcher->rebuild();
    toggle();
    // One build comes from rebuild() and a second from the toggle. The missing key shows raw in
    // both languages.
    ASSERT_TRUE(waitUntil([&] { return builds.size() == 2; }));
    EXPECT_EQ(builds, (QStringList{"Cancel/placeholder_missing", "Annuler/placeholder_missing"}));

    // Providers translate through their Ref the same way.
    const kit::state::Provider<QString> title{
        [](kit::state::Ref& ref) { return Translate::tr("history", ref); }};
    EXPECT_EQ(container->read(title), "Historique");
    toggle();
    EXPECT_EQ(container->read(title), "History");
}

TEST_F(Language, AFailedStoreKeepsTheNewLanguageForThisRunOnly) {
    // The preference folder cannot be created: its parent is a file.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Making "blocker" a plain file makes the preference folder impossible to create, so saving
    // the language cannot succeed.
    prefsPath = dir.filePath("blocker/preferences.json");
    restart();
    EXPECT_EQ(language(), "en");
    EXPECT_NO_THROW(toggle());
    EXPECT_EQ(language(), "fr");
    // Nothing was stored, so the next run starts in English again.
    restart();
    EXPECT_EQ(language(), "en");
}
