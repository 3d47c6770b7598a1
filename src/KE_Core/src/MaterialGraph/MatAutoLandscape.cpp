// The auto-landscape graph's frame: layout, the exposed parameters, the
// world-space coordinates and slope, the sixteen texture reads and the painted
// layer weights. The blend rules and outputs are in MatAutoLandscapeRules.cpp.

#include "MaterialGraph/MatAutoLandscapeBuild.h"

#include <iterator>

namespace KE {
namespace {

using T = MatNodeType;

constexpr float kColumnWidth = 260.0f;
constexpr float kRowHeight = 110.0f;

struct ParamRow {
    const char* name;
    float value, min, max;
    const char* group;
    const char* tooltip;
};

// clang-format off
constexpr ParamRow kParams[] = {
    {kAutoLandscapeParamGroundTile, 2, 0.25f, 16, "Tiling",
     "Metres one Grass / Dirt texture covers (world space)."},
    {kAutoLandscapeParamRockTile, 4, 0.25f, 32, "Tiling",
     "Metres one Rock / Snow texture covers (world space)."},
    {kAutoLandscapeParamBombCell, 0.5f, 0.1f, 2, "Tiling",
     "Texture bombing: spacing of the random hexes, in texture repeats. Smaller = more variation, more seams."},
    {kAutoLandscapeParamRockSlope, 0.12f, 0, 1, "Rock",
     "Slope (1 - normal.y) where rock starts. 0.12 ~ 28 degrees, 0.29 ~ 45 degrees."},
    {kAutoLandscapeParamRockBlend, 0.12f, 0.01f, 0.5f, "Rock",
     "Slope range over which ground turns into rock."},
    {kAutoLandscapeParamHeightBlend, 1, 0, 4, "Rock",
     "How much the layers' height maps bend every transition (0 = plain smooth blends)."},
    {kAutoLandscapeParamDirtAmount, 0.35f, 0, 1, "Ground",
     "Share of the flat ground covered by dirt patches instead of grass."},
    {kAutoLandscapeParamDirtSize, 24, 1, 200, "Ground",
     "Size of the dirt patches, metres."},
    {kAutoLandscapeParamSnowHeight, 60, -500, 3000, "Snow",
     "World height (Y, metres) where snow starts."},
    {kAutoLandscapeParamSnowBlend, 6, 0.1f, 100, "Snow",
     "Height range over which the snow cover closes, metres."},
    {kAutoLandscapeParamSnowMaxSlope, 0.45f, 0, 1, "Snow",
     "Steepest slope that holds snow; steeper faces stay rock."},
    {kAutoLandscapeParamPuddleAmount, 0.5f, 0, 1, "Puddles",
     "Water level in the puddle noise field when the weather's Puddles slider is at 1 (the slider scales it): "
     "0.32 = scattered puddles (~1/5 of the flat ground), ~0.5 = half."},
    {kAutoLandscapeParamPuddleMaxSlope, 0.08f, 0.002f, 0.4f, "Puddles",
     "Slope (1 - normal.y) where automatic standing water has faded out completely; it starts to thin out from "
     "a fifth of that, and the damp ground beside a puddle fades out at twice it. 0.08 ~ 23 degrees. Painted "
     "puddles ignore it."},
};
// clang-format on

// Bombing seed of each layer, in layer order.
constexpr int kLayerSeeds[] = {11, 23, 37, 53};

} // namespace

AutoLandscapeBuilder::AutoLandscapeBuilder(AutoLandscapeView view)
    // Values past the last view build the dirt/damp/flat debug view.
    : view_(static_cast<uint8_t>(view) > 4 ? AutoLandscapeView::MaskDirtDampFlat : view),
      gated_(view_ == AutoLandscapeView::Shaded || view_ == AutoLandscapeView::Normals ||
             view_ == AutoLandscapeView::AoRoughness)
{
}

MaterialGraph AutoLandscapeBuilder::build()
{
    parameters();
    coordinates();
    textureReads();
    paintedWeights();
    dirt();
    rock();
    snow();
    paintedCover();
    puddles();
    finalSurface();
    return std::move(graph_);
}

int AutoLandscapeBuilder::node(Column column, MatNodeType type, std::initializer_list<float> params,
                               const char* payload, std::initializer_list<MatSrc> inputs)
{
    const float x = kColumnWidth * static_cast<float>(column);
    const float y = kRowHeight * static_cast<float>(rows_[column]++);
    return matBuildNode(graph_, type, x, y, params, payload, inputs);
}

int AutoLandscapeBuilder::node(Column column, MatNodeType type, std::initializer_list<MatSrc> inputs)
{
    return node(column, type, {}, nullptr, inputs);
}

int AutoLandscapeBuilder::constant(Column column, float value)
{
    return node(column, T::ConstFloat, {value}, nullptr, {});
}

int AutoLandscapeBuilder::colour(Column column, float r, float g, float b)
{
    return node(column, T::ConstColor, {r, g, b}, nullptr, {});
}

void AutoLandscapeBuilder::gate(LayerReads& reads, int condition, Column column)
{
    if (!gated_)
        return;
    const int black = colour(column, 0, 0, 0);
    const int albedo = node(column, T::If, {condition, reads.albedo, black});
    const int normal = node(column, T::If, {condition, reads.normal, black});
    const int mask = node(column, T::If, {condition, reads.mask, black});
    reads = {albedo, normal, mask, node(column, T::SplitRGBA, {mask})};
}

void AutoLandscapeBuilder::parameters()
{
    int* const ids[] = {&groundTile_,   &rockTile_,     &bombCell_,      &rockSlope_,  &rockBlend_,
                        &heightBlend_,  &dirtAmount_,   &dirtSize_,      &snowHeight_, &snowBlend_,
                        &snowMaxSlope_, &puddleAmount_, &puddleMaxSlope_};
    static_assert(std::size(kParams) == 13);
    for (size_t i = 0; i < std::size(kParams); ++i) {
        const ParamRow& row = kParams[i];
        const int id = node(Params, T::ParamFloat, {row.value, row.min, row.max, 0}, row.name, {});
        MatGraphNode& n = at(id);
        n.group = row.group;
        n.tooltip = row.tooltip;
        *ids[i] = id;
    }
}

void AutoLandscapeBuilder::coordinates()
{
    const int worldPos = node(Coords, T::WorldPos);
    wp_ = node(Coords, T::SplitRGBA, {worldPos});
    zero_ = constant(Coords, 0);
    one_ = constant(Coords, 1);
    // The world position's (x, z).
    planar_ = node(Coords, T::CombineRGBA, {{wp_, R}, {wp_, B}, zero_, zero_});
    groundUv_ = node(Coords, T::Divide, {planar_, groundTile_});
    rockUv_ = node(Coords, T::Divide, {planar_, rockTile_});
    const int normal = node(Coords, T::NormalWS);
    const int ns = node(Coords, T::SplitRGBA, {normal});
    // 1 - normal.y: 0 on flat ground, 1 on a vertical face.
    slope_ = node(Coords, T::Subtract, {one_, {ns, G}});
}

int AutoLandscapeBuilder::samplerUnit(MatNodeType plain, MatNodeType bombed, const char* texture, int coords,
                                      int slice, int seed)
{
    const int plainId = node(Reads, plain, {}, texture, {coords, slice, groups_});
    // Only the seed differs from the kind's initial values.
    const int bombedId = node(Reads, bombed, {}, texture, {coords, slice, bombCell_, groups_});
    at(bombedId).params[2] = static_cast<float>(seed);
    return node(Reads, T::StaticSwitch, {1}, kAutoLandscapeSwitchBombing, {bombedId, plainId});
}

void AutoLandscapeBuilder::textureReads()
{
    groups_ = constant(Reads, 4);
    LayerReads* const layers[] = {&grass_, &dirt_, &rock_, &snow_};
    for (int layer = 0; layer < 4; ++layer) {
        // Grass and dirt tile by the ground size, rock and snow by the rock size.
        const int coords = layer < 2 ? groundUv_ : rockUv_;
        const int seed = kLayerSeeds[layer];
        const int slice = constant(Reads, static_cast<float>(layer));
        LayerReads& reads = *layers[layer];
        reads.albedo = samplerUnit(T::TextureArraySample, T::TextureArrayBombSample,
                                   kAutoLandscapeAlbedoArray, coords, slice, seed);
        reads.normal = samplerUnit(T::NormalMapArraySample, T::NormalMapArrayBombSample,
                                   kAutoLandscapeNormalArray, coords, slice, seed);
        reads.mask = samplerUnit(T::TextureArraySample, T::TextureArrayBombSample, kAutoLandscapeMaskArray,
                                 coords, slice, seed);
        reads.maskSplit = node(Reads, T::SplitRGBA, {reads.mask});
    }
}

// Through the normalised layer blend, PA's R, G, B are the painted shares of
// grass, dirt and rock, PB's R and G those of snow and puddles; all are 0
// where only "Auto" or nothing is painted.
void AutoLandscapeBuilder::paintedWeights()
{
    const int black = colour(Paint, 0, 0, 0);
    const int red = colour(Paint, 1, 0, 0);
    const int green = colour(Paint, 0, 1, 0);
    const int blue = colour(Paint, 0, 0, 1);
    const int paintA = node(Paint, T::LandscapeLayerBlend, {}, kAutoLandscapePaintLayerNames,
                            {black, red, green, blue, black, black});
    const int paintB = node(Paint, T::LandscapeLayerBlend, {}, kAutoLandscapePaintLayerNames,
                            {black, black, black, black, red, green});
    pa_ = node(Paint, T::SplitRGBA, {paintA});
    pb_ = node(Paint, T::SplitRGBA, {paintB});
}

MaterialGraph buildAutoLandscapeGraph(AutoLandscapeView view)
{
    return AutoLandscapeBuilder(view).build();
}

} // namespace KE
