// A per-object event hub keyed by enumeration values, with persistent and once handlers, where a
// handler can be put in front of the others. Dispatch is unguarded: a handler's exception reaches
// the caller. Main thread only.
#pragma once

#include <map>
#include <vector>

#include "services/callback.h"
#include "services/global_event.h"

namespace Common {

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void AddEvent(const services::EnumKey& type, const EventCallBack& callBack, bool isOnce, bool isFirst) = 0;
    virtual void RemoveEvent(const services::EnumKey& type, const EventCallBack& callBack) = 0;
    virtual void RemoveEvent(const services::EnumKey& type) = 0;
    virtual void RemoveEvent() = 0;
    virtual void DispatchEvent(const services::EnumKey& type, const services::EventArgs& args) = 0;
    virtual bool ContainedEvent(const services::EnumKey& type) = 0;
    virtual bool ContainedEvent(const services::EnumKey& type, const EventCallBack& callBack) = 0;
    virtual bool ContainedOnceEvent(const services::EnumKey& type) = 0;
    virtual bool ContainedOnceEvent(const services::EnumKey& type, const EventCallBack& callBack) = 0;
    virtual void Dispose() = 0;
};

class ZornEvent : public IEvent {
public:
    ZornEvent() = default;
    ZornEvent(const ZornEvent&) = delete;
    ZornEvent& operator=(const ZornEvent&) = delete;

    // A handler already listed under the key is moved rather than listed twice.
    void AddEvent(const services::EnumKey& type, const EventCallBack& callBack, bool isOnce, bool isFirst) override;
    void RemoveEvent(const services::EnumKey& type, const EventCallBack& callBack) override;
    void RemoveEvent(const services::EnumKey& type) override;
    void RemoveEvent() override;
    // Persistent handlers in list order, then once handlers, after which the once list is emptied.
    void DispatchEvent(const services::EnumKey& type, const services::EventArgs& args) override;
    bool ContainedEvent(const services::EnumKey& type) override;
    bool ContainedEvent(const services::EnumKey& type, const EventCallBack& callBack) override;
    bool ContainedOnceEvent(const services::EnumKey& type) override;
    bool ContainedOnceEvent(const services::EnumKey& type, const EventCallBack& callBack) override;
    void Dispose() override;

private:
    using List = std::vector<EventCallBack>;
    struct Cursor;
    void Run(std::map<services::EnumKey, List>& table, const services::EnumKey& type, const services::EventArgs& args);
    void Removed(const std::map<services::EnumKey, List>& table, const services::EnumKey& type, size_t at);
    void Dropped(const std::map<services::EnumKey, List>* table, const services::EnumKey* type);

    std::map<services::EnumKey, List> _eventDic;
    std::map<services::EnumKey, List> _onceEventDic;
    std::vector<Cursor*> cursors_;  // running dispatches, so removals keep their positions right
};

}  // namespace Common
