#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <functional>
#include <stdexcept>

#include "app/models/json_members.h"

// A reply body could not be decoded as JSON.
class JsonSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every reply body is read with simdjson by one rule: member texts keep a
// number's own digits ("4.50" stays "4.50", an id beyond 2^53 keeps every
// digit). All readers are pure: safe on a worker thread.

// Calls onObject for every element of the top-level array that is a JSON
// object, in order, and onOther with the type name ("number", "array", ...)
// of every other element. Returns the type name of the top-level value:
// "array" for a list; any other value gives no call. Throws JsonSyntaxError
// when the text is not JSON.
QString forEachListElement(const QByteArray& text,
                           const std::function<void(const JsonMembers&)>& onObject,
                           const std::function<void(const QString&)>& onOther);

// forEachListElement that skips the elements that are not objects.
void forEachArrayObject(const QByteArray& text,
                        const std::function<void(const JsonMembers&)>& onObject);

// One shared copy of each text that recurs across a list (category ids,
// file extensions, ratings), so that a hundred thousand records do not each
// hold their own.
class RepeatedTexts {
public:
    QString operator()(const QString& text) {
        const auto found = _texts.constFind(text);
        if (found != _texts.constEnd()) return *found;
        _texts.insert(text);
        return text;
    }

private:
    QSet<QString> _texts;
};

// A small reply body decoded whole, for the details maps and the portal
// reply. Numbers are held as texts of their own digits, so whoever reads a
// member as text gets what the reply said; objects, arrays, texts, booleans
// and null keep their kind.
struct DecodedJson {
    QJsonValue value;
    // Of the top-level value: "object", "array", "string", "number",
    // "boolean" or "null".
    QString type;
};

// Any JSON value is accepted at the top, scalars included. Throws
// JsonSyntaxError.
DecodedJson decodeJson(const QByteArray& text);
