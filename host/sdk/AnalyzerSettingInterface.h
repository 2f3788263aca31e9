// Settings dialog controls that an analyzer's settings record creates and lends to the
// host. They bring their own allocation operators, so that they are created and deleted
// by the host library's allocator whatever module calls new and delete.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/types/AnalyzerTypes.h"

enum AnalyzerInterfaceTypeId {
    INTERFACE_BASE = 0,
    INTERFACE_CHANNEL = 1,
    INTERFACE_NUMBER_LIST = 2,
};

class AnalyzerSettingInterface {
  public:
    AnalyzerSettingInterface();
    virtual ~AnalyzerSettingInterface();
    AnalyzerSettingInterface(const AnalyzerSettingInterface&) = delete;
    AnalyzerSettingInterface& operator=(const AnalyzerSettingInterface&) = delete;

    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    virtual AnalyzerInterfaceTypeId GetType() const { return INTERFACE_BASE; }

    void SetTitleAndTooltip(const char* title, const char* tooltip);
    const char* GetTitle() const { return mTitle.c_str(); }
    const char* GetToolTip() const { return mTooltip.c_str(); }

    // Host side: called from the destructor, so the host can see when a control goes.
    void SetDestroyObserver(std::function<void(const AnalyzerSettingInterface*)> observer);

  private:
    std::string mTitle;
    std::string mTooltip;
    std::function<void(const AnalyzerSettingInterface*)> mDestroyObserver;
};

// Chooser of a captured line; None (the undefined channel) only where allowed.
class AnalyzerSettingInterfaceChannel : public AnalyzerSettingInterface {
  public:
    AnalyzerInterfaceTypeId GetType() const override { return INTERFACE_CHANNEL; }

    Channel GetChannel() const { return mChannel; }
    void SetChannel(const Channel& channel) { mChannel = channel; }
    bool GetSelectionOfNoneIsAllowed() const { return mNoneAllowed; }
    void SetSelectionOfNoneIsAllowed(bool allowed) { mNoneAllowed = allowed; }

  private:
    Channel mChannel;
    bool mNoneAllowed = false;
};

// A drop-down list of numbered entries. The list copies the names and tooltips it is given.
class AnalyzerSettingInterfaceNumberList : public AnalyzerSettingInterface {
  public:
    AnalyzerInterfaceTypeId GetType() const override { return INTERFACE_NUMBER_LIST; }

    double GetNumber() const { return mNumber; }
    void SetNumber(double number) { mNumber = number; }

    void AddNumber(double number, const char* str, const char* tooltip);
    void ClearNumbers() { mEntries.clear(); }
    U32 GetListboxNumbersCount() const { return static_cast<U32>(mEntries.size()); }
    double GetListboxNumber(U32 index) const { return mEntries.at(index).number; }
    const char* GetListboxString(U32 index) const { return mEntries.at(index).name.c_str(); }
    const char* GetListboxTooltip(U32 index) const { return mEntries.at(index).tooltip.c_str(); }

  private:
    struct Entry {
        double number;
        std::string name;
        std::string tooltip;
    };
    std::vector<Entry> mEntries;
    double mNumber = 0.0;
};
