#pragma once

#include "app/models/json_members.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <stdexcept>

// A reply body could not be decoded as JSON.
class JsonSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes a stream-list body with simdjson and calls onObject for every
// element of the top-level array that is a JSON object, in order; other
// elements are skipped. A top-level value that is not an array gives no call.
// Member texts keep a number's own digits ("4.50" stays "4.50"). Throws
// JsonSyntaxError when the text is not JSON. Pure: safe on a worker thread.
void forEachArrayObject(const QByteArray& text,
                        const std::function<void(const JsonMembers&)>& onObject);

// Decodes a small reply body on the calling thread with Qt's JSON reader; any
// JSON value is accepted at the top, scalars included. Throws JsonSyntaxError.
QJsonValue decodeJson(const QByteArray& text);

// The name of a JSON value's type as error messages give it: "array",
// "object", "string", "number", "boolean" or "null".
QString jsonTypeName(const QJsonValue& value);
