#pragma once

#include <concepts>

// The `op` of a request that the browser capture host reads from its message stream.

#include "json/enumeration.h"

namespace quorex::capture_host {

enum class CaptureOp { Ping, ListDestinations, GetDestination, Write, Open };

template <std::same_as<CaptureOp> T>
auto json_description(json::Tag<T>) {
  using O = T;
  return json::names<O>({{O::Ping, "ping"},
                         {O::ListDestinations, "listDestinations"},
                         {O::GetDestination, "getDestination"},
                         {O::Write, "write"},
                         {O::Open, "open"}});
}

}  // namespace quorex::capture_host
