#pragma once
// ConnectionOffer: what takes the honey for a priced connection, the connection popup. The
// vertex selector listens to it and never names the popup.
#include "platform/event.h"

namespace hive {

class ConnectionOffer {
  public:
    static constexpr const char* kTypeName = "ConnectionOffer";
    virtual ~ConnectionOffer() = default;

    // The price has been taken from the honey.
    Event<> ConnectionBought;
};

}  // namespace hive
