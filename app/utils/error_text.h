#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// A failure the application raises with a sentence of its own (the M3U
// parser, the synchronisation, the series repository, the login screens).
// what() is the English sentence.
class AppError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a screen shows a failure: an AppError reads "Exception: " and its
// sentence; the HTTP, database and other failures show their own text.
QString errorText(const std::exception_ptr& error);
