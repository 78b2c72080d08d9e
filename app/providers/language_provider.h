#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <utility>

#include "kit/state/notifier.h"
#include "kit/state/providers.h"

// The language of the application's own texts: "en" or "fr" (a stored code
// other than these is kept as it is). Remembered under kPreferenceKey.
class LanguageNotifier final : public kit::state::StateNotifier<QString> {
public:
    static constexpr const char* kPreferenceKey = "app_lang";

    // "en" until the stored code is read, which starts at once.
    static std::shared_ptr<LanguageNotifier> create();

    // "en" becomes "fr", anything else "en"; watchers see the new code at
    // once, then it is stored. A failed store keeps the new language for
    // this run (and logs the failure).
    QCoro::Task<void> toggleLanguage();

private:
    LanguageNotifier();

    QCoro::Task<void> _initLanguage();
};

extern const kit::state::StateNotifierProvider<LanguageNotifier> languageProvider;

// Texts of the translation table by key.
class Translate {
public:
    Translate() = delete;

    // The key's text in the current language, watching languageProvider
    // through ref (a provider's Ref or a widget's ProviderWatcher), so the
    // caller is rebuilt when the language changes.
    template <typename R>
    static QString tr(const QString& key, R&& ref) {
        return text(std::forward<R>(ref).watch(languageProvider), key);
    }

    // The key's text in the language; the key itself when the table has no
    // such language or that language no such key (no fallback to English).
    static QString text(const QString& languageCode, const QString& key);
};
