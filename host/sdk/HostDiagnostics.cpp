#include "host/sdk/HostDiagnostics.h"

namespace host {

namespace {
// The innermost scope of each thread: a scope is a stack object of the thread that opens
// it, so this pointer is never shared between threads.
thread_local DiagnosticsScope* tCurrentScope = nullptr;
}  // namespace

DiagnosticsScope::DiagnosticsScope(bool echo_warnings)
    : mEcho(echo_warnings), mOuter(tCurrentScope) {
    tCurrentScope = this;
}

DiagnosticsScope::~DiagnosticsScope() {
    tCurrentScope = mOuter;
}

DiagnosticsScope* DiagnosticsScope::Current() {
    return tCurrentScope;
}

}  // namespace host
