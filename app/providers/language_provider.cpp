/*
 * Keeps the interface language as a code, starting at English and replaced by the stored
 * preference once the init task runs. Translate looks texts up in the translation table by that
 * code. Preference failures are only logged and never reach callers, so the in-memory state
 * decides the language for the run.
 */
#include "app/providers/language_provider.h"

#include <exception>

#include "app/providers/translation_table.h"
#include "kit/async/async.h"
#include "kit/log/log.h"
#include "kit/storage/preferences.h"

using kit::storage::Preferences;

namespace {

const kit::Log languageLog("language");

const QString english = QStringLiteral("en");
const QString french = QStringLiteral("fr");

}  // namespace

std::shared_ptr<LanguageNotifier> LanguageNotifier::create() {
    std::shared_ptr<LanguageNotifier> notifier(new LanguageNotifier());
    kit::fireAndForget(notifier->_initLanguage(), "language init");
    return notifier;
}

LanguageNotifier::LanguageNotifier() : StateNotifier<QString>(english) {}

QCoro::Task<void> LanguageNotifier::_initLanguage() {
    auto self = retain();
    std::optional<QString> stored;
    try {
        stored = Preferences::instance().getString(QString::fromLatin1(kPreferenceKey));
    } catch (const std::exception& e) {
        languageLog.warning(QStringLiteral("The language could not be read: %1").arg(e.what()));
    }
    // With nothing stored, or a read that threw, the state is still set, to English.
    setState(stored.value_or(english));
    co_return;
}

QCoro::Task<void> LanguageNotifier::toggleLanguage() {
    auto self = retain();
    // Only "en" toggles to French; any other code, including an unknown stored one, goes to
    // English.
    const QString next = state() == english ? french : english;
    // Published before storing, so watchers switch even when the write then fails.
    setState(next);
    try {
        Preferences::instance().setString(QString::fromLatin1(kPreferenceKey), next);
    } catch (const std::exception& e) {
        languageLog.warning(QStringLiteral("The language could not be stored: %1").arg(e.what()));
    }
    co_return;
}

const kit::state::StateNotifierProvider<LanguageNotifier> languageProvider{
    [](kit::state::Ref&) { return LanguageNotifier::create(); }, kit::state::Lifetime::KeepAlive,
    "languageProvider"};

QString Translate::text(const QString& languageCode, const QString& key) {
    const auto& table = translationTable();
    const auto language = table.constFind(languageCode);
    // An unknown language returns the key unchanged; a missing key does the same through value's
    // default.
    if (language == table.constEnd()) return key;
    return language->value(key, key);
}
