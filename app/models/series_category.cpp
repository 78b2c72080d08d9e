/*
 * Reads one series category from a reply object through the same steps as a movie category, with
 * "Unknown" as the name fallback and the count taken by readCategoryCount.
 */
#include "app/models/series_category.h"

SeriesCategory SeriesCategory::fromJson(const QJsonObject& json) {
    return fromMembers(QJsonMembers(json));
}

SeriesCategory SeriesCategory::fromMembers(const JsonMembers& members) {
    SeriesCategory category;
    category.categoryId = members.textOr("category_id", QString());
    category.categoryName = members.textOr("category_name", QStringLiteral("Unknown"));
    category.count = readCategoryCount(members);
    return category;
}
