#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One key of the two-language table; texts may hold "{placeholders}" that the
// calling screen replaces.
struct TranslationEntry {
    QString key;
    QString en;
    QString fr;
};

// In table order.
const QList<TranslationEntry>& translationEntries();

// Language code ("en", "fr") to key to text.
const QHash<QString, QHash<QString, QString>>& translationTable();
