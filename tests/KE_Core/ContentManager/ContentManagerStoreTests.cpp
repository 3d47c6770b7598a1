// Generational stores, run-time registration and replacement, material
// parameters, and the built-in assets of a new manager.

#include "ContentManager/BuiltinAssets.h"
#include "ContentManager/ContentManager.h"
#include "ContentManager/SlotMap.h"
#include "UIWidget/IconFont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Item {
    int value = 0;
};

TEST(SlotMapTest, HandlesCarryGrowingGenerationsAndStaleOnesNeverResolve)
{
    SlotMap<Item> map;
    const SlotHandle a = map.insert({1});
    EXPECT_EQ(a.index, 0u);
    EXPECT_EQ(a.generation, 2u);
    EXPECT_EQ(a.packed(), (uint64_t{2} << 32) | 0u);

    map.remove(a);
    EXPECT_EQ(map.resolve(a), nullptr);
    const SlotHandle reused = map.insert({2});
    EXPECT_EQ(reused.index, 0u);
    EXPECT_EQ(reused.generation, 4u);
    EXPECT_EQ(map.resolve(a), nullptr) << "the old handle must not reach the record now in its slot";
    ASSERT_NE(map.resolve(reused), nullptr);
    EXPECT_EQ(map.resolve(reused)->value, 2);

    map.remove(a); // stale: ignored
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.resolve(SlotHandle{}), nullptr);
    EXPECT_EQ(map.resolve(SlotHandle{7, 2}), nullptr);
}

TEST(SlotMapTest, RemovalMovesTheLastRecordIntoTheHoleAndKeepsOtherHandles)
{
    SlotMap<Item> map;
    const SlotHandle a = map.insert({1});
    const SlotHandle b = map.insert({2});
    const SlotHandle c = map.insert({3});
    map.remove(a);
    ASSERT_EQ(map.items.size(), 2u);
    EXPECT_EQ(map.items[0].value, 3); // C moved into A's place
    EXPECT_EQ(map.resolve(b)->value, 2);
    EXPECT_EQ(map.resolve(c)->value, 3);
    EXPECT_EQ(map.resolve(c), &map.items[0]);
    // The last slot freed is the first reused.
    EXPECT_EQ(map.insert({4}).index, a.index);
}

TEST(SlotMapTest, ClearStalesEveryHandleAndNeverHandsOutOldSlots)
{
    SlotMap<Item> map;
    const SlotHandle a = map.insert({1});
    const SlotHandle b = map.insert({2});
    map.remove(a);
    map.clear();
    EXPECT_EQ(map.resolve(b), nullptr);
    EXPECT_EQ(map.insert({3}).index, 2u);
    // A made-up handle with the generation a freed slot reached in the clear
    // must not reach another slot's record.
    EXPECT_EQ(map.resolve(SlotHandle{a.index, map.slots[a.index].generation}), nullptr);
}

StaticMeshAsset triangle(KE::UUID id = {}, const std::string& path = {})
{
    StaticMeshAsset mesh;
    mesh.uuid = id;
    mesh.path = path;
    mesh.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    mesh.indices = {0, 1, 2};
    return mesh;
}

TEST(ContentManagerStoreTest, RegistrationKeepsOrGivesIdsAndIndexesPaths)
{
    ContentManager cm;
    const KE::UUID fresh = cm.registerStaticMesh(triangle());
    EXPECT_FALSE(fresh.isNull());
    ASSERT_NE(cm.getStaticMesh(fresh), nullptr);
    EXPECT_EQ(cm.getStaticMesh(fresh)->type, KE::AssetType::StaticMesh);
    EXPECT_EQ(cm.getStaticMesh(fresh)->uvs.size(), 6u)
        << "registration generates missing texture coordinates";
    EXPECT_NE(cm.registerStaticMesh(triangle()), fresh);

    const KE::UUID preset{77, 5};
    EXPECT_EQ(cm.registerStaticMesh(triangle(preset, "mem://gen/a")), preset);
    EXPECT_EQ(cm.idForPath("mem://gen/a"), preset);
    EXPECT_EQ(cm.assetType(preset), KE::AssetType::StaticMesh);

    // The same id again: every lookup sees the new record.
    StaticMeshAsset second = triangle(preset);
    second.name = "second";
    cm.registerStaticMesh(std::move(second));
    EXPECT_EQ(cm.getStaticMesh(preset)->name, "second");

    // The same path again names the later record.
    const KE::UUID other = cm.registerStaticMesh(triangle({}, "mem://gen/a"));
    EXPECT_EQ(cm.idForPath("mem://gen/a"), other);
}

