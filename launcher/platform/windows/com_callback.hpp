#pragma once
// A COM handler made from a C++ function, for the WebView2 handler interfaces whose one method
// is Invoke(arguments...): completion handlers take (HRESULT, result), event handlers
// (sender, event arguments). Reference counted as COM wants; answers QueryInterface for IUnknown
// and its own interface identifier.
#include <functional>
#include <type_traits>
#include <unknwn.h>
#include <windows.h>

template <class Interface, class... Arguments> class comCallback {
  public:
    using body = std::function<HRESULT(Arguments...)>;

    // Starts with one reference, owned by the caller (release it once handed over).
    static Interface* make(const GUID& iid, body run) {
        return &(new comCallback(iid, std::move(run)))->face_.face;
    }

  private:
    using table = std::remove_const_t<std::remove_pointer_t<decltype(Interface::table)>>;

    comCallback(const GUID& iid, body run) : iid_(iid), run_(std::move(run)) {
        face_.face.table = &methods;
        face_.owner = this;
    }
    // The interface pointer handed out is the first member of a plain struct that also points
    // back at its owner.
    struct outside {
        Interface face;
        comCallback* owner;
    };
    static comCallback* self(Interface* face) { return reinterpret_cast<outside*>(face)->owner; }

    static HRESULT STDMETHODCALLTYPE queryInterface(Interface* face, REFIID iid, void** out) {
        if (out == nullptr)
            return E_POINTER;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, self(face)->iid_)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = face;
        addRef(face);
        return S_OK;
    }
    static ULONG STDMETHODCALLTYPE addRef(Interface* face) {
        return static_cast<ULONG>(InterlockedIncrement(&self(face)->references_));
    }
    static ULONG STDMETHODCALLTYPE release(Interface* face) {
        const LONG left = InterlockedDecrement(&self(face)->references_);
        if (left == 0)
            delete self(face);
        return static_cast<ULONG>(left);
    }
    static HRESULT STDMETHODCALLTYPE invoke(Interface* face, Arguments... arguments) {
        return self(face)->run_(arguments...);
    }

    static constexpr table methods{&queryInterface, &addRef, &release, &invoke};

    outside face_{};
    volatile LONG references_ = 1;
    GUID iid_;
    body run_;
};
