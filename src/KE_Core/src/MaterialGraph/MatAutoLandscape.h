#pragma once
// The engine's automatic landscape material, built in code. Four texture-array
// layers (grass, dirt, rock, snow) are chosen per pixel by rules on noise,
// slope and world height; painted layer weights override the rules; the
// weather material functions add snow cover and puddles. Besides the lit
// material, debug views show intermediate masks or the final normal and
// roughness as unlit colour.
//
// The graph holds only node values and asset paths: nothing is loaded while it
// is built. Generating its shader needs a resolver that knows the weather
// functions (weatherFunctionLoader). The renderer's global illumination reads
// eight of the parameters below by name, so their names are part of the
// material's interface.

#include "MaterialGraph/MaterialGraph.h"

#include <cstdint>

namespace KE {

enum class AutoLandscapeView : uint8_t {
    Shaded = 0,            // the lit landscape material
    MaskRockSnowWater = 1, // unlit (rock weight, altitude snow, standing water)
    MaskDirtDampFlat = 2,  // unlit (dirt weight, damp ground, puddle-allowed area); also any value above 4
    Normals = 3,           // unlit final normal * 0.5 + 0.5
    AoRoughness = 4,       // unlit (ambient occlusion, roughness, 0)
};

// The texture layers; the value is the layer's group ("Slice") in each array.
enum class AutoLandscapeLayer : uint8_t { Grass = 0, Dirt = 1, Rock = 2, Snow = 3 };

// Texture arrays of four layer groups each.
inline constexpr const char* kAutoLandscapeAlbedoArray =
    "Engine/Textures/Landscape/T_Landscape_Albedo_Array.kasset";
inline constexpr const char* kAutoLandscapeNormalArray =
    "Engine/Textures/Landscape/T_Landscape_Normal_Array.kasset";
// R ambient occlusion, G roughness, B height.
inline constexpr const char* kAutoLandscapeMaskArray =
    "Engine/Textures/Landscape/T_Landscape_Mask_Array.kasset";

// The name of every static switch of the graph: one override turns texture
// bombing on or off in the whole material.
inline constexpr const char* kAutoLandscapeSwitchBombing = "Texture Bombing";
// The layer list of every Landscape Layer Blend of the graph: "Auto" takes the
// automatic result, the others the painted layers.
inline constexpr const char* kAutoLandscapePaintLayerNames = "Auto\nGrass\nDirt\nRock\nSnow\nPuddles";

// The exposed parameters, in the order of the parameter column.
inline constexpr const char* kAutoLandscapeParamGroundTile = "Ground Tile Size";
inline constexpr const char* kAutoLandscapeParamRockTile = "Rock Tile Size";
inline constexpr const char* kAutoLandscapeParamBombCell = "Bombing Cell";
inline constexpr const char* kAutoLandscapeParamRockSlope = "Rock Slope";
inline constexpr const char* kAutoLandscapeParamRockBlend = "Rock Blend";
inline constexpr const char* kAutoLandscapeParamHeightBlend = "Height Blend";
inline constexpr const char* kAutoLandscapeParamDirtAmount = "Dirt Amount";
inline constexpr const char* kAutoLandscapeParamDirtSize = "Dirt Patch Size";
inline constexpr const char* kAutoLandscapeParamSnowHeight = "Snow Height";
inline constexpr const char* kAutoLandscapeParamSnowBlend = "Snow Blend";
inline constexpr const char* kAutoLandscapeParamSnowMaxSlope = "Snow Max Slope";
inline constexpr const char* kAutoLandscapeParamPuddleAmount = "Puddle Amount";
inline constexpr const char* kAutoLandscapeParamPuddleMaxSlope = "Puddle Max Slope";

// Builds a new graph for the view on every call (nodes and links, no
// comments). Never fails.
MaterialGraph buildAutoLandscapeGraph(AutoLandscapeView view);

} // namespace KE