TEST(ContentManagerStoreTest, ReRegisteringAnIdReplacesItsRecordSoUnloadingLeavesNothing)
{
    ContentManager cm;
    const size_t meshes = cm.staticMeshes.size(), textures = cm.textures.size(); // the built-ins
    const KE::UUID id{77, 5};
    cm.registerStaticMesh(triangle(id, "mem://gen/a"));
    cm.registerStaticMesh(triangle(id, "mem://gen/b"));
    EXPECT_EQ(cm.staticMeshes.size(), meshes + 1);
    EXPECT_EQ(cm.idForPath("mem://gen/a"), KE::UUID{}) << "the old path no longer names the id";
    EXPECT_EQ(cm.idForPath("mem://gen/b"), id);

    // Under another type the record moves to the other store.
    TextureAsset texture;
    texture.uuid = id;
    texture.path = "mem://gen/b";
    cm.registerTexture(std::move(texture));
    EXPECT_EQ(cm.staticMeshes.size(), meshes);
    EXPECT_EQ(cm.textures.size(), textures + 1);
    EXPECT_EQ(cm.getStaticMesh(id), nullptr);
    EXPECT_EQ(cm.assetType(id), KE::AssetType::Texture);

    ASSERT_TRUE(cm.unloadAsset(id));
    EXPECT_EQ(cm.textures.size(), textures);
    EXPECT_EQ(cm.staticMeshes.size(), meshes);
    EXPECT_EQ(cm.idForPath("mem://gen/b"), KE::UUID{});
    EXPECT_EQ(cm.getTexture(id), nullptr);
    EXPECT_FALSE(cm.unloadAsset(id));
}

TEST(ContentManagerStoreTest, GettersOfAnotherTypeOrOfUnknownIdsGiveNull)
{
    ContentManager cm;
    TextureAsset texture;
    const KE::UUID id = cm.registerTexture(std::move(texture));
    EXPECT_NE(cm.getTexture(id), nullptr);
    EXPECT_EQ(cm.getStaticMesh(id), nullptr);
    EXPECT_EQ(cm.getMaterial(id), nullptr);
    EXPECT_EQ(cm.getStaticMesh(KE::UUID{}), nullptr);
    EXPECT_EQ(cm.getTexture(KE::UUID{}), nullptr);
    EXPECT_FALSE(cm.replaceTexture(KE::UUID{}, TextureAsset{}));
    EXPECT_FALSE(cm.replaceStaticMesh(id, triangle()));
}

