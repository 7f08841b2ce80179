/*
 * Builds the JSON texts that tell which cells, members, properties, relations or global slots a
 * commit touched. Each builder passes a lambda to one shared helper, which writes the outer array
 * and object around it, so a lambda adds only keys and values. The key order rests on the order of
 * the calls inside each lambda, so a new key has to be put in at its sorted place.
 */
#include "folder_store/structured/change_set.h"

#include "json/writer.h"

namespace quorex::folder_store::structured {

namespace {

// Every entry is an array holding one object.
template <class Body>
std::string entry(Body&& body) {
  json::Writer out;
  out.begin_array();
  out.begin_object();
  body(out);
  out.end_object();
  out.end_array();
  return std::move(out).take();
}

// Writes a key whose value is an array even though it holds a single id, as the plural memberIds
// key suggests.
void id_array(json::Writer& out, std::string_view key, const Uuid& id) {
  out.key(key);
  out.begin_array();
  out.string(id.to_string());
  out.end_array();
}

}  // namespace

// For member M and property P the text is [{"cells":[["M","P"]],"kind":"cell"}]. The inner array
// is a pair whose order matters: member first, then property.
std::string affected_cell_json(const Uuid& member_id, const Uuid& property_id) {
  return entry([&](json::Writer& out) {
    out.key("cells");
    out.begin_array();
    out.begin_array();
    out.string(member_id.to_string());
    out.string(property_id.to_string());
    out.end_array();
    out.end_array();
    out.key("kind");
    out.string("cell");
  });
}

std::string affected_member_json(const Uuid& member_id, std::string_view slice) {
  return entry([&](json::Writer& out) {
    out.key("kind");
    out.string("member");
    id_array(out, "memberIds", member_id);
    out.key("slices");
    out.begin_array();
    out.string(slice);
    out.end_array();
  });
}

// Ids keep the order and any duplicates of the input; an empty vector gives an empty propertyIds
// array, not a missing key.
std::string affected_properties_json(const std::vector<Uuid>& property_ids) {
  return entry([&](json::Writer& out) {
    out.key("kind");
    out.string("property");
    out.key("propertyIds");
    out.begin_array();
    for (const Uuid& id : property_ids) out.string(id.to_string());
    out.end_array();
  });
}

std::string affected_legacy_conversion_json(const std::vector<Uuid>& property_ids) {
  return entry([&](json::Writer& out) {
    out.key("kind");
    out.string("legacy-global-convert");
    out.key("propertyIds");
    out.begin_array();
    for (const Uuid& id : property_ids) out.string(id.to_string());
    out.end_array();
  });
}

// Unlike the positional pair of a cell entry, the source cell here is an object with named ids.
std::string affected_relation_json(const Uuid& member_id, const Uuid& property_id) {
  return entry([&](json::Writer& out) {
    out.key("kind");
    out.string("relation");
    out.key("sourceCells");
    out.begin_array();
    out.begin_object();
    out.key("memberId");
    out.string(member_id.to_string());
    out.key("propertyId");
    out.string(property_id.to_string());
    out.end_object();
    out.end_array();
  });
}

std::string affected_global_slot_json(const Uuid& member_id, GlobalSlot slot) {
  return entry([&](json::Writer& out) {
    out.key("kind");
    out.string("global-slot");
    id_array(out, "memberIds", member_id);
    out.key("slot");
    out.string(global_slot_name(slot));
  });
}

}  // namespace quorex::folder_store::structured
