#pragma once
// The one loader of every kind of plug-in. A table of entry points (a class derived from
// EntryPointTable, one EntryPoint member per export) loads a library named by data through Library (bare
// file name, ".dll" -> ".so", matched ignoring case in the program folder) and binds every member by its
// exact export name, in declaration order.
//
// Safety: after unload() or a failed load every entry point is empty, and calling an empty one writes a
// row through the host's error sink and gives the entry point's failure value; it never jumps into a
// library that is gone. Before the last hold of a library in the process is released, its optional
// unload hook (export "VentrixPlugin_Unload") runs, so the plug-in stops its timers, closes its ports and
// frees its data modules.

#include "platform/os/Library.h"

#include <QString>
#include <functional>
#include <type_traits>
#include <vector>

namespace platform::os {

// The optional export that a plug-in's unload hook has.
inline constexpr char kPluginUnloadHook[] = "VentrixPlugin_Unload";

// One row for the host's error log: what failed, where, and how loudly.
struct PluginError {
    QString unit;
    QString routine;
    QString message;
    int criticality = 3;
};
using PluginErrorSink = std::function<void(const PluginError&)>;

class EntryPointTable;

// One entry point of a table, whatever its type.
class EntryPointSlot {
public:
    EntryPointSlot(const EntryPointSlot&) = delete;
    EntryPointSlot& operator=(const EntryPointSlot&) = delete;

    const char* name() const { return name_; }
    bool bound() const { return function_ != nullptr; }

protected:
    EntryPointSlot(EntryPointTable& table, const char* name);
    ~EntryPointSlot() = default;
    // Writes the row of a call of this entry point while it is empty.
    void reportEmptyCall() const;

    QFunctionPointer function_ = nullptr;

private:
    friend class EntryPointTable;
    EntryPointTable& table_;
    const char* name_;
};

template <typename Function> class EntryPoint;

// An entry point of type R (*)(A...): callable like the function; while empty a call gives failure.
template <typename R, typename... A> class EntryPoint<R (*)(A...)> final : public EntryPointSlot {
    using Failure = std::conditional_t<std::is_void_v<R>, bool, R>;

public:
    EntryPoint(EntryPointTable& table, const char* name, Failure failure = Failure{})
        : EntryPointSlot(table, name), failure_(failure) {}

    R operator()(A... args) const {
        if (!function_) {
            reportEmptyCall();
            if constexpr (std::is_void_v<R>)
                return;
            else
                return failure_;
        }
        return reinterpret_cast<R (*)(A...)>(function_)(args...);
    }

private:
    Failure failure_;
};

class EntryPointTable {
public:
    // unit names the host unit in the rows; kind names the plug-in for the user ("datalogger").
    // emptyCallCriticality is the criticality of the row of a call of an empty entry point.
    EntryPointTable(QString unit, QString kind, PluginErrorSink sink, int emptyCallCriticality = 3);
    virtual ~EntryPointTable();
    EntryPointTable(const EntryPointTable&) = delete;
    EntryPointTable& operator=(const EntryPointTable&) = delete;

    // Releases any library held before, loads storedName and binds every entry point; an export the
    // library lacks stays empty and is told to missingEntryPoint(). False when the library could not be
    // loaded: nothing is bound, errorCode() and errorString() say why.
    bool load(const QString& storedName);
    // Empties every entry point, runs the library's unload hook when this is the process's last hold of
    // it, and releases the library. Nothing happens when none is loaded.
    void unload();
    bool isLoaded() const { return library_.isLoaded(); }
    // errno of the last failed load (0 when the system gave none) and what the loader knows of it.
    int errorCode() const { return errorCode_; }
    QString errorString() const { return errorString_; }
    QString fileName() const { return library_.fileName(); }

    // The export of the loaded library, or nullptr (also when none is loaded).
    QFunctionPointer locate(const char* name);
    // The entry points in binding order.
    const std::vector<EntryPointSlot*>& entryPoints() const { return slots_; }

    const QString& unit() const { return unit_; }

protected:
    // A library that load() bound lacks the export name; code is errno then (0 when unknown).
    virtual void missingEntryPoint(const char* name, int code);
    // Writes one row through the host's sink; a sink that throws is answered by stderr.
    void report(const QString& routine, const QString& message, int criticality) const;

private:
    friend class EntryPointSlot;
    void reportEmptyCall(const EntryPointSlot& slot) const;
    void releaseLibrary();
    void runUnloadHook();

    QString unit_;
    QString kind_;
    PluginErrorSink sink_;
    int emptyCallCriticality_;
    Library library_;
    std::vector<EntryPointSlot*> slots_;
    int errorCode_ = 0;
    QString errorString_;
    // The load that the last failure or unload ended, for the row of an empty call.
    QString lastStoredName_;
};

} // namespace platform::os
