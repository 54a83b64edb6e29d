/*
 * Keeps the list of event sinks for one interface and calls them. Advise adds a sink under a new
 * cookie, Unadvise removes it by that cookie, and Fire calls those connected at that moment. The
 * mutex guards the list and the cookie counter, but is not held while a sink is invoked or
 * released.
 */
#include "com/Connection.h"

namespace com {

const IID IID_IConnectionPoint = Guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
const IID IID_IConnectionPointContainer = Guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");

ConnectionPoint::~ConnectionPoint() { DisconnectAll(); }

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    ComPtr<IDispatch> dispatch;
    // The point's own interface is tried first, then plain IDispatch. Either is stored as
    // IDispatch, because Fire only uses Invoke.
    if (Failed(sink->QueryInterface(iid_, dispatch.PutVoid())) || !dispatch) {
        if (Failed(sink->QueryInterface(IID_IDispatch, dispatch.PutVoid())) || !dispatch)
            return CONNECT_E_CANNOTCONNECT;
    }
    std::lock_guard lock(mutex_);
    *cookie = nextCookie_++;
    sinks_.emplace_back(*cookie, std::move(dispatch));
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie)
{
    // Declared outside the locked block so that the sink's Release, which may run its destructor,
    // happens after the mutex is free.
    ComPtr<IDispatch> removed;
    {
        std::lock_guard lock(mutex_);
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->first == cookie) {
                removed = std::move(it->second);
                sinks_.erase(it);
                break;
            }
        }
    }
    return removed ? S_OK : CONNECT_E_NOCONNECTION;
}

void ConnectionPoint::Fire(DISPID id, const std::vector<Variant>& args)
{
    // A snapshot with its own references lets a sink connect or disconnect during the event. One
    // removed meanwhile may still get this call.
    std::vector<ComPtr<IDispatch>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& s : sinks_)
            targets.push_back(s.second);
    }
    for (const auto& sink : targets) {
        // Each sink gets its own copy: a sink may change its arguments.
        std::vector<Variant> reversed(args.rbegin(), args.rend());
        DISPPARAMS params;
        params.rgvarg = reversed.empty() ? nullptr : reversed.data();
        params.cArgs = static_cast<std::uint32_t>(reversed.size());
        Variant result;
        EXCEPINFO excep;
        std::uint32_t argErr = 0;
        // The returned HRESULT is ignored, so a failing sink doesn't keep the event from the next.
        sink->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, &excep, &argErr);
        ClearExcepInfo(&excep);
    }
}

void ConnectionPoint::DisconnectAll()
{
    // Takes the whole list under the lock and releases the sinks after it.
    std::vector<std::pair<std::uint32_t, ComPtr<IDispatch>>> removed;
    {
        std::lock_guard lock(mutex_);
        removed.swap(sinks_);
    }
}

namespace {
// Each thread has its own poster, empty until SetThreadPoster is called on that thread.
thread_local Poster tPoster;
}

void SetThreadPoster(Poster poster) { tPoster = std::move(poster); }

Poster CurrentThreadPoster() { return tPoster; }

}  // namespace com