TEST(ContentManagerStoreTest, ReplacementKeepsIdentityAndAddress)
{
    ContentManager cm;
    StaticMeshAsset original = triangle({5, 5}, "mem://terrain");
    original.name = "Terrain";
    cm.registerStaticMesh(std::move(original));
    const StaticMeshAsset* before = cm.getStaticMesh({5, 5});

    StaticMeshAsset rebuilt = triangle({9, 9}, "elsewhere");
    rebuilt.name = "Other";
    rebuilt.sourceFile = "src.fbx";
    rebuilt.indices = {2, 1, 0};
    EXPECT_TRUE(cm.replaceStaticMesh({5, 5}, std::move(rebuilt)));
    const StaticMeshAsset* after = cm.getStaticMesh({5, 5});
    EXPECT_EQ(after, before);
    EXPECT_EQ(after->uuid, (KE::UUID{5, 5}));
    EXPECT_EQ(after->name, "Terrain");
    EXPECT_EQ(after->path, "mem://terrain");
    EXPECT_EQ(after->type, KE::AssetType::StaticMesh);
    EXPECT_EQ(after->sourceFile, "src.fbx");
    EXPECT_EQ(after->indices, (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(cm.getStaticMesh({9, 9}), nullptr);
    EXPECT_EQ(cm.idForPath("elsewhere"), KE::UUID{});

    EXPECT_FALSE(cm.replaceStaticMesh({6, 6}, triangle()));
}

TEST(ContentManagerStoreTest, MaterialParametersByName)
{
    ContentManager cm;
    MaterialAsset material;
    material.paramNames = {"Tint", "Gloss", "Far"};
    material.paramValues = {1, 2, 3, 4, 5, 6, 7, 8};
    const KE::UUID id = cm.registerMaterial(std::move(material));
    const float six[6] = {10, 11, 12, 13, 14, 15};
    float out[4] = {-1, -1, -1, -1};

    EXPECT_FALSE(cm.setMaterialParam(id, "Tint", nullptr, 4));
    EXPECT_FALSE(cm.setMaterialParam(id, "Tint", six, 0));
    EXPECT_FALSE(cm.setMaterialParam(id, "tint", six, 4)) << "names match exactly";
    EXPECT_FALSE(cm.setMaterialParam({1, 2}, "Tint", six, 4));

    EXPECT_TRUE(cm.setMaterialParam(id, "Tint", six, 6));
    EXPECT_TRUE(cm.getMaterialParam(id, "Tint", out));
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{10, 11, 12, 13}));

    EXPECT_TRUE(cm.setMaterialParam(id, "Gloss", six, 2));
    EXPECT_TRUE(cm.getMaterialParam(id, "Gloss", out));
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{10, 11, 7, 8}));

    // Past the end: zeros on reading, zero-filled on writing.
    EXPECT_TRUE(cm.getMaterialParam(id, "Far", out));
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_TRUE(cm.setMaterialParam(id, "Far", six, 1));
    EXPECT_EQ(cm.getMaterial(id)->paramValues.size(), 12u);
    EXPECT_EQ(cm.getMaterial(id)->paramValues[9], 0.0f);
    EXPECT_FALSE(cm.getMaterialParam(id, "Missing", out));
}

// --- the built-in assets ----------------------------------------------------

struct Builtin {
    KE::UUID id;
    KE::AssetType type;
    const char* name;
    const char* path;
};

const Builtin kBuiltins[] = {
    {{1, 1}, KE::AssetType::StaticMesh, "DefaultCube", "mem://default_cube"},
    {{6, 1}, KE::AssetType::StaticMesh, "DefaultQuad", "mem://default_quad"},
    {{7, 1}, KE::AssetType::StaticMesh, "DefaultSnowflake", "mem://default_snowflake"},
    {{2, 1}, KE::AssetType::Texture, "DefaultWhite", "mem://default_white"},
    {{8, 1}, KE::AssetType::Texture, "DefaultLayer0Weight", "mem://default_layer0_weight"},
    {{3, 1}, KE::AssetType::Material, "DefaultMaterial", "mem://default_material"},
    {{4, 1}, KE::AssetType::Texture, "DefaultGridTexture", "mem://default_grid_tex"},
    {{5, 1}, KE::AssetType::Material, "DefaultTerrainMaterial", "mem://default_terrain_material"},
    {{9, 1}, KE::AssetType::Texture, "EditorIconPointLightTexture", "mem://EditorIconPointLight_tex"},
    {{10, 1}, KE::AssetType::Texture, "EditorIconSpotLightTexture", "mem://EditorIconSpotLight_tex"},
    {{11, 1},
     KE::AssetType::Texture,
     "EditorIconDirectionalLightTexture",
     "mem://EditorIconDirectionalLight_tex"},
    {{12, 1}, KE::AssetType::Texture, "EditorIconCameraTexture", "mem://EditorIconCamera_tex"},
    {{13, 1}, KE::AssetType::Texture, "EditorIconAudioSourceTexture", "mem://EditorIconAudioSource_tex"},
    {{14, 1}, KE::AssetType::Material, "EditorIconPointLightMaterial", "mem://EditorIconPointLight_material"},
    {{15, 1}, KE::AssetType::Material, "EditorIconSpotLightMaterial", "mem://EditorIconSpotLight_material"},
    {{16, 1},
     KE::AssetType::Material,
     "EditorIconDirectionalLightMaterial",
     "mem://EditorIconDirectionalLight_material"},
    {{17, 1}, KE::AssetType::Material, "EditorIconCameraMaterial", "mem://EditorIconCamera_material"},
    {{18, 1},
     KE::AssetType::Material,
     "EditorIconAudioSourceMaterial",
     "mem://EditorIconAudioSource_material"},
};

