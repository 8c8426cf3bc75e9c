#include "app/TerminationSignals.h"

#include "platform/os/Termination.h"
#include "platform/ui/Responder.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace qvnw {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int signalPipe[2] = {-1, -1};

void onPosixSignal(int sig) {
    // Only async-signal-safe work here; the event loop does the rest.
    // Long work that keeps the event loop waiting (a table rebuild at start) polls the request and stops.
    if (platform::os::noteTerminationRequest()) {
        // Asked again while the first request is still being served: end now.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal) {
    platform::os::clearTerminationRequest();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return; // without the pipe the default handlers stay: the program still ends
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [onSignal = std::move(onSignal)] {
                         char byte;
                         [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
                         platform::ui::endPrompts();
                         onSignal();
                     });
    struct sigaction action {};
    action.sa_handler = onPosixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &action, &previous_[i]);
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (!installed_)
        return;
    for (int i = 0; i < 3; ++i)
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    notifier_.reset();
    for (int& fd : signalPipe) {
        ::close(fd);
        fd = -1;
    }
}

bool TerminationSignals::requested() {
    return platform::os::terminationRequested();
}

} // namespace qvnw
