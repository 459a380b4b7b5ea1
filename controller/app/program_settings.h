#pragma once

#include <cstdint>

// Fixed settings of the controller program (it reads no configuration).
namespace gantrix {

// The server every scene offers in row 1 of the server box.
inline constexpr const char* kThisComputerAddress = "127.0.0.1";
inline constexpr uint16_t kThisComputerPort = 6000;
inline constexpr const char* kThisComputerNickname = "This Computer";

}  // namespace gantrix
