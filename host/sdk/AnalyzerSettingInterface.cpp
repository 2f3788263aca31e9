/*
 * Stores the texts of settings controls, turning null into an empty string, and reports a
 * control's destruction to its observer.
 */
#include "host/sdk/AnalyzerSettingInterface.h"

#include <new>

AnalyzerSettingInterface::AnalyzerSettingInterface() = default;

AnalyzerSettingInterface::~AnalyzerSettingInterface() {
    // The derived part is already gone here, so GetType answers INTERFACE_BASE and the observer
    // must not cast the pointer to a derived control.
    if (mDestroyObserver) mDestroyObserver(this);
}

void* AnalyzerSettingInterface::operator new(std::size_t size) {
    return ::operator new(size);
}

void AnalyzerSettingInterface::operator delete(void* p) {
    ::operator delete(p);
}

void AnalyzerSettingInterface::SetTitleAndTooltip(const char* title, const char* tooltip) {
    mTitle = title ? title : "";
    mTooltip = tooltip ? tooltip : "";
}

void AnalyzerSettingInterface::SetDestroyObserver(
    std::function<void(const AnalyzerSettingInterface*)> observer) {
    mDestroyObserver = std::move(observer);
}

void AnalyzerSettingInterfaceNumberList::AddNumber(double number, const char* str,
                                                   const char* tooltip) {
    // Entries keep the order of the calls and equal numbers are not merged.
    mEntries.push_back({number, str ? str : "", tooltip ? tooltip : ""});
}
