#pragma once
// The player family's state: the controller instance of each local player
// and what each controller possesses. Main thread only.

#include <cstdint>
#include <vector>

namespace KE::api::player {

void setControllers(std::vector<uint32_t> controllers);
const std::vector<uint32_t>& controllers();
void possess(uint32_t controller, uint32_t instance);
// The instance the controller possesses; 0 for none.
uint32_t possessed(uint32_t controller);
// Forgets possessions and controllers.
void clear();

} // namespace KE::api::player
