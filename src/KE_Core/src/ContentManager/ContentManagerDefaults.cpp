// The built-in assets every manager holds: meshes, textures and materials that
// exist only in memory, under fixed ids and "mem://" paths.

#include "ContentManager/ContentManager.h"

#include "ContentManager/BuiltinAssets.h"
#include "MaterialGraph/MatShaderGen.h"
#include "MaterialGraph/MaterialGraph.h"
#include "MaterialGraph/MaterialGraphJson.h"
#include "UIWidget/IconFont.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

template <class T>
T named(KE::UUID id, const char* name, const std::string& path)
{
    T asset;
    asset.uuid = id;
    asset.name = name;
    asset.path = path;
    return asset;
}

StaticMeshAsset makeCube()
{
    static const float positions[24][3] = {
        {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f},
        {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f},
        {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f},
        {0.5f, 0.5f, 0.5f},   {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {0.5f, -0.5f, 0.5f},
        {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, -0.5f, -0.5f},
        {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f},
    };
    // Faces come in pairs of opposite sides; vertex i lies on the first face
    // of its group of eight when i is even, on the opposite one when odd.
    static const float faceNormals[3][2][3] = {
        {{1, 0, 0}, {-1, 0, 0}}, {{0, 1, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, 0, -1}}};
    StaticMeshAsset mesh =
        named<StaticMeshAsset>(KE::kDefaultCubeMeshId, "DefaultCube", "mem://default_cube");
    for (int v = 0; v < 24; ++v) {
        mesh.positions.insert(mesh.positions.end(), positions[v], positions[v] + 3);
        const float* n = faceNormals[v / 8][v % 2];
        mesh.normals.insert(mesh.normals.end(), n, n + 3);
    }
    for (uint32_t group = 0; group < 3; ++group) {
        for (uint32_t side = 0; side < 2; ++side) {
            const uint32_t a = group * 8 + side;
            mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 4, a, a + 4, a + 6});
        }
    }
    return mesh;
}

StaticMeshAsset makeQuad()
{
    StaticMeshAsset mesh = named<StaticMeshAsset>({6, 1}, "DefaultQuad", "mem://default_quad");
    mesh.positions = {-0.5f, -0.5f, 0.0f, 0.5f, -0.5f, 0.0f, 0.5f, 0.5f, 0.0f, -0.5f, 0.5f, 0.0f};
    mesh.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    mesh.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    return mesh;
}

StaticMeshAsset makeSnowflake()
{
    StaticMeshAsset mesh = named<StaticMeshAsset>({7, 1}, "DefaultSnowflake", "mem://default_snowflake");
    mesh.positions = {0.0f, 0.0f, 0.0f};
    mesh.normals = {0.0f, 0.0f, 1.0f};
    mesh.uvs = {0.5f, 0.5f};
    for (int i = 0; i < 12; ++i) {
        const float angle = static_cast<float>(i) * 0.5235988f;
        const float r = i % 2 == 0 ? 0.5f : 0.2f;
        const float x = std::cos(angle) * r;
        const float y = std::sin(angle) * r;
        mesh.positions.insert(mesh.positions.end(), {x, y, 0.0f});
        mesh.normals.insert(mesh.normals.end(), {0.0f, 0.0f, 1.0f});
        mesh.uvs.insert(mesh.uvs.end(), {x + 0.5f, y + 0.5f});
    }
    for (uint32_t k = 1; k <= 11; ++k)
        mesh.indices.insert(mesh.indices.end(), {0, k, k + 1});
    mesh.indices.insert(mesh.indices.end(), {0, 12, 1});
    return mesh;
}

TextureAsset makeTexture(KE::UUID id, const char* name, const std::string& path, uint32_t width,
                         uint32_t height, std::vector<uint8_t> pixels)
{
    TextureAsset texture = named<TextureAsset>(id, name, path);
    texture.width = width;
    texture.height = height;
    texture.channels = 4;
    texture.pixels = std::move(pixels);
    return texture;
}

std::vector<uint8_t> gridPixels()
{
    std::vector<uint8_t> pixels;
    pixels.reserve(128 * 128 * 4);
    for (uint32_t y = 0; y < 128; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            const uint32_t lx = x % 32, ly = y % 32;
            if (lx + ly < 2)
                pixels.insert(pixels.end(), {148, 155, 172, 255});
            else if (lx == 0 || ly == 0)
                pixels.insert(pixels.end(), {108, 116, 138, 255});
            else
                pixels.insert(pixels.end(), {228, 231, 238, 255});
        }
    }
    return pixels;
}