void expectBuiltins(const ContentManager& cm)
{
    EXPECT_EQ(cm.enumerateIds().size(), 18u);
    for (const Builtin& b : kBuiltins) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(cm.idForPath(b.path), b.id);
        EXPECT_EQ(cm.assetType(b.id), b.type);
        const RuntimeAsset* record = nullptr;
        if (b.type == KE::AssetType::StaticMesh)
            record = cm.getStaticMesh(b.id);
        else if (b.type == KE::AssetType::Texture)
            record = cm.getTexture(b.id);
        else
            record = cm.getMaterial(b.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->name, b.name);
        EXPECT_EQ(record->path, b.path);
        EXPECT_TRUE(record->sourceFile.empty());
    }
}

TEST(ContentManagerBuiltinTest, BothConstructorsRegisterTheEighteenBuiltins)
{
    expectBuiltins(ContentManager());
    ContentManager rooted("/some/project/Content");
    EXPECT_EQ(rooted.getContentRoot(), "/some/project/Content");
    expectBuiltins(rooted);
    EXPECT_TRUE(rooted.diskPathById.empty()) << "construction scans nothing";
}

TEST(ContentManagerBuiltinTest, MeshesHaveTheirGeometry)
{
    ContentManager cm;
    const StaticMeshAsset* cube = cm.getStaticMesh(KE::kDefaultCubeMeshId);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->positions.size(), 72u);
    EXPECT_EQ(cube->indices.size(), 36u);
    EXPECT_EQ(cube->uvs.size(), 48u);
    EXPECT_EQ(std::vector<float>(cube->normals.begin() + 27, cube->normals.begin() + 30),
              (std::vector<float>{0, -1, 0})); // vertex 9
    EXPECT_EQ(std::vector<uint32_t>(cube->indices.begin() + 30, cube->indices.end()),
              (std::vector<uint32_t>{17, 19, 21, 17, 21, 23}));

    const StaticMeshAsset* flake = cm.getStaticMesh({7, 1});
    ASSERT_NE(flake, nullptr);
    EXPECT_EQ(flake->positions.size(), 39u);
    EXPECT_EQ(flake->indices.size(), 36u);
    EXPECT_FLOAT_EQ(flake->positions[3], 0.5f);
    EXPECT_NEAR(flake->positions[4], 0.0f, 1e-7);
    EXPECT_NEAR(flake->positions[6], std::cos(0.5235988f) * 0.2f, 1e-6);
    EXPECT_NEAR(flake->positions[7], 0.1f, 1e-6);
    EXPECT_EQ(std::vector<uint32_t>(flake->indices.end() - 3, flake->indices.end()),
              (std::vector<uint32_t>{0, 12, 1}));
}

