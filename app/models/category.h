#pragma once

#include <QString>
#include <optional>

#include "kit/storage/record_id.h"

// What a category holds; the database's "type" stores these numbers, and
// routes carry them as whole numbers.
enum class CategoryType : qint64 { Live = 0, Movies = 1, Series = 2 };

// One category of one playlist.
struct Category {
    qint64 id = kit::storage::kAutoIncrement;
    QString name;
    // The source's category id (Xtream "category_id" or the M3U group title);
    // channels point to it through their groupTitle.
    std::optional<QString> apiId;
    CategoryType type = CategoryType::Live;
    // Owner playlist id; absent or empty on rows older than playlist ids.
    std::optional<QString> playlistId;
    // Filled for display only; never stored.
    std::optional<qint64> count;

    bool operator==(const Category&) const = default;
};
