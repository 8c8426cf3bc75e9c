/*
 * Binds a derived table's entry points to a plug-in library and reports calls that reach an empty
 * one. Each EntryPointSlot adds itself to its table when it is constructed, so slots_ lists them
 * in member declaration order. load() walks that list and resolves each name through Library, and
 * unload() clears every slot before the library is released. releaseLibrary() runs the plug-in's
 * unload hook only while this table is the file's sole holder, then drops the hold. Every row goes
 * through report(), which falls back to stderr when no sink is set or the sink throws.
 */
#include "platform/os/PluginLibrary.h"

#include <cerrno>
#include <cstdio>
#include <exception>

namespace platform::os {

EntryPointSlot::EntryPointSlot(EntryPointTable& table, const char* name) : table_(table), name_(name) {
    // The slot registers from its own constructor, so the table base must already be constructed;
    // that holds because the slots are members of a class derived from it.
    table.slots_.push_back(this);
}

void EntryPointSlot::reportEmptyCall() const {
    table_.reportEmptyCall(*this);
}

EntryPointTable::EntryPointTable(QString unit, QString kind, PluginErrorSink sink, int emptyCallCriticality)
    : unit_(std::move(unit)), kind_(std::move(kind)), sink_(std::move(sink)),
      emptyCallCriticality_(emptyCallCriticality) {}

EntryPointTable::~EntryPointTable() {
    // The entry points, members of the derived table, are gone already: only the library is let go.
    releaseLibrary();
}

bool EntryPointTable::load(const QString& storedName) {
    // Releasing first means a reload never leaves pointers bound into the library being replaced,
    // and the old library's hook may run here.
    unload();
    lastStoredName_ = storedName;
    errorCode_ = 0;
    errorString_.clear();
    if (!library_.load(storedName)) {
        errorCode_ = library_.errorCode();
        errorString_ = library_.errorString();
        return false;
    }
    for (EntryPointSlot* slot : slots_) {
        // errno is cleared for each slot so missingEntryPoint() gets 0, not a value left from an
        // earlier call, when resolve() fails without setting it.
        errno = 0;
        slot->function_ = library_.resolve(slot->name());
        // A missing export stays nullptr, so calling it writes a row and gives the failure value;
        // load() still returns true.
        if (!slot->function_)
            missingEntryPoint(slot->name(), errno);
    }
    return true;
}

void EntryPointTable::unload() {
    for (EntryPointSlot* slot : slots_)
        slot->function_ = nullptr;
    releaseLibrary();
}

void EntryPointTable::releaseLibrary() {
    // With nothing held there is nothing to release, so the destructor after a failed load does
    // nothing more.
    if (!library_.isLoaded())
        return;
    // The hook runs only when no one else in the process still uses the library.
    if (library_.isSoleHolder())
        runUnloadHook();
    // The hold is dropped only after the hook has returned, so the hook's code is still mapped
    // while it runs.
    library_.unload();
}

void EntryPointTable::runUnloadHook() {
    using Hook = void (*)();
    // The hook is looked up directly in the library, not through the slots, so it need not be
    // declared in the table.
    const auto hook = reinterpret_cast<Hook>(library_.resolve(kPluginUnloadHook));
    if (!hook)
        return; // the hook is optional
    // A plug-in's hook runs inside its entry guard; this only keeps a faulty one from taking the host down.
    try {
        hook();
    } catch (const std::exception& e) {
        report(QString::fromLatin1(kPluginUnloadHook),
               QStringLiteral("The %1 plug-in \"%2\" failed while it was being unloaded: %3")
                   .arg(kind_, lastStoredName_, QString::fromUtf8(e.what())),
               3);
    } catch (...) {
        report(QString::fromLatin1(kPluginUnloadHook),
               QStringLiteral("The %1 plug-in \"%2\" failed while it was being unloaded.")
                   .arg(kind_, lastStoredName_),
               3);
    }
}

QFunctionPointer EntryPointTable::locate(const char* name) {
    return library_.isLoaded() ? library_.resolve(name) : nullptr;
}

// The base ignores missing exports; a derived table overrides this to report them.
void EntryPointTable::missingEntryPoint(const char* /*name*/, int /*code*/) {}

void EntryPointTable::report(const QString& routine, const QString& message, int criticality) const {
    try {
        // An empty sink falls through to stderr exactly like one that throws.
        if (sink_) {
            sink_(PluginError{unit_, routine, message, criticality});
            return;
        }
    } catch (...) {
        // The sink failed: the row goes to stderr below.
    }
    std::fprintf(stderr, "%s.%s: %s\n", qPrintable(unit_), qPrintable(routine), qPrintable(message));
}

void EntryPointTable::reportEmptyCall(const EntryPointSlot& slot) const {
    const QString name = QString::fromLatin1(slot.name());
    QString reason;
    // Three cases: loaded but without the export; nothing ever named; or a named load that failed
    // or was unloaded. lastStoredName_ survives unload(), so after unloading "X.dll" the reason
    // still names "X.dll".
    if (library_.isLoaded())
        reason = QStringLiteral("the plug-in \"%1\" does not export it").arg(lastStoredName_);
    else if (lastStoredName_.isEmpty())
        reason = QStringLiteral("no %1 plug-in is loaded").arg(kind_);
    else
        reason = QStringLiteral("the %1 plug-in \"%2\" is not loaded").arg(kind_, lastStoredName_);
    report(
        name,
        QStringLiteral("The %1 entry point \"%2\" cannot be called: %3. Check the %1 plug-in chosen in the "
                       "system set-up and that its file is in the program folder.")
            .arg(kind_, name, reason),
        emptyCallCriticality_);
}

} // namespace platform::os
