#pragma once

#include <QtGlobal>
#include <limits>

namespace kit::storage {

// Id of a record that has not been stored yet: the database assigns the next
// free id on insert and writes it back into the record.
inline constexpr qint64 kAutoIncrement = std::numeric_limits<qint64>::min();

}  // namespace kit::storage
