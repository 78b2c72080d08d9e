/*
 * Reads one on-demand category from a reply object as text, with "Unknown" as the name fallback
 * and the count taken by readCategoryCount.
 */
#include "app/models/vod_category.h"

VodCategory VodCategory::fromJson(const QJsonObject& json) {
    return fromMembers(QJsonMembers(json));
}

VodCategory VodCategory::fromMembers(const JsonMembers& members) {
    VodCategory category;
    category.categoryId = members.textOr("category_id", QString());
    category.categoryName = members.textOr("category_name", QStringLiteral("Unknown"));
    category.count = readCategoryCount(members);
    return category;
}
