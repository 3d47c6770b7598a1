#pragma once
// A small entity-component registry with the interface and observable order
// of EnTT, covering what the engine uses:
//   entt::entity, entt::null, entt::tombstone, to_integral / to_entity / to_version
//   entt::registry: create, destroy, valid, emplace, emplace_or_replace, replace,
//     patch, get, try_get, get_or_emplace, all_of, any_of, remove, erase, clear,
//     storage<T>() (and storage<entt::entity>()), storage(id), view<T...>(),
//     on_construct / on_update / on_destroy<T>(), ctx()
//   entt::type_id<T>().hash(), entt::type_hash<T>::value()
//
// Order: storages and views walk from the last packed element to the first;
// a removal moves the last element into the hole. Listeners run inside the
// call, the last connected first. destroy takes an entity apart storage by
// storage, the last created first; a view of a writable registry creates its
// missing storages (registry.hpp).

#include "entity.hpp"
#include "registry.hpp"
#include "type_info.hpp"