TEST(ContentManagerBuiltinTest, TexturesHaveTheirPixels)
{
    ContentManager cm;
    const TextureAsset* grid = cm.getTexture({4, 1});
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->pixels.size(), 65536u);
    const auto pixel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = &grid->pixels[(y * 128 + x) * 4];
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{148, 155, 172, 255}));
    EXPECT_EQ(pixel(2, 0), (std::vector<int>{108, 116, 138, 255}));
    EXPECT_EQ(pixel(1, 1), (std::vector<int>{228, 231, 238, 255}));
    EXPECT_EQ(pixel(32, 33), (std::vector<int>{148, 155, 172, 255}));

    EXPECT_EQ(cm.getTexture(KE::kDefaultLayer0WeightTextureId)->pixels, (std::vector<uint8_t>{255, 0, 0, 0}));
    EXPECT_EQ(cm.getTexture({2, 1})->pixels, (std::vector<uint8_t>{255, 255, 255, 255}));
    for (uint64_t hi : {2, 4, 8, 9, 10, 11, 12, 13}) {
        const TextureAsset* t = cm.getTexture({hi, 1});
        ASSERT_NE(t, nullptr);
        EXPECT_FALSE(t->srgb);
        EXPECT_EQ(t->mipCount, 1u);
        EXPECT_EQ(t->channels, 4u);
    }
}

TEST(ContentManagerBuiltinTest, IconTexturesCarryTheIconFontGlyphsAndMaterialsExist)
{
    // A failed rasterisation falls back to an empty mask: a blank grey icon.
    const std::vector<uint8_t> blank = KE::editorIconPixels(std::vector<uint8_t>(64 * 64, 0));
    std::vector<uint8_t> grey;
    for (int i = 0; i < 64 * 64; ++i)
        grey.insert(grey.end(), {20, 20, 20, 0});
    ASSERT_EQ(blank, grey);

    const char* const iconNames[] = {"lightbulb", "highlight", "wb_sunny", "videocam", "volume_up"};
    ContentManager cm;
    for (uint64_t hi = 9; hi <= 13; ++hi) {
        const TextureAsset* icon = cm.getTexture({hi, 1});
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width, 64u);
        std::vector<uint8_t> mask;
        ASSERT_TRUE(KE::uiRasterizeIcon(iconNames[hi - 9], 64, mask)) << iconNames[hi - 9];
        EXPECT_EQ(icon->pixels, KE::editorIconPixels(mask)) << iconNames[hi - 9];
        EXPECT_NE(icon->pixels, blank) << iconNames[hi - 9];
        const MaterialAsset* material = cm.getMaterial({hi + 5, 1});
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->textureUuids, (std::vector<KE::UUID>{{hi, 1}}));
        EXPECT_TRUE(material->doubleSided);
        EXPECT_FALSE(material->graphJson.empty());
    }
    const MaterialAsset* terrain = cm.getMaterial(KE::kDefaultTerrainMaterialId);
    EXPECT_FLOAT_EQ(terrain->roughness, 0.8f);
    EXPECT_TRUE(terrain->doubleSided);
    EXPECT_FLOAT_EQ(cm.getMaterial(KE::kDefaultMaterialId)->roughness, 0.5f);
}

TEST(ContentManagerBuiltinTest, IconPixelsFlipBrightenAndOutlineTheMask)
{
    std::vector<uint8_t> mask(64 * 64, 0);
    mask[10 * 64 + 20] = 255; // row 10, column 20
    const std::vector<uint8_t> pixels = KE::editorIconPixels(mask);
    const auto at = [&](int row, int col) { return &pixels[(static_cast<size_t>(row) * 64 + col) * 4]; };
    const uint8_t* on = at(63 - 10, 20);
    EXPECT_EQ(on[0], 255);
    EXPECT_EQ(on[3], 255);
    const uint8_t* beside = at(63 - 10, 21);
    EXPECT_EQ(beside[0], 20);
    EXPECT_EQ(beside[3], 217);
    const uint8_t* far = at(63 - 10, 23);
    EXPECT_EQ(far[3], 0);
}

} // namespace
