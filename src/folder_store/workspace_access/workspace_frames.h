#pragma once

// The reader and writer frames every per-operation workspace routine runs in. A body takes
// the runtime's connection and a private copy of the descriptor and returns a Result.

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "folder_store/structured/bundle_page_checks.h"
#include "folder_store/workspace_access/workspace_runtime.h"

namespace quorex::folder_store {

template <class Fn>
using WorkspaceBodyResult = std::invoke_result_t<Fn&, sqlite::Database&, const WorkspaceDescriptor&>;

// Reader frame on a runtime already acquired: touch, connection checkout, body. No "writer"
// lock, no change recorded. The checkout holds "descriptor transition", so no reader reopens a
// bundle that a lifecycle transition is moving; a transition's own steps never use this frame.
template <class Fn>
auto with_runtime_reader(WorkspaceRuntime& runtime, Fn&& body) -> WorkspaceBodyResult<Fn> {
  auto transition = QX_TRY(runtime.descriptor_transition.lock());
  auto touched = QX_TRY(touch_workspace_runtime(runtime));
  auto lease = QX_TRY(check_out_workspace_connection(runtime, touched));
  transition.release();
  return body(lease.db(), static_cast<const WorkspaceDescriptor&>(touched.descriptor));
}

// The same for a read that may take the read-only second connection (see
// `check_out_workspace_read_connection`): it sees what was committed when it begins.
template <class Fn>
auto with_runtime_unqueued_reader(WorkspaceRuntime& runtime, Fn&& body) -> WorkspaceBodyResult<Fn> {
  auto transition = QX_TRY(runtime.descriptor_transition.lock());
  auto touched = QX_TRY(touch_workspace_runtime(runtime));
  auto lease = QX_TRY(check_out_workspace_read_connection(runtime, touched));
  transition.release();
  return body(lease.db(), static_cast<const WorkspaceDescriptor&>(touched.descriptor));
}

template <class Fn>
auto with_workspace_reader(WorkspaceAccess& access, std::string_view path, Fn&& body) -> WorkspaceBodyResult<Fn> {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, path));
  return with_runtime_reader(*runtime, std::forward<Fn>(body));
}

template <class Fn>
auto with_workspace_reader_by_id(WorkspaceAccess& access, std::string_view workspace_id, Fn&& body)
    -> WorkspaceBodyResult<Fn> {
  auto runtime = QX_TRY(acquire_workspace_runtime_by_id(access, workspace_id));
  return with_runtime_reader(*runtime, std::forward<Fn>(body));
}

// Rows changed on a connection so far (rolled-back changes included).
std::int64_t workspace_connection_changes(sqlite::Database& db);

template <class Fn>
using KindChoosingBodyResult =
    std::invoke_result_t<Fn&, sqlite::Database&, const WorkspaceDescriptor&, WorkspaceChangeKind&>;

// Writer frame from the "writer" lock on, for a runtime already acquired, whose body may change
// the kind it records (starting at `kind`). The change is recorded after a body that succeeds,
// and after one that fails once it changed rows: what it committed before failing must not stay
// hidden behind the cached snapshot.
template <class Fn>
auto with_runtime_writer_choosing_kind(WorkspaceRuntime& runtime, WorkspaceChangeKind kind, Fn&& body)
    -> KindChoosingBodyResult<Fn> {
  auto writing = QX_TRY(runtime.writer.lock());
  auto touched = QX_TRY(touch_workspace_runtime(runtime));
  auto lease = QX_TRY(check_out_workspace_connection(runtime, touched));
  // The bundle's stamp, for its passed page checks to follow this writer's own commit.
  const auto pages = structured::stamp_ahead_of_write(touched.descriptor.storageRoot, &lease.db());
  const std::int64_t before = workspace_connection_changes(lease.db());
  auto result = body(lease.db(), static_cast<const WorkspaceDescriptor&>(touched.descriptor), kind);
  const bool changed = workspace_connection_changes(lease.db()) != before;
  if (changed && pages) structured::carry_structured_folder_pages(touched.descriptor.storageRoot, *pages, &lease.db());
  lease.release();
  if (!result && !changed) return result;
  QX_TRY_VOID(record_workspace_change(runtime, kind));
  return result;
}

// The same with a fixed kind.
template <class Fn>
auto with_runtime_writer(WorkspaceRuntime& runtime, WorkspaceChangeKind kind, Fn&& body) -> WorkspaceBodyResult<Fn> {
  return with_runtime_writer_choosing_kind(
      runtime, kind, [&](sqlite::Database& db, const WorkspaceDescriptor& descriptor, WorkspaceChangeKind&) {
        return body(db, descriptor);
      });
}

// The connection form: acquire the runtime of `path`, then the frame above.
template <class Fn>
auto with_workspace_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind, Fn&& body)
    -> WorkspaceBodyResult<Fn> {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, path));
  return with_runtime_writer(*runtime, kind, std::forward<Fn>(body));
}

template <class Fn>
auto with_workspace_writer_choosing_kind(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                         Fn&& body) -> KindChoosingBodyResult<Fn> {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, path));
  return with_runtime_writer_choosing_kind(*runtime, kind, std::forward<Fn>(body));
}

// The document form: the body reads and writes the presentation document through the Folder
// Store and takes nothing from the runtime; no touch and no checkout.
template <class Fn>
auto with_workspace_document_writer(WorkspaceAccess& access, std::string_view path, WorkspaceChangeKind kind,
                                    Fn&& body) -> std::invoke_result_t<Fn&> {
  auto runtime = QX_TRY(acquire_workspace_runtime(access, path));
  auto writing = QX_TRY(runtime->writer.lock());
  auto result = body();
  if (!result) return result;
  QX_TRY_VOID(record_workspace_change(*runtime, kind));
  return result;
}

}  // namespace quorex::folder_store
