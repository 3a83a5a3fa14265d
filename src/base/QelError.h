#pragma once

#include <QString>

#include <stdexcept>

// The program's general exception: an operation that cannot go on stops with a Polish
// message for the user and, where the failing routine defines one, a numeric code.
// Calculation and validation findings never use it: they go to error lists.
class EQelError : public std::runtime_error {
public:
    explicit EQelError(const QString& message, int code = 0);

    const QString& message() const { return m_message; }
    int code() const { return m_code; }

private:
    QString m_message;
    int m_code;
};

// A conversion from a floating-point value that does not fit the 64-bit target.
// The Windows run-time raised here; in C++ the conversion is silently undefined,
// so every conversion checks its range and throws this instead.
class EQelOverflow : public EQelError {
public:
    EQelOverflow();
};

// Ends the caller's operation without a message: the user chose to stop, or a value could
// not be taken. Whoever runs an operation on behalf of the user catches it and shows nothing.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
