/*
 * Turns a caught exception into the words a user or a log sees: a class name without namespaces,
 * or a reason sentence.
 */
#include "platform/rtl/Exception.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <new>
#include <typeinfo>

namespace platform {

QString exceptionClassName(const std::exception& e) {
    const char* mangled = typeid(e).name();
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // When demangling fails (status not 0), the raw type name is used as it stands.
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    // The last "::" outside template arguments and parentheses ("(anonymous namespace)") ends the scope.
    qsizetype start = 0;
    int depth = 0;
    // Example: "platform::EConvertError" has its last top-level "::" at index 8, so start becomes
    // 10 and the result is "EConvertError".
    for (qsizetype i = 0; i + 1 < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'<' || c == u'(')
            ++depth;
        else if (c == u'>' || c == u')')
            --depth;
        else if (depth == 0 && c == u':' && name[i + 1] == u':')
            start = i + 2;
    }
    return name.mid(start);
}

QString exceptionReason(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("There was not enough memory. Close other programs and windows.");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An error of unknown kind.");
    }
}

} // namespace platform
