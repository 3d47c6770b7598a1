// The auto-landscape graph's rules: grass is the base layer; dirt comes in by a
// noise rule and below rock slopes, rock by slope, snow by world height, slope
// and the weather's snow cover; painted weights override the result; puddles
// and damp ground from a second noise field darken the colour, flatten the
// normal and lower the roughness. The Output is wired per view.

#include "MaterialGraph/MatAutoLandscapeBuild.h"
#include "MaterialGraph/MatWeatherFunctions.h"

namespace KE {
namespace {

using T = MatNodeType;

constexpr int kWeatherSnowCover = 3; // Weather node output
// Pins of the weather functions' calls.
constexpr int kSnowFnHeightBias = 2;
constexpr int kSnowFnSnow = 0;
constexpr int kPuddlesFnWaterLevel = 0;
constexpr int kPuddlesFnSize = 3;
// Output node inputs.
constexpr int kOutBaseColor = 0;
constexpr int kOutMetallic = 1;
constexpr int kOutRoughness = 3;
constexpr int kOutNormal = 6;
constexpr int kOutOcclusion = 7;

} // namespace

AutoLandscapeBuilder::Surface AutoLandscapeBuilder::blend(Column column, const Surface& from,
                                                          const LayerReads& layer, int weight)
{
    Surface s;
    s.albedo = node(column, T::Lerp, {from.albedo, layer.albedo, weight});
    s.normal = node(column, T::Lerp, {from.normal, layer.normal, weight});
    s.mask = node(column, T::Lerp, {from.mask, layer.mask, weight});
    return s;
}

// level = 0.75 - 0.5 * amount; weight = saturate(smoothstep(level, level +
// 0.06, n + bias) + smoothstep(rock slope - rock blend, rock slope, slope)).
void AutoLandscapeBuilder::dirt()
{
    const Column c = DirtCol;
    const int dirtFreq = node(c, T::Divide, {one_, dirtSize_});
    // The integer-hash noise keeps its precision far from the origin.
    const int dirtNoise = node(c, T::Fbm, {1}, nullptr, {planar_, dirtFreq});
    const int tenth = constant(c, 0.1f);
    half_ = constant(c, 0.5f);
    const int dirtAmountHalf = node(c, T::Multiply, {dirtAmount_, half_});
    const int threeQuarters = constant(c, 0.75f);
    const int dirtLevel = node(c, T::Subtract, {threeQuarters, dirtAmountHalf});
    const int rockStart = node(c, T::Subtract, {rockSlope_, rockBlend_});
    const int dirtHeightBend = node(c, T::Multiply, {heightBlend_, tenth});
    const int dirtCondSum = node(c, T::Add, {dirtNoise, dirtHeightBend});
    const int dirtCondNoise = node(c, T::Greater, {dirtCondSum, dirtLevel});
    const int dirtCondPaint = node(c, T::Greater, {{pa_, G}, zero_});
    const int dirtCondAny = node(c, T::Or, {dirtCondNoise, dirtCondPaint});
    const int dirtCondSlope = node(c, T::Greater, {slope_, rockStart});
    const int dirtGate = node(c, T::Or, {dirtCondAny, dirtCondSlope});
    gate(dirt_, dirtGate, c);
    const int dirtBiasDiff = node(c, T::Subtract, {{dirt_.maskSplit, B}, {grass_.maskSplit, B}});
    const int dirtBiasBent = node(c, T::Multiply, {dirtBiasDiff, heightBlend_});
    const int dirtBias = node(c, T::Multiply, {dirtBiasBent, tenth});
    const int dirtX = node(c, T::Add, {dirtNoise, dirtBias});
    const int dirtSoftness = constant(c, 0.06f);
    const int dirtLevelEnd = node(c, T::Add, {dirtLevel, dirtSoftness});
    const int dirtByNoise = node(c, T::Smoothstep, {dirtLevel, dirtLevelEnd, dirtX});
    const int rockStartEnd = node(c, T::Add, {rockStart, rockBlend_});
    const int dirtBySlope = node(c, T::Smoothstep, {rockStart, rockStartEnd, slope_});
    const int dirtSum = node(c, T::Add, {dirtByNoise, dirtBySlope});
    dirtWeight_ = node(c, T::Saturate, {dirtSum});
    surface_ = blend(c, {grass_.albedo, grass_.normal, grass_.mask}, dirt_, dirtWeight_);
    surfaceMaskSplit_ = node(c, T::SplitRGBA, {surface_.mask});
}

// weight = smoothstep(rock slope, rock slope + rock blend, slope + bias).
void AutoLandscapeBuilder::rock()
{
    const Column c = RockCol;
    const int rockHeightBend = node(c, T::Multiply, {heightBlend_, rockBlend_});
    const int rockCondSum = node(c, T::Add, {slope_, rockHeightBend});
    const int rockCondSlope = node(c, T::Greater, {rockCondSum, rockSlope_});
    const int rockCondPaint = node(c, T::Greater, {{pa_, B}, zero_});
    const int rockGate = node(c, T::Or, {rockCondSlope, rockCondPaint});
    gate(rock_, rockGate, c);
    const int rockBiasDiff = node(c, T::Subtract, {{rock_.maskSplit, B}, {surfaceMaskSplit_, B}});
    const int rockBiasBent = node(c, T::Multiply, {rockBiasDiff, heightBlend_});
    const int rockBias = node(c, T::Multiply, {rockBiasBent, rockBlend_});
    const int rockX = node(c, T::Add, {slope_, rockBias});
    const int rockEnd = node(c, T::Add, {rockSlope_, rockBlend_});
    rockWeight_ = node(c, T::Smoothstep, {rockSlope_, rockEnd, rockX});
    surface_ = blend(c, surface_, rock_, rockWeight_);
    surfaceMaskSplit_ = node(c, T::SplitRGBA, {surface_.mask});
}

// altitude snow a = smoothstep(height, height + blend, y + bias) * (1 -
// smoothstep(max slope, max slope + 0.1, slope)); weather snow w from the snow
// function; weight = a + w - a * w.
void AutoLandscapeBuilder::snow()
{
    const Column c = SnowCol;
    const int snowHeightBend = node(c, T::Multiply, {heightBlend_, snowBlend_});
    const int snowCondSum = node(c, T::Add, {{wp_, G}, snowHeightBend});
    const int snowCondHeight = node(c, T::Greater, {snowCondSum, snowHeight_});
    const int snowCondPaint = node(c, T::Greater, {{pb_, R}, zero_});
    const int snowCondAny = node(c, T::Or, {snowCondHeight, snowCondPaint});
    const int weather = node(c, T::Weather);
    const int snowCondWeather = node(c, T::Greater, {{weather, kWeatherSnowCover}, zero_});
    const int snowGate = node(c, T::Or, {snowCondAny, snowCondWeather});
    gate(snow_, snowGate, c);
    const int snowBiasDiff = node(c, T::Subtract, {{snow_.maskSplit, B}, {surfaceMaskSplit_, B}});
    const int snowBiasBent = node(c, T::Multiply, {snowBiasDiff, heightBlend_});
    const int snowBias = node(c, T::Multiply, {snowBiasBent, snowBlend_});
    const int snowY = node(c, T::Add, {{wp_, G}, snowBias});
    const int snowEnd = node(c, T::Add, {snowHeight_, snowBlend_});
    const int snowByHeight = node(c, T::Smoothstep, {snowHeight_, snowEnd, snowY});
    const int snowSlopeSoftness = constant(c, 0.1f);
    const int snowSlopeEnd = node(c, T::Add, {snowMaxSlope_, snowSlopeSoftness});
    const int snowTooSteep = node(c, T::Smoothstep, {snowMaxSlope_, snowSlopeEnd, slope_});
    const int snowFlatEnough = node(c, T::OneMinus, {snowTooSteep});
    altitudeSnow_ = node(c, T::Multiply, {snowByHeight, snowFlatEnough});
    // The call's "Height Bias" is linked once its source exists.
    snowFunction_ = node(c, T::FunctionCall, {}, kWeatherSnowFunctionPath, {slope_, snowMaxSlope_});
    const int snowFnBiasDiff = node(c, T::Subtract, {{snow_.maskSplit, B}, {surfaceMaskSplit_, B}});
    const int snowFnBiasBent = node(c, T::Multiply, {snowFnBiasDiff, heightBlend_});
    const int snowFnBias = node(c, T::Multiply, {snowFnBiasBent, one_});
    graph_.connect(snowFnBias, 0, snowFunction_, kSnowFnHeightBias);
    const MatSrc weatherSnow{snowFunction_, kSnowFnSnow};
    const int snowProduct = node(c, T::Multiply, {altitudeSnow_, weatherSnow});
    const int snowSumAB = node(c, T::Add, {altitudeSnow_, weatherSnow});
    const int snowWeight = node(c, T::Subtract, {snowSumAB, snowProduct});
    auto_ = blend(c, surface_, snow_, snowWeight);
}

// The automatic result feeds both "Auto" and "Puddles", so painting puddles
// keeps the surface underneath.
void AutoLandscapeBuilder::paintedCover()
{
    const Column c = Paint;
    const int paintSum1 = node(c, T::Add, {{pa_, R}, {pa_, G}});
    const int paintSum2 = node(c, T::Add, {{pa_, B}, {pb_, R}});
    const int paintSum = node(c, T::Add, {paintSum1, paintSum2});
    const int three = constant(c, 3);
    const int paintSum3x = node(c, T::Multiply, {paintSum, three});
    const int paintCover = node(c, T::Saturate, {paintSum3x});
    autoWeight_ = node(c, T::OneMinus, {paintCover});
    const char* layers = kAutoLandscapePaintLayerNames;
    albedoBlend_ =
        node(c, T::LandscapeLayerBlend, {}, layers,
             {auto_.albedo, grass_.albedo, dirt_.albedo, rock_.albedo, snow_.albedo, auto_.albedo});
    normalBlend_ =
        node(c, T::LandscapeLayerBlend, {}, layers,
             {auto_.normal, grass_.normal, dirt_.normal, rock_.normal, snow_.normal, auto_.normal});
    maskBlend_ = node(c, T::LandscapeLayerBlend, {}, layers,
                      {auto_.mask, grass_.mask, dirt_.mask, rock_.mask, snow_.mask, auto_.mask});
}

// depth = water level - noise; damp ground at the water's edge, standing water
// below it, both thinning out on slopes and under altitude snow; open ground
// (no painting, no weather snow) takes them, painted puddles add to them.
void AutoLandscapeBuilder::puddles()
{
    const Column c = Puddles;
    const int fifth = constant(c, 0.2f);
    const int puddleFadeStart = node(c, T::Multiply, {puddleMaxSlope_, fifth});
    const int puddleSlopeFade = node(c, T::Smoothstep, {puddleFadeStart, puddleMaxSlope_, slope_});
    const int noAltitudeSnow = node(c, T::OneMinus, {altitudeSnow_});
    const int puddleFlat = node(c, T::OneMinus, {puddleSlopeFade});
    puddleAllowed_ = node(c, T::Multiply, {puddleFlat, noAltitudeSnow});
    const int puddlesFunction = node(c, T::FunctionCall, {}, kWeatherPuddlesFunctionPath, {puddleAmount_});
    const MatSrc waterLevel{puddlesFunction, kPuddlesFnWaterLevel};
    const int puddleOffset = node(c, T::ConstVec2, {173.1f, 419.7f}, nullptr, {});
    const int puddleUv = node(c, T::Add, {planar_, puddleOffset});
    const int puddleFreq = node(c, T::Divide, {one_, {puddlesFunction, kPuddlesFnSize}});
    const int puddleNoise = node(c, T::Fbm, {1}, nullptr, {puddleUv, puddleFreq});
    const int waterDepth = node(c, T::Subtract, {waterLevel, puddleNoise});
    const int edgeWidth = constant(c, 0.06f);
    const int negEdgeWidth = constant(c, -0.06f);
    const int edgeEnd = node(c, T::Add, {negEdgeWidth, edgeWidth});
    const int waterEdge = node(c, T::Smoothstep, {negEdgeWidth, edgeEnd, waterDepth});
    const int two = constant(c, 2);
    const int dampFadeEnd = node(c, T::Multiply, {puddleMaxSlope_, two});
    const int dampSlopeFade = node(c, T::Smoothstep, {puddleFadeStart, dampFadeEnd, slope_});
    const int dampFlat = node(c, T::OneMinus, {dampSlopeFade});
    const int dampRaw = node(c, T::Multiply, {waterEdge, dampFlat});
    damp_ = node(c, T::Multiply, {dampRaw, noAltitudeSnow});
    const int autoMaskSplit = node(c, T::SplitRGBA, {auto_.mask});
    const int halfB = constant(c, 0.5f);
    const int waterBendScale = constant(c, 0.04f);
    const int autoHeightCentered = node(c, T::Subtract, {{autoMaskSplit, B}, halfB});
    const int autoHeightBent = node(c, T::Multiply, {autoHeightCentered, heightBlend_});
    const int waterHeightBias = node(c, T::Multiply, {autoHeightBent, waterBendScale});
    const int fifthB = constant(c, 0.2f);
    const int waterLevelPlus = node(c, T::Add, {waterLevel, fifthB});
    const int slopeDrain = node(c, T::Multiply, {puddleSlopeFade, waterLevelPlus});
    const int waterDepthSloped = node(c, T::Subtract, {waterDepth, slopeDrain});
    const int waterDepthBiased = node(c, T::Subtract, {waterDepthSloped, waterHeightBias});
    const int waterEdgeEnd = node(c, T::Add, {zero_, waterBendScale});
    const int standingRaw = node(c, T::Smoothstep, {zero_, waterEdgeEnd, waterDepthBiased});
    standing_ = node(c, T::Multiply, {standingRaw, noAltitudeSnow});
    const int noWeatherSnow = node(c, T::OneMinus, {{snowFunction_, kSnowFnSnow}});
    const int autoOpen = node(c, T::Multiply, {autoWeight_, noWeatherSnow});
    const int dampAuto = node(c, T::Multiply, {damp_, autoOpen});
    const int standingAuto = node(c, T::Multiply, {standing_, autoOpen});
    const int wetSum = node(c, T::Add, {dampAuto, {pb_, G}});
    wet_ = node(c, T::Saturate, {wetSum});
    const int poolSum = node(c, T::Add, {standingAuto, {pb_, G}});
    pool_ = node(c, T::Saturate, {poolSum});
}

// base colour = lerp(lerp(A, 0.6 A, wet), 0.35 A, pool); normal =
// normalize(lerp(N, up, pool)); roughness = lerp(lerp(G, 0.5 G, wet), 0.05,
// pool); ambient occlusion = mask R.
void AutoLandscapeBuilder::finalSurface()
{
    const Column c = Final;
    const int darkWet = constant(c, 0.6f);
    const int albedoWet = node(c, T::Multiply, {albedoBlend_, darkWet});
    const int albedoDamp = node(c, T::Lerp, {albedoBlend_, albedoWet, wet_});
    const int darkPool = constant(c, 0.35f);
    const int albedoPool = node(c, T::Multiply, {albedoBlend_, darkPool});
    const int baseColour = node(c, T::Lerp, {albedoDamp, albedoPool, pool_});
    const int up = colour(c, 0, 1, 0);
    const int normalPool = node(c, T::Lerp, {normalBlend_, up, pool_});
    const int finalNormal = node(c, T::Normalize3, {normalPool});
    const int maskFinalSplit = node(c, T::SplitRGBA, {maskBlend_});
    const int halfC = constant(c, 0.5f);
    const int roughWet = node(c, T::Multiply, {{maskFinalSplit, G}, halfC});
    const int roughDamp = node(c, T::Lerp, {{maskFinalSplit, G}, roughWet, wet_});
    const int poolRoughness = constant(c, 0.05f);
    const int roughness = node(c, T::Lerp, {roughDamp, poolRoughness, pool_});
    const int output = node(OutputCol, T::Output);

    if (view_ == AutoLandscapeView::Shaded) {
        graph_.connect(baseColour, 0, output, kOutBaseColor);
        graph_.connect(roughness, 0, output, kOutRoughness);
        graph_.connect(finalNormal, 0, output, kOutNormal);
        graph_.connect(maskFinalSplit, R, output, kOutOcclusion);
        graph_.connect(constant(c, 0), 0, output, kOutMetallic);
        return;
    }
    at(output).params[0] = 0; // unlit
    int shown = 0;
    switch (view_) {
    case AutoLandscapeView::MaskRockSnowWater:
        shown = node(c, T::Combine3, {rockWeight_, altitudeSnow_, standing_});
        break;
    case AutoLandscapeView::Normals: {
        const int normalScaled = node(c, T::Multiply, {finalNormal, half_});
        shown = node(c, T::Add, {normalScaled, half_});
        break;
    }
    case AutoLandscapeView::AoRoughness:
        shown = node(c, T::Combine3, {{maskFinalSplit, R}, roughness, zero_});
        break;
    default:
        shown = node(c, T::Combine3, {dirtWeight_, damp_, puddleAllowed_});
        break;
    }
    graph_.connect(shown, 0, output, kOutBaseColor);
}

} // namespace KE
