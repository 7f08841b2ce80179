#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include "core/event_sink.h"
#include "shell/windows.h"
#include "shell/work_lanes.h"

namespace quorex::shell {

struct StartupContext;

// Events from the core (and from pages) to the pages of the windows.
using quorex::EventSink;

// The application handle that every command reaches through its request: managed
// states by type, the windows, the events, the async run time and the blocking pool.
class App {
 public:
  // Bulk work (thumbnails, big listings, searches) runs on at most `bulk_workers` of the pool's
  // threads; the others are kept for what a person waits for.
  App(boost::asio::io_context& io, boost::asio::thread_pool& blocking, const StartupContext& context,
      std::size_t bulk_workers = std::numeric_limits<std::size_t>::max());

  boost::asio::io_context& io() { return io_; }
  boost::asio::thread_pool& blocking_pool() { return blocking_; }
  // The two lanes in front of the blocking pool that commands go through.
  WorkLanes& lanes() { return lanes_; }
  const StartupContext& context() const { return context_; }

  // One value per type; a second registration of a type is refused.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::unique_lock lock(states_mutex_);
    return states_.try_emplace(std::type_index(typeid(T)), std::move(state)).second;
  }

  template <class T>
  std::shared_ptr<T> state() const {
    std::shared_lock lock(states_mutex_);
    auto it = states_.find(std::type_index(typeid(T)));
    if (it == states_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  void set_windows(WindowHost* windows) { windows_ = windows; }
  WindowHost& windows() { return *windows_; }
  void set_events(EventSink* events) { events_ = events; }
  EventSink& events() { return *events_; }

  // The process's own command line, the program's path first.
  void set_args(std::vector<std::string> args) { args_ = std::move(args); }
  const std::vector<std::string>& args() const { return args_; }

 private:
  boost::asio::io_context& io_;
  boost::asio::thread_pool& blocking_;
  WorkLanes lanes_;
  const StartupContext& context_;
  mutable std::shared_mutex states_mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
  WindowHost* windows_ = nullptr;
  EventSink* events_ = nullptr;
  std::vector<std::string> args_;
};

}  // namespace quorex::shell
