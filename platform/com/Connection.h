#pragma once
// Events: connection points with several sinks, called in the order they connected, and the
// host's "post to my thread" hook that carries events raised on worker threads.

#include "com/Automation.h"

#include <functional>
#include <mutex>
#include <vector>

namespace com {

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    // The sink must answer IDispatch (the event interface is a dispinterface).
    virtual HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t cookie) = 0;
};
extern const IID IID_IConnectionPoint;

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;
};
extern const IID IID_IConnectionPointContainer;

// A connection point owned by an object: its references go to the owner.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IUnknown& owner, const IID& iid) : owner_(owner), iid_(iid) {}
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint();

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override { return owner_.AddRef(); }
    ULONG Release() override { return owner_.Release(); }
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    const IID& Iid() const { return iid_; }
    // Calls the event on every sink in connection order; arguments in natural order.
    // Results and failures of the sinks are ignored.
    void Fire(DISPID id, const std::vector<Variant>& args);
    void DisconnectAll();

private:
    IUnknown& owner_;
    IID iid_;
    std::mutex mutex_;
    std::uint32_t nextCookie_ = 1;
    std::vector<std::pair<std::uint32_t, ComPtr<IDispatch>>> sinks_;
};

// The host's hook that runs a task on its own (user-interface) thread, later.
using Task = std::function<void()>;
using Poster = std::function<void(Task)>;
// Sets the calling thread's hook (an empty one removes it).
void SetThreadPoster(Poster poster);
// The calling thread's hook; empty when the thread has none.
Poster CurrentThreadPoster();

}  // namespace com
