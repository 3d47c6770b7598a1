// The material node catalogue: lookups, palette order, Output pins per blend
// mode and landscape layer names.

#include "MaterialGraph/MatNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace KE;

TEST(MatNodesTests, RegistryListsEveryKindOnceInPaletteOrder)
{
    const auto& reg = matNodeRegistry();
    ASSERT_EQ(reg.size(), 81u);
    std::vector<int> order;
    for (const auto& d : reg)
        order.push_back(static_cast<int>(d.type));
    auto at = [&](int value) { return std::find(order.begin(), order.end(), value) - order.begin(); };
    EXPECT_EQ(at(63), at(43) + 1); // Element Size right after Weather
    EXPECT_EQ(at(44), at(70) + 1); // Bool right after Wind Sway
    EXPECT_EQ(at(71), at(62) + 1);
    EXPECT_EQ(order.back(), 80);
    for (int v = 0; v <= 80; ++v)
        EXPECT_EQ(&matNodeDesc(static_cast<MatNodeType>(v)), &reg[static_cast<size_t>(at(v))]) << v;
}

TEST(MatNodesTests, LookupsFallBackOrFailAsDocumented)
{
    const MatNodeDesc& unknown = matNodeDesc(static_cast<MatNodeType>(200));
    EXPECT_EQ(unknown.type, MatNodeType::Output);
    EXPECT_EQ(unknown.inputs.size(), 10u);
    EXPECT_TRUE(unknown.outputs.empty());

    ASSERT_NE(matNodeDescByName("Texture Sample"), nullptr);
    EXPECT_EQ(matNodeDescByName("Texture Sample")->type, MatNodeType::TextureSample);
    EXPECT_EQ(matNodeDescByName("texture sample"), nullptr);
    EXPECT_EQ(matNodeDescByName("TextureSample"), nullptr);

    const MatNodeDesc& reroute = matNodeDesc(MatNodeType::Reroute);
    ASSERT_EQ(reroute.inputs.size(), 1u);
    EXPECT_STREQ(reroute.inputs[0].name, "");
    EXPECT_EQ(reroute.inputs[0].type, MatPinType::Vec4);
    EXPECT_EQ(reroute.outputs[0].type, MatPinType::Vec4);
}

TEST(MatNodesTests, OutputPinsFollowTheBlendMode)
{
    std::vector<MatPinDesc> pins;
    std::vector<int> indices;
    matOutputPins(0, pins, indices);
    EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8, 9}));

    matOutputPins(1, pins, indices);
    ASSERT_EQ(pins.size(), 10u);
    EXPECT_STREQ(pins[5].name, "OpacityMask");
    EXPECT_EQ(indices[5], 5);

    matOutputPins(2, pins, indices);
    EXPECT_STREQ(pins[5].name, "Opacity");
    EXPECT_EQ(pins[5].defaultValue, 1.0f);

    matOutputPins(7, pins, indices);
    EXPECT_EQ(pins.size(), 9u);
}

TEST(MatNodesTests, LandscapeLayerNamesAreTrimmedAndCapped)
{
    EXPECT_EQ(matLandscapeLayerNames("  Grass \t\r\n\nRock"), (std::vector<std::string>{"Grass", "Rock"}));
    EXPECT_EQ(matLandscapeLayerNames(""), std::vector<std::string>{"Layer 1"});
    EXPECT_EQ(matLandscapeLayerNames(" \n\r\n\t"), std::vector<std::string>{"Layer 1"});
    std::string ten;
    for (int i = 0; i < 10; ++i)
        ten += "L" + std::to_string(i) + "\n";
    const auto names = matLandscapeLayerNames(ten);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(names.back(), "L7");
}
