#pragma once
// The engine's weather material functions, built in code. Both read the
// Weather node (filled each frame from the weather entity): the puddles
// function gives a water level (the weather's Puddles slider times the
// material's maximum) and passes the puddle values on; the snow function gives
// a snow mask from the weather's snow cover that thins out on slopes steeper
// than a limit. Materials call them through Material Function nodes whose
// payload is the path below.

#include "MaterialGraph/MatShaderGen.h"

namespace KE {

inline constexpr const char* kWeatherPuddlesFunctionPath =
    "Engine/MaterialFunctions/Weather/MF_WeatherPuddles.kasset";
inline constexpr const char* kWeatherSnowFunctionPath =
    "Engine/MaterialFunctions/Weather/MF_WeatherSnow.kasset";

// Input "Max Water Level" (default 0.5); outputs "Water Level", "Puddles",
// "Wetness", "Size". All pins are floats. 7 nodes, 6 links.
MaterialGraph buildWeatherPuddlesFunction();
// Inputs "Slope" (default 0), "Max Slope" (0.45), "Height Bias" (0); outputs
// "Snow" = smoothstep(0, 0.3, cover * (1 + bias)) * (1 - smoothstep(max, max
// + 0.1, slope)) and "Cover". All pins are floats. 17 nodes, 17 links.
MaterialGraph buildWeatherSnowFunction();

// A resolver that knows exactly the two paths above (byte for byte) and gives
// null for any other. The two graphs are built once, on the first call (also
// when several threads make it at once), and stay unchanged until the process
// ends, so the pointers it hands out stay valid and may be read from any thread.
MatFunctionResolver weatherFunctionLoader();

} // namespace KE
