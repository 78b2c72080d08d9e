/*
 * Tests shadowImage's cache keyed by ShadowKey. Equal keys must return the very same QImage,
 * recognised by its cacheKey. A change to any one field must give a different image. For round
 * shapes, the corner radius must not count.
 */
#include "kit/ui/shadow_cache.h"

#include <gtest/gtest.h>

#include <QColor>
#include <functional>

using kit::ui::shadowImage;
using kit::ui::ShadowKey;

namespace {

ShadowKey baseKey() {
    // The reference key that every case copies and changes in one field.
    return {QSizeF(60, 40), 8, false, 6, 1, QColor(0, 255, 255, 150).rgba64()};
}

}  // namespace

TEST(ShadowCache, EqualKeysShareOneImage) {
    const kit::ui::ShadowImage first = shadowImage(baseKey());
    const kit::ui::ShadowImage second = shadowImage(baseKey());
    ASSERT_FALSE(first.image.isNull());
    // Equal cacheKeys show that the second call returned the stored image instead of building a
    // new one.
    EXPECT_EQ(first.image.cacheKey(), second.image.cacheKey()) << "blurred again";
    EXPECT_EQ(first.origin, second.origin);
}

TEST(ShadowCache, EveryPartOfTheKeyGivesItsOwnImage) {
    struct Case {
        const char* name;
        std::function<void(ShadowKey&)> change;
    };
    const Case cases[] = {
        {"width", [](ShadowKey& k) { k.size.setWidth(61); }},
        {"height", [](ShadowKey& k) { k.size.setHeight(41); }},
        {"corner radius", [](ShadowKey& k) { k.cornerRadius = 2; }},
        {"round", [](ShadowKey& k) { k.round = true; }},
        {"blur", [](ShadowKey& k) { k.blur = 12; }},
        {"spread", [](ShadowKey& k) { k.spread = 4; }},
        {"colour", [](ShadowKey& k) { k.color = QColor(255, 0, 255, 150).rgba64(); }},
        {"opacity", [](ShadowKey& k) { k.color = QColor(0, 255, 255, 60).rgba64(); }},
    };
    const QImage base = shadowImage(baseKey()).image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShadowKey key = baseKey();
        c.change(key);
        const QImage changed = shadowImage(key).image;
        EXPECT_NE(changed.cacheKey(), base.cacheKey());
        // Both the image identity and the pixels must differ, so a changed field cannot reuse the
        // base's pixels.
        EXPECT_NE(changed, base) << "the pixels of another key";
        // Asking for the base again still gives the base's pixels.
        EXPECT_EQ(shadowImage(baseKey()).image, base);
    }
}

TEST(ShadowCache, ACircleIgnoresTheCornerRadius) {
    ShadowKey a = baseKey();
    a.round = true;
    a.cornerRadius = 3;
    ShadowKey b = a;
    b.cornerRadius = 20;
    // Radii 3 and 20 on a round shape must map to one cached image.
    EXPECT_EQ(shadowImage(a).image.cacheKey(), shadowImage(b).image.cacheKey());
}
