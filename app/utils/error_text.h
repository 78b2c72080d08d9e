#pragma once

#include <QString>
#include <exception>

// How a screen shows a failure: a sentence the application raised itself
// (the M3U parser, the synchronisation, the series repository) reads
// "Exception: " and the sentence; the HTTP, database and other failures
// show their own text.
QString errorText(const std::exception_ptr& error);
