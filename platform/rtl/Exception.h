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

} // namespace platform
