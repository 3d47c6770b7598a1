#pragma once
// The builder behind buildAutoLandscapeGraph. Nodes stand in ten columns, one
// per role; each column keeps its own row counter. Every node's inputs are
// linked as soon as it is added, in pin order, so the order of the stages and
// of the nodes within them fixes both the node ids and the link order.
// MatAutoLandscape.cpp builds the parameters, coordinates, texture reads and
// painted weights; MatAutoLandscapeRules.cpp the blend rules, weather,
// puddles, final surface and outputs.

#include "MaterialGraph/MatAutoLandscape.h"
#include "MaterialGraph/MatGraphBuild.h"

#include <initializer_list>

namespace KE {

class AutoLandscapeBuilder {
public:
    explicit AutoLandscapeBuilder(AutoLandscapeView view);
    MaterialGraph build();

private:
    enum Column : int { Params, Coords, Reads, DirtCol, RockCol, SnowCol, Paint, Puddles, Final, OutputCol };
    // Output pins of Split RGBA.
    static constexpr int R = 0;
    static constexpr int G = 1;
    static constexpr int B = 2;

    // The three sampled values of one layer and a split of its mask; after
    // gating, the gated values.
    struct LayerReads {
        int albedo = 0;
        int normal = 0;
        int mask = 0;
        int maskSplit = 0;
    };
    // The running blended surface.
    struct Surface {
        int albedo = 0;
        int normal = 0;
        int mask = 0;
    };

    // A node in the next row of its column; `params` overwrite its first
    // parameters, `payload` (when not null) its string.
    int node(Column column, MatNodeType type, std::initializer_list<float> params, const char* payload,
             std::initializer_list<MatSrc> inputs);
    int node(Column column, MatNodeType type, std::initializer_list<MatSrc> inputs = {});
    int constant(Column column, float value);
    int colour(Column column, float r, float g, float b);
    MatGraphNode& at(int id) { return *graph_.findNode(id); }
    // In the gated views: each read replaced by black where `condition` is false.
    void gate(LayerReads& reads, int condition, Column column);
    // The surface moved toward the layer's reads by the weight.
    Surface blend(Column column, const Surface& from, const LayerReads& layer, int weight);

    // The parameter, coordinate, texture-read and painted-weight stages.
    void parameters();
    void coordinates();
    void textureReads();
    int samplerUnit(MatNodeType plain, MatNodeType bombed, const char* texture, int coords, int slice,
                    int seed);
    void paintedWeights();
    // The rule, weather, puddle and output stages.
    void dirt();
    void rock();
    void snow();
    void paintedCover();
    void puddles();
    void finalSurface();

    MaterialGraph graph_;
    AutoLandscapeView view_;
    bool gated_;
    int rows_[10] = {};

    // Parameters.
    int groundTile_ = 0, rockTile_ = 0, bombCell_ = 0, rockSlope_ = 0, rockBlend_ = 0, heightBlend_ = 0;
    int dirtAmount_ = 0, dirtSize_ = 0, snowHeight_ = 0, snowBlend_ = 0, snowMaxSlope_ = 0;
    int puddleAmount_ = 0, puddleMaxSlope_ = 0;
    // Coordinates.
    int wp_ = 0, zero_ = 0, one_ = 0, planar_ = 0, groundUv_ = 0, rockUv_ = 0, slope_ = 0;
    // Texture reads and painted weights.
    int groups_ = 0;
    LayerReads grass_, dirt_, rock_, snow_;
    int pa_ = 0, pb_ = 0;
    // Rules: the running surface and a split of its mask, the automatic result.
    int half_ = 0, dirtWeight_ = 0, rockWeight_ = 0, altitudeSnow_ = 0, snowFunction_ = 0;
    Surface surface_;
    int surfaceMaskSplit_ = 0;
    Surface auto_;
    int autoWeight_ = 0, albedoBlend_ = 0, normalBlend_ = 0, maskBlend_ = 0;
    // Puddles.
    int puddleAllowed_ = 0, damp_ = 0, standing_ = 0, wet_ = 0, pool_ = 0;
};

} // namespace KE
