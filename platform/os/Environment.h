#pragma once
// An environment variable set for a scope: what a tool or a test that builds a world of its own (TEMP,
// configuration folders) sets, and puts back as it was when the scope ends.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace platform::os {

// Sets (or with nullopt, removes) one environment variable and restores the old state on destruction.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QString>& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

} // namespace platform::os
