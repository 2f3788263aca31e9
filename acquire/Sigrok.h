// What every part of the acquisition shares of libsigrok: its context, owned references
// to its values, its lists walked as vectors, and its errors in the program's terms.
#pragma once

#include <glib.h>
#include <libsigrok/libsigrok.h>

#include <memory>
#include <string>
#include <vector>

namespace acquire {

// libsigrok's context, made quiet: the program says what went wrong in its own words.
class SigrokContext {
  public:
    SigrokContext();
    ~SigrokContext();
    SigrokContext(const SigrokContext&) = delete;
    SigrokContext& operator=(const SigrokContext&) = delete;
    sr_context* Get() const { return mContext; }

  private:
    sr_context* mContext = nullptr;
};

struct VariantUnref {
    void operator()(GVariant* value) const {
        if (value != nullptr) g_variant_unref(value);
    }
};
// A value held by reference (floating references are sunk when taken).
using Variant = std::unique_ptr<GVariant, VariantUnref>;
inline Variant TakeVariant(GVariant* value) {
    return Variant(value != nullptr ? g_variant_ref_sink(value) : nullptr);
}

template <typename T>
std::vector<T*> ListItems(const GSList* list) {
    std::vector<T*> items;
    for (const GSList* at = list; at != nullptr; at = at->next) items.push_back(static_cast<T*>(at->data));
    return items;
}

// A key's id as the command line names it ("samplerate"), or its number.
std::string KeyId(uint32_t key);
// The device's driver name and connection, as messages name it: "demo", "fx2lafw (1.5)".
std::string DeviceName(const sr_dev_inst* device);

// CaptureError(Malformed): what the user can fix on the command line (status 2).
[[noreturn]] void ThrowRefused(const std::string& message);
// CaptureError(Io): the device failed (status 1).
[[noreturn]] void ThrowDeviceFailure(const std::string& message);
// "cannot ...: reason" with libsigrok's text for `code`.
std::string WithReason(const std::string& what, int code);

}  // namespace acquire
