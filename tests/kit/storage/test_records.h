/*
 * Defines three record types for the storage tests, with schemas and RecordAdapter specialisations
 * that map each field to a property ordinal. In each adapter, write and read use ordinals that
 * match the position of the property in its schema's property list, so Item's label is 0 and url
 * is 4. Tagged gets its schema from a mutable static, so a test must assign currentTaggedSchema
 * before opening a database for the change to count. Probe takes its ordinals from another mutable
 * static, so a test can make write or read touch any ordinal, in range or not.
 */
#pragma once

// Record types of the storage tests: Item uses every property type and an
// index; Tagged carries a unique index (replacing or not).

#include "kit/storage/object_db.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace storage_test {

using kit::storage::CollectionSchema;
using kit::storage::IndexPart;
using kit::storage::IndexSchema;
using kit::storage::IndexType;
using kit::storage::PropertyType;

// The field comments give the property ordinal each field is written to and read from. The
// optional fields keep absence through a round trip.
struct Item {
    qint64 id = kit::storage::kAutoIncrement;
    std::optional<QString> label;   // 0
    bool flag = false;              // 1
    std::optional<qint64> amount;   // 2
    std::optional<QDateTime> when;  // 3
    QString url;                    // 4

    // The defaulted equality compares every member, id included.
    bool operator==(const Item&) const = default;
};

// Built once on first call and shared by reference. The property order here fixes the ordinals the
// adapter passes to RowWriter and Row.
inline const CollectionSchema& itemSchema() {
    static const CollectionSchema schema{
        QStringLiteral("Item"),
        {{QStringLiteral("label"), PropertyType::String},
         {QStringLiteral("flag"), PropertyType::Bool},
         {QStringLiteral("amount"), PropertyType::Long},
         {QStringLiteral("when"), PropertyType::DateTime},
         {QStringLiteral("url"), PropertyType::String}},
        {IndexSchema{QStringLiteral("url_label"),
                     {IndexPart{QStringLiteral("url"), IndexType::Hash, true},
                      IndexPart{QStringLiteral("label"), IndexType::Hash, false}}}},
    };
    return schema;
}

struct Tagged {
    qint64 id = kit::storage::kAutoIncrement;
    QString tag;
    QString note;
};

// Builds a fresh schema on each call. Note is property 0 and tag is property 1, and the one-part
// index gets two extra flags, the last taken from replace.
inline CollectionSchema taggedSchema(bool replace) {
    return CollectionSchema{
        QStringLiteral("Tagged"),
        {{QStringLiteral("note"), PropertyType::String},
         {QStringLiteral("tag"), PropertyType::String}},
        {IndexSchema{QStringLiteral("tag"),
                     {IndexPart{QStringLiteral("tag"), IndexType::Value, false}},
                     true,
                     replace}},
    };
}

// The schema the Tagged adapter reports; a test sets it before opening.
inline CollectionSchema& currentTaggedSchema() {
    // Starts as the non-replacing variant. An assignment lasts for the rest of the process, so a
    // test that changes it affects later tests unless it resets it.
    static CollectionSchema schema = taggedSchema(false);
    return schema;
}

// A record whose adapter touches the property ordinal the test chooses.
struct Probe {
    qint64 id = kit::storage::kAutoIncrement;
    QString text;
};

// The ordinal the Probe adapter passes to setString on write and to getString on read. Both start
// at 0, the only property probeSchema declares.
struct ProbeOrdinals {
    int write = 0;
    int read = 0;
};

// Process-wide, like currentTaggedSchema, so an ordinal a test changes stays changed for the tests
// after it.
inline ProbeOrdinals& probeOrdinals() {
    static ProbeOrdinals ordinals;
    return ordinals;
}

inline const CollectionSchema& probeSchema() {
    // One string property and an empty index list.
    static const CollectionSchema schema{
        QStringLiteral("Probe"), {{QStringLiteral("text"), PropertyType::String}}, {}};
    return schema;
}

}  // namespace storage_test

// Maps Item's fields to ordinals 0 to 4 in schema order. read() never assigns id, so the returned
// item keeps the default kAutoIncrement.
template <>
struct kit::storage::RecordAdapter<storage_test::Item> {
    static const CollectionSchema& schema() { return storage_test::itemSchema(); }
    static qint64 id(const storage_test::Item& item) { return item.id; }
    static void setId(storage_test::Item& item, qint64 id) { item.id = id; }
    static void write(const storage_test::Item& item, RowWriter& row) {
        row.setString(0, item.label);
        row.setBool(1, item.flag);
        row.setLong(2, item.amount);
        row.setDateTime(3, item.when);
        row.setString(4, item.url);
    }
    static storage_test::Item read(const Row& row) {
        storage_test::Item item;
        item.label = row.getString(0);
        // An absent flag or url reads back as false or an empty QString, so unlike the optional
        // fields these two lose absence on a round trip.
        item.flag = row.getBool(1).value_or(false);
        item.amount = row.getLong(2);
        item.when = row.getDateTime(3);
        item.url = row.getString(4).value_or(QString());
        return item;
    }
};

template <>
struct kit::storage::RecordAdapter<storage_test::Tagged> {
    // Returns whatever the mutable static holds when schema() is called, so the schema seen
    // depends on the order of the test's assignment and the call.
    static const CollectionSchema& schema() { return storage_test::currentTaggedSchema(); }
    static qint64 id(const storage_test::Tagged& t) { return t.id; }
    static void setId(storage_test::Tagged& t, qint64 id) { t.id = id; }
    static void write(const storage_test::Tagged& t, RowWriter& row) {
        row.setString(0, t.note);
        row.setString(1, t.tag);
    }
    static storage_test::Tagged read(const Row& row) {
        storage_test::Tagged t;
        t.note = row.getString(0).value_or(QString());
        t.tag = row.getString(1).value_or(QString());
        return t;
    }
};

template <>
struct kit::storage::RecordAdapter<storage_test::Probe> {
    static const CollectionSchema& schema() { return storage_test::probeSchema(); }
    static qint64 id(const storage_test::Probe& p) { return p.id; }
    static void setId(storage_test::Probe& p, qint64 id) { p.id = id; }
    static void write(const storage_test::Probe& p, RowWriter& row) {
        // The ordinal the test chose goes straight to the writer unchecked; the same holds for
        // read below.
        row.setString(storage_test::probeOrdinals().write, p.text);
    }
    static storage_test::Probe read(const Row& row) {
        storage_test::Probe p;
        p.text = row.getString(storage_test::probeOrdinals().read).value_or(QString());
        return p;
    }
};