// The icon material's graph: the icon texture times the vertex colour, unlit
// and translucent, with the texture's alpha as opacity.
KE::MaterialGraph iconGraph()
{
    KE::MaterialGraph graph;
    const int output = graph.addNode(KE::MatNodeType::Output, 0, 0);
    KE::MatGraphNode* out = graph.findNode(output);
    out->params[0] = 0; // unlit
    out->params[1] = 2; // translucent
    const int uv = graph.addNode(KE::MatNodeType::UV, 0, 0);
    const int sample = graph.addNode(KE::MatNodeType::TextureSample, 0, 0);
    const int vertexColor = graph.addNode(KE::MatNodeType::VertexColor, 0, 0);
    const int multiply = graph.addNode(KE::MatNodeType::Multiply, 0, 0);
    graph.connect(uv, 0, sample, 0);
    graph.connect(sample, 0, multiply, 0);
    graph.connect(vertexColor, 0, multiply, 1);
    graph.connect(multiply, 0, output, 0);
    graph.connect(sample, 1, output, 5);
    return graph;
}

struct EditorIcon {
    const char* iconName;
    const char* baseName;
};

constexpr EditorIcon kEditorIcons[] = {
    {"lightbulb", "EditorIconPointLight"},      {"highlight", "EditorIconSpotLight"},
    {"wb_sunny", "EditorIconDirectionalLight"}, {"videocam", "EditorIconCamera"},
    {"volume_up", "EditorIconAudioSource"},
};

} // namespace

namespace KE {

std::vector<uint8_t> editorIconPixels(const std::vector<uint8_t>& mask)
{
    constexpr int n = kEditorIconSize;
    const auto at = [&](int i, int j) -> int {
        return i < 0 || j < 0 || i >= n || j >= n ? 0 : mask[static_cast<size_t>(i) * n + j];
    };
    std::vector<uint8_t> pixels(static_cast<size_t>(n) * n * 4);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const float a = static_cast<float>(at(i, j)) / 255.0f;
            int m = 0;
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj)
                    m = std::max(m, at(i + di, j + dj));
            const auto grey = static_cast<uint8_t>(std::round((a * 0.92f + 0.08f) * 255.0f));
            const auto alpha = static_cast<uint8_t>(
                std::round(std::max(a, static_cast<float>(m) / 255.0f * 0.85f) * 255.0f));
            uint8_t* px = &pixels[(static_cast<size_t>(n - 1 - i) * n + j) * 4];
            px[0] = px[1] = px[2] = grey;
            px[3] = alpha;
        }
    }
    return pixels;
}

} // namespace KE

void ContentManager::initDefaultAssets()
{
    registerStaticMesh(makeCube());
    registerStaticMesh(makeQuad());
    registerStaticMesh(makeSnowflake());
    registerTexture(makeTexture({2, 1}, "DefaultWhite", "mem://default_white", 1, 1, {255, 255, 255, 255}));
    registerTexture(makeTexture(KE::kDefaultLayer0WeightTextureId, "DefaultLayer0Weight",
                                "mem://default_layer0_weight", 1, 1, {255, 0, 0, 0}));
    registerMaterial(
        named<MaterialAsset>(KE::kDefaultMaterialId, "DefaultMaterial", "mem://default_material"));
    registerTexture(
        makeTexture({4, 1}, "DefaultGridTexture", "mem://default_grid_tex", 128, 128, gridPixels()));
    MaterialAsset terrain = named<MaterialAsset>(KE::kDefaultTerrainMaterialId, "DefaultTerrainMaterial",
                                                 "mem://default_terrain_material");
    terrain.baseColor = {0.5f, 0.52f, 0.5f};
    terrain.roughness = 0.8f;
    terrain.doubleSided = true;
    registerMaterial(std::move(terrain));

    // Every icon material shares one graph and so one generated shader.
    const KE::MaterialGraph graph = iconGraph();
    const std::string graphJson = KE::materialGraphToJson(graph);
    const KE::MatShaderGen generated = KE::generateFragment(graph, nullptr, nullptr);

    uint64_t row = 0;
    for (const EditorIcon& icon : kEditorIcons) {
        const std::string base = icon.baseName;
        std::vector<uint8_t> mask;
        if (!KE::uiRasterizeIcon(icon.iconName, KE::kEditorIconSize, mask) ||
            mask.size() != static_cast<size_t>(KE::kEditorIconSize) * KE::kEditorIconSize)
            mask.assign(static_cast<size_t>(KE::kEditorIconSize) * KE::kEditorIconSize, 0);
        const KE::UUID textureId{9 + row, 1};
        registerTexture(makeTexture(textureId, (base + "Texture").c_str(), "mem://" + base + "_tex",
                                    KE::kEditorIconSize, KE::kEditorIconSize, KE::editorIconPixels(mask)));

        MaterialAsset material =
            named<MaterialAsset>({14 + row, 1}, (base + "Material").c_str(), "mem://" + base + "_material");
        material.textureUuids = {textureId};
        material.doubleSided = true;
        material.graphJson = graphJson;
        material.fragmentSource = generated.fragment;
        material.gbufferFragmentSource = generated.gbufferFragment;
        material.blendMode = generated.blendMode;
        material.domain = generated.uiDomain ? KE::MatDomain::UserInterface : KE::MatDomain::Surface;
        registerMaterial(std::move(material));
        ++row;
    }
}
