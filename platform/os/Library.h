#pragma once
// A plug-in library named by data ("QVNDLog_RT6000.dll"): only a bare file name is accepted, its ".dll" is
// replaced by ".so" and the file is matched ignoring case in the program folder. Callers compose the
// user's message from errorCode() and errorString().
//
// Every Library object of the process that loads one file shares one hold on it, counted here: the file
// is unloaded only when the last of them lets go, so one holder's unload never pulls the code from under
// another's entry points.

#include <QLibrary>
#include <QString>
#include <memory>

namespace platform::os {

class Library {
public:
    Library() = default;
    // Unloads what this object loaded.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads the library named storedName from the program folder, unloading any library loaded before.
    // False on failure, with errorCode() and errorString() set; a name that is not a bare file name is
    // refused without looking at the file system.
    bool load(const QString& storedName);
    // The entry point, or nullptr (errorString() says why).
    QFunctionPointer resolve(const char* symbol);
    template <typename Function> Function resolveAs(const char* symbol) {
        return reinterpret_cast<Function>(resolve(symbol));
    }
    // Releases this object's hold; the system unloads the file when no one else holds it.
    void unload();
    bool isLoaded() const { return loaded_; }
    // True while this object is the only one in the process that holds its file loaded.
    bool isSoleHolder() const;
    // errno at the last failure; 0 when the system gave none.
    int errorCode() const { return errorCode_; }
    QString errorString() const { return errorString_; }
    // The file loaded (or last tried).
    QString fileName() const { return fileName_; }

    // The process's shared hold on one file (Library.cpp).
    struct Hold;

    // True for a plain file name: no "/" or "\", no "..", no drive, not empty.
    static bool isBareFileName(const QString& name);
    // "QVNFilter.DLL" -> "QVNFilter.so"; a name without an extension gets ".so".
    static QString platformFileName(const QString& storedName);

private:
    void fail(int code, const QString& text);

    std::shared_ptr<Hold> hold_;
    QString fileName_;
    bool loaded_ = false;
    int errorCode_ = 0;
    QString errorString_;
};

} // namespace platform::os
