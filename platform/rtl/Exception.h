#pragma once
// The platform's base exception: a message, as the original's exception classes carried.

#include <QString>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <string>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// The class name of an exception as a message names it ("EConvertError", "bad_alloc"): the dynamic type,
// demangled, without its namespaces.
QString exceptionClassName(const std::exception& e);

// What a user is told of an exception caught anywhere: its message; lack of memory and an exception of
// unknown kind in a sentence of their own.
QString exceptionReason(const std::exception_ptr& error);

} // namespace platform
