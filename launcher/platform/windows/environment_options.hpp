/*
 * Keeps the option values in a reference-counted COM object whose method table is filled in by
 * hand. Callers hold only the face pointer that make returns, and each static method finds its
 * object again through self. Text leaves through copyOut as a fresh allocation and enters through
 * store as a private copy, so neither side depends on the other's memory. The object deletes
 * itself when release brings the count to zero.
 */
#pragma once
// The options the launcher hands to the runtime when it creates the browser environment: the
// browser switches (newer runtimes ignore WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS for a program
// run as administrator, but take the options' switches) and the oldest runtime version the
// window is written for. A COM object the runtime reads through its getters.
#include "platform/windows/webview2_com.hpp"

#include <cstring>
#include <string>

class environmentOptionsObject {
  public:
    // Starts with one reference, owned by the caller.
    static wv2::environmentOptions* make(std::wstring browserArguments,
                                         std::wstring targetVersion) {
        auto* object =
            new environmentOptionsObject(std::move(browserArguments), std::move(targetVersion));
        return &object->face_.face;
    }

  private:
    environmentOptionsObject(std::wstring arguments, std::wstring version)
        : arguments_(std::move(arguments)), targetVersion_(std::move(version)) {
        face_.face.table = &methods;
        face_.owner = this;
    }
    // The face must stay the first member: self casts a face pointer to this struct, which works
    // only while both share one address.
    struct outside {
        wv2::environmentOptions face;
        environmentOptionsObject* owner;
    };
    static environmentOptionsObject* self(wv2::environmentOptions* face) {
        return reinterpret_cast<outside*>(face)->owner;
    }

    // A copy the caller frees with CoTaskMemFree, as COM getters of text hand out.
    static HRESULT copyOut(const std::wstring& text, LPWSTR* out) {
        if (out == nullptr)
            return E_POINTER;
        // The extra character is the closing null, which c_str supplies to the copy: two
        // characters take (2 + 1) * 2 = 6 bytes with the 2-byte wchar_t of Windows.
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        if (*out == nullptr)
            return E_OUTOFMEMORY;
        std::memcpy(*out, text.c_str(), bytes);
        return S_OK;
    }
    static HRESULT store(std::wstring& field, LPCWSTR value) {
        // Null is stored as empty text, because assigning a null pointer to a wstring is
        // undefined.
        field = value != nullptr ? value : L"";
        return S_OK;
    }

    static HRESULT STDMETHODCALLTYPE queryInterface(wv2::environmentOptions* face, REFIID iid,
                                                    void** out) {
        if (out == nullptr)
            return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, wv2::iidEnvironmentOptions)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = face;
        // The pointer handed out counts as a new reference, which the receiver gives back through
        // release.
        addRef(face);
        return S_OK;
    }
    static ULONG STDMETHODCALLTYPE addRef(wv2::environmentOptions* face) {
        return static_cast<ULONG>(InterlockedIncrement(&self(face)->references_));
    }
    static ULONG STDMETHODCALLTYPE release(wv2::environmentOptions* face) {
        // The result is kept in a local because references_ can't be read once the object is
        // deleted, here or by another thread's release.
        const LONG left = InterlockedDecrement(&self(face)->references_);
        if (left == 0)
            delete self(face);
        return static_cast<ULONG>(left);
    }
    static HRESULT STDMETHODCALLTYPE getArguments(wv2::environmentOptions* face, LPWSTR* out) {
        return copyOut(self(face)->arguments_, out);
    }
    static HRESULT STDMETHODCALLTYPE putArguments(wv2::environmentOptions* face, LPCWSTR value) {
        return store(self(face)->arguments_, value);
    }
    static HRESULT STDMETHODCALLTYPE getLanguage(wv2::environmentOptions* face, LPWSTR* out) {
        return copyOut(self(face)->language_, out);
    }
    static HRESULT STDMETHODCALLTYPE putLanguage(wv2::environmentOptions* face, LPCWSTR value) {
        return store(self(face)->language_, value);
    }
    static HRESULT STDMETHODCALLTYPE getTarget(wv2::environmentOptions* face, LPWSTR* out) {
        return copyOut(self(face)->targetVersion_, out);
    }
    static HRESULT STDMETHODCALLTYPE putTarget(wv2::environmentOptions* face, LPCWSTR value) {
        return store(self(face)->targetVersion_, value);
    }
    static HRESULT STDMETHODCALLTYPE getSingleSignOn(wv2::environmentOptions* face, BOOL* out) {
        if (out == nullptr)
            return E_POINTER;
        *out = self(face)->singleSignOn_;
        return S_OK;
    }
    static HRESULT STDMETHODCALLTYPE putSingleSignOn(wv2::environmentOptions* face, BOOL value) {
        self(face)->singleSignOn_ = value;
        return S_OK;
    }

    // Callers reach methods by their position in the table, so this order must match the members
    // of environmentOptionsTable. One constant table serves every object.
    static constexpr wv2::environmentOptionsTable methods{
        &queryInterface, &addRef,    &release,   &getArguments,    &putArguments,   &getLanguage,
        &putLanguage,    &getTarget, &putTarget, &getSingleSignOn, &putSingleSignOn};

    outside face_{};
    // The initial one is the reference make hands to its caller. Later changes go through the
    // Interlocked functions, so threads can add and release at the same time.
    volatile LONG references_ = 1;
    std::wstring arguments_;
    // Stays empty until putLanguage is called, as make takes no language.
    std::wstring language_;
    std::wstring targetVersion_;
    BOOL singleSignOn_ = FALSE;
};
