#pragma once

#include "runtime/include/tavrin_message_channel.h"

#include <QMetaType>
#include <QVariant>

#include <optional>

namespace tavrin::plugins {

inline constexpr const char* invalidArgumentCode = "INVALID_ARGUMENT";

// Arguments arrive as QVariant from application code; a wrong type is the
// caller's error and is answered as such, never guessed at.
inline std::optional<bool> boolArgument(const QVariant& value) {
    if (value.typeId() != QMetaType::Bool) return std::nullopt;
    return value.toBool();
}

inline std::optional<double> numberArgument(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

inline void replyInvalidArgument(const runtime::MethodReply& reply, const QString& method, const QString& expected) {
    reply.error(invalidArgumentCode, QStringLiteral("%1 expects %2").arg(method, expected));
}

}  // namespace tavrin::plugins
