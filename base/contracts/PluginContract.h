#pragma once
// What every plug-in library shares at its C boundary, whatever its kind: the short string (ShortString.h),
// the library's unload hook, and a string list that the caller creates and owns.
//
// Rules of the boundary: plain extern "C" functions with the system's export names; arguments are
// ShortString pointers (the callee copies, never keeps them), int32_t, uint8_t, one-byte bool and double;
// no exception ever leaves an entry point (each one runs inside the entry guard, EntryGuard.h, and gives
// its failure value instead).

#include "base/contracts/ShortString.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>

// Every entry point is exported from its plug-in, whatever visibility the plug-in builds with.
#define VENTRIX_PLUGIN_EXPORT __attribute__((visibility("default")))

extern "C" {

// A string list owned by the caller. The callee clears it and adds entries through the two functions,
// so no container type of either side crosses the boundary.
struct TStringListRef {
    void* owner;
    void (*Clear)(void* owner);
    void (*Add)(void* owner, const ShortString* text);
};

// Optional export of every plug-in: the loader calls it once before it releases the library, so the
// plug-in stops its timers, closes its ports and frees its data modules whatever the host did before.
VENTRIX_PLUGIN_EXPORT void VentrixPlugin_Unload();
using TVentrixPlugin_Unload = decltype(&VentrixPlugin_Unload);

} // extern "C"

namespace ventrix {

// The caller's side of a TStringListRef: a QStringList that the callee fills.
inline TStringListRef stringListRef(QStringList& list) {
    return TStringListRef{&list, [](void* owner) { static_cast<QStringList*>(owner)->clear(); },
                          [](void* owner, const ShortString* text) {
                              static_cast<QStringList*>(owner)->append(corvel::fromShortString(text));
                          }};
}

// The callee's side: replaces the caller's entries by texts. A null reference or one without its two
// functions is left alone.
inline void fillStringList(const TStringListRef* list, const QStringList& texts) {
    if (!list || !list->Clear || !list->Add)
        return;
    list->Clear(list->owner);
    for (const QString& text : texts) {
        const ShortString entry = corvel::toShortString(text);
        list->Add(list->owner, &entry);
    }
}

} // namespace ventrix
