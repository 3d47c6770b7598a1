#include "MaterialGraph/MatEmit.h"

// The samplers, uniform blocks and shader functions a generated material
// declares between its outputs and main(). Each group appears once, only when
// some node asked for it through the context's flags.

namespace KE {
namespace {

constexpr const char* kUiMembers = R"(    vec4 rect;   // xy = element size in px, zw = its top-left on screen
    vec4 radius; // corner radii in px, CSS order (TL, TR, BR, BL)
    vec4 state;  // hovered, pressed, focused, disabled (0..1)
    vec4 screen; // xy = viewport in px, z = 1 when the backdrop is flipped
)";

constexpr const char* kUiBoxSdf = R"(float keUIBoxSDF(vec2 p, vec2 b, vec4 r) {
    float rad = p.x >= 0.0 ? (p.y >= 0.0 ? r.z : r.y) : (p.y >= 0.0 ? r.w : r.x);
    rad = clamp(rad, 0.0, min(b.x, b.y));
    vec2 q = abs(p) - b + rad;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - rad;
}
)";

constexpr const char* kBackdrop = R"(layout(set = 0, binding = 9) uniform sampler2D keBackdrop;
vec3 keBd(vec2 uv, float lod) {
    return textureLod(keBackdrop, clamp(uv, 0.0, 1.0), lod).rgb;
}
vec3 keBackdropBlur(float radius) {
    vec2 vp = max(keUI.screen.xy, vec2(1.0));
    vec2 uv = (keUI.rect.zw + vUV * keUI.rect.xy) / vp;
    uv.y = mix(uv.y, 1.0 - uv.y, keUI.screen.z);
    float r = max(radius, 0.0);
    float lod = log2(max(r, 1.0));
    vec2 s = 0.6 * r / vp;
    vec2 d = 0.70710678 * s;
    vec3 c = 0.28 * keBd(uv, lod);
    c += 0.09 * (keBd(uv + vec2(s.x, 0.0), lod) + keBd(uv - vec2(s.x, 0.0), lod));
    c += 0.09 * (keBd(uv + vec2(0.0, s.y), lod) + keBd(uv - vec2(0.0, s.y), lod));
    c += 0.09 * (keBd(uv + d, lod) + keBd(uv - d, lod));
    c += 0.09 * (keBd(uv + vec2(d.x, -d.y), lod) + keBd(uv + vec2(-d.x, d.y), lod));
    return c;
}
)";

constexpr const char* kNoise2 = R"(float keHash21(vec2 p) {
    p = fract(p * vec2(123.34, 456.21));
    p += dot(p, p + 45.32);
    return fract(p.x * p.y);
}
float keValueNoise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = keHash21(i);
    float b = keHash21(i + vec2(1.0, 0.0));
    float c = keHash21(i + vec2(0.0, 1.0));
    float d = keHash21(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float keFbm(vec2 p) {
    float v = 0.0;
    float a = 0.5;
    for (int o = 0; o < 4; ++o) {
        v += a * keValueNoise(p);
        p *= 2.0;
        a *= 0.5;
    }
    return v;
}
)";

constexpr const char* kNoise3 = R"(float keHash31(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}
float keValueNoise3(vec3 p) {
    vec3 i = floor(p);
    vec3 f = fract(p);
    vec3 u = f * f * (3.0 - 2.0 * f);
    float a = mix(keHash31(i), keHash31(i + vec3(1.0, 0.0, 0.0)), u.x);
    float b = mix(keHash31(i + vec3(0.0, 1.0, 0.0)), keHash31(i + vec3(1.0, 1.0, 0.0)), u.x);
    float c = mix(keHash31(i + vec3(0.0, 0.0, 1.0)), keHash31(i + vec3(1.0, 0.0, 1.0)), u.x);
    float d = mix(keHash31(i + vec3(0.0, 1.0, 1.0)), keHash31(i + vec3(1.0, 1.0, 1.0)), u.x);
    return mix(mix(a, b, u.y), mix(c, d, u.y), u.z);
}
float keFbm3(vec3 p) {
    float v = 0.0;
    float a = 0.5;
    for (int o = 0; o < 4; ++o) {
        v += a * keValueNoise3(p);
        p *= 2.0;
        a *= 0.5;
    }
    return v;
}
)";

constexpr const char* kNoiseI = R"(float keHashI2(ivec2 i) {
    uvec2 v = uvec2(i) * 1664525u + 1013904223u;
    v.x += v.y * 1664525u;
    v.y += v.x * 1664525u;
    v ^= v >> 16u;
    v.x += v.y * 1664525u;
    v.y += v.x * 1664525u;
    v ^= v >> 16u;
    return float(v.x >> 8u) / 16777216.0;
}
float keValueNoiseI(vec2 p) {
    vec2 fl = floor(p);
    ivec2 i = ivec2(fl);
    vec2 f = p - fl;
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = keHashI2(i);
    float b = keHashI2(i + ivec2(1, 0));
    float c = keHashI2(i + ivec2(0, 1));
    float d = keHashI2(i + ivec2(1, 1));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
float keFbmI(vec2 p) {
    float v = 0.0;
    float a = 0.5;
    for (int o = 0; o < 4; ++o) {
        v += a * keValueNoiseI(p);
        p *= 2.0;
        a *= 0.5;
    }
    return v;
}
)";

constexpr const char* kNoiseIGrad = R"(vec3 keValueNoiseIGrad(vec2 p) {
    vec2 fl = floor(p);
    ivec2 i = ivec2(fl);
    vec2 f = p - fl;
    vec2 u = f * f * (3.0 - 2.0 * f);
    vec2 du = 6.0 * f * (1.0 - f);
    float a = keHashI2(i);
    float b = keHashI2(i + ivec2(1, 0));
    float c = keHashI2(i + ivec2(0, 1));
    float d = keHashI2(i + ivec2(1, 1));
    float k = a - b - c + d;
    return vec3(mix(mix(a, b, u.x), mix(c, d, u.x), u.y), du.x * ((b - a) + k * u.y),
                du.y * ((c - a) + k * u.x));
}
vec3 keFbmIGrad(vec2 p) {
    vec3 v = vec3(0.0);
    float a = 0.5;
    float s = 1.0;
    for (int o = 0; o < 4; ++o) {
        vec3 n = keValueNoiseIGrad(p);
        v += vec3(a * n.x, a * s * n.y, a * s * n.z);
        p *= 2.0;
        a *= 0.5;
        s *= 2.0;
    }
    return v;
}
)";

constexpr const char* kPerturbNormal = R"(vec3 kePerturbNormal(vec3 N, vec3 mapN, vec3 pos, vec2 uv) {
    vec3 dp1 = dFdx(pos);
    vec3 dp2 = dFdy(pos);
    vec2 duv1 = dFdx(uv);
    vec2 duv2 = dFdy(uv);
    vec3 dp2perp = cross(dp2, N);
    vec3 dp1perp = cross(N, dp1);
    vec3 T = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 B = dp2perp * duv1.y + dp1perp * duv2.y;
    float invmax = inversesqrt(max(dot(T, T), dot(B, B)));
    if (dot(cross(dp1, dp2), N) < 0.0) invmax = -invmax;
    return normalize(mat3(T * invmax, B * invmax, N) * mapN);
}
)";

constexpr const char* kPerturbNormalD =
    R"(vec3 kePerturbNormalD(vec3 N, vec3 mapN, vec3 dp1, vec3 dp2, vec2 duv1, vec2 duv2) {
    vec3 dp2perp = cross(dp2, N);
    vec3 dp1perp = cross(N, dp1);
    vec3 T = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 B = dp2perp * duv1.y + dp1perp * duv2.y;
    float invmax = inversesqrt(max(dot(T, T), dot(B, B)));
    if (dot(cross(dp1, dp2), N) < 0.0) invmax = -invmax;
    return normalize(mat3(T * invmax, B * invmax, N) * mapN);
}
)";

constexpr const char* kBombHash = R"(uvec3 keBombHash(ivec2 cell, uint seed) {
    uvec3 v = uvec3(uint(cell.x), uint(cell.y), seed) * 1664525u + 1013904223u;
    v.x += v.y * v.z;
    v.y += v.z * v.x;
    v.z += v.x * v.y;
    v ^= v >> 16u;
    v.x += v.y * v.z;
    v.y += v.z * v.x;
    v.z += v.x * v.y;
    return v;
}
)";

// The triangle lattice of the bombing functions: corners c0..c2 and the raw
// weights wr of uv at the given cell size (declares size, c0, c1, c2, wr).
constexpr const char* kBombLattice = R"(    float size = max(cell, 0.001);
    vec2 st = uv / size;
    vec2 sk = vec2(st.x - 0.57735027 * st.y, 1.15470054 * st.y);
    vec2 bf = floor(sk);
    vec2 f = sk - bf;
    float fz = 1.0 - f.x - f.y;
    float s = step(0.0, -fz);
    float s2 = 2.0 * s - 1.0;
    ivec2 b = ivec2(bf);
    int si = int(s);
    ivec2 c0 = b + ivec2(si, si);
    ivec2 c1 = b + ivec2(si, 1 - si);
    ivec2 c2 = b + ivec2(1 - si, si);
    vec3 wr = max(vec3(-fz * s2, s - f.y * s2, s - f.x * s2), vec3(0.0));
)";

constexpr const char* kBombCellsHead =
    "void keBombCells(vec2 uv, float cell, float sharp, uint seed, out vec3 w, out vec3 ra, out vec3 rb, "
    "out vec3 rc) {\n";
constexpr const char* kBombCellsTail = R"(    uvec3 h0 = keBombHash(c0, seed);
    uvec3 h1 = keBombHash(c1, seed);
    uvec3 h2 = keBombHash(c2, seed);
    ra = vec3(uvec3(h0.x, h1.x, h2.x) >> 8u) * (1.0 / 16777216.0);
    rb = vec3(uvec3(h0.y, h1.y, h2.y) >> 8u) * (1.0 / 16777216.0);
    rc = vec3(uvec3(h0.z, h1.z, h2.z) >> 8u) * (1.0 / 16777216.0);
    w = pow(wr, vec3(clamp(sharp, 1.0, 32.0)));
    w /= (w.x + w.y + w.z);
}
)";

// keBombTap / keBombTapV share their body; the V form also returns a byte.
std::string bombTapText(bool variants)
{
    std::string text = variants ? "void keBombTapV(" : "void keBombTap(";
    text += "vec2 uv, float size, ivec2 cell, float rot, uint seed, out vec2 t, out mat2 r";
    text += variants ? ", out uint sel) {\n" : ") {\n";
    text += R"(    uvec3 h = keBombHash(cell, seed);
    vec2 off = vec2(h.x >> 8u, h.y >> 8u) * (1.0 / 16777216.0);
    float a = (float(h.z >> 8u) * (2.0 / 16777216.0) - 1.0) * 3.14159265 * rot;
    float ca = cos(a);
    float sa = sin(a);
    r = mat2(ca, sa, -sa, ca);
    vec2 cen = vec2(float(cell.x) + 0.5 * float(cell.y), 0.8660254 * float(cell.y)) * size;
    t = r * (uv - cen) + cen + off;
)";
    if (variants)
        text += "    sel = h.x & 255u;\n";
    text += "}\n";
    return text;
}

std::string bombGridText(bool variants)
{
    std::string text = variants ? "void keBombGridV(" : "void keBombGrid(";
    text += "vec2 uv, float cell, float rot, float sharp, uint seed, out vec2 t0, out vec2 t1, out vec2 t2, "
            "out mat2 r0, out mat2 r1, out mat2 r2, out vec3 w";
    text += variants ? ", out uvec3 sel) {\n" : ") {\n";
    text += kBombLattice;
    if (variants) {
        text += "    keBombTapV(uv, size, c0, rot, seed, t0, r0, sel.x);\n"
                "    keBombTapV(uv, size, c1, rot, seed, t1, r1, sel.y);\n"
                "    keBombTapV(uv, size, c2, rot, seed, t2, r2, sel.z);\n";
    } else {
        text += "    keBombTap(uv, size, c0, rot, seed, t0, r0);\n"
                "    keBombTap(uv, size, c1, rot, seed, t1, r1);\n"
                "    keBombTap(uv, size, c2, rot, seed, t2, r2);\n";
    }
    text += "    w = pow(wr, vec3(sharp));\n"
            "    w /= (w.x + w.y + w.z);\n"
            "}\n";
    return text;
}

constexpr const char* kWaterRipple = R"(void keWaterRipple(vec2 p, out float h, out vec2 g, out float f) {
    h = 0.0;
    g = vec2(0.0);
    f = 0.0;
    int n = int(keLight.waterRipples.x + 0.5);
    float speed = keLight.waterRipples.y;
    float decay = max(keLight.waterRipples.z, 0.05);
    for (int i = 0; i < 16; ++i) {
        if (i >= n) break;
        vec4 A = keLight.waterRippleA[i];
        vec4 B = keLight.waterRippleB[i];
        vec2 dv = p - A.xy;
        float d = length(dv);
        float r0 = max(A.z, 0.05);
        float lam = clamp(r0, 0.3, 1.2);
        float k = 6.2831853 / lam;
        float front = r0 + speed * B.x;
        float w = lam * (0.7 + 0.35 * B.x);
        float u = d - front;
        float q = u / w;
        float env = A.w * exp(-B.x / decay) * inversesqrt(max(front / r0, 1.0));
        float pk = exp(-q * q);
        float ph = k * u;
        h += (0.5 / k) * env * pk * cos(ph);
        g += (0.5 * env * pk * (-sin(ph) - 2.0 * u / (w * w * k) * cos(ph))) * dv / max(d, 0.001);
        f += 0.7 * smoothstep(0.45, 1.0, env) * exp(-u * u / (0.1 * lam * lam));
    }
    f = clamp(f, 0.0, 1.0);
}
)";

enum class DeclStage : uint8_t { Fragment, Domain, Vertex };

std::string declarations(const EmitCtx& ctx, bool uiDomain, DeclStage stage, uint32_t& textureArrayMask)
{
    const bool fragment = stage == DeclStage::Fragment;
    const bool vertex = stage == DeclStage::Vertex;
    textureArrayMask = 0;
    std::string out;
    if (ctx.usesDefaultTexture)
        out += "layout(set = 0, binding = 2) uniform sampler2D keTex0;\n";
    if (ctx.usesLandscapeWeights)
        out += "layout(set = 0, binding = 14) uniform sampler2D keLandscapeWeights;\n";
    for (size_t i = 0; i < ctx.textureSlots.size() && i < 4; ++i) {
        const bool isArray = i < ctx.textureSlotIsArray.size() && ctx.textureSlotIsArray[i];
        if (isArray)
            textureArrayMask |= 1u << i;
        // The vertex wrapper gets only the samplers its own code reads.
        if (vertex && !(ctx.textureSlotsInStage & (1u << i)))
            continue;
        out += "layout(set = 0, binding = " + std::to_string(i + 4) + ") uniform " +
               (isArray ? "sampler2DArray" : "sampler2D") + " keTexP" + std::to_string(i) + ";\n";
    }
    // The vertex wrapper declares its own parameter block.
    if (!ctx.paramSlots.empty() && !vertex)
        out += "layout(std140, set = 0, binding = 3) uniform KeParams { vec4 v[16]; } keParams;\n";
    // The backdrop blur reads keUI, so it brings the block along.
    const bool backdrop = fragment && ctx.needsBackdrop;
    if (ctx.usesUiBlock || backdrop) {
        if (uiDomain && fragment) {
            out += "layout(std140, set = 0, binding = 8) uniform KeUI {\n";
            out += kUiMembers;
            out += "} keUI;\n";
        } else {
            out += "struct KeUIBlock {\n";
            out += kUiMembers;
            out += "};\n";
            out += "const KeUIBlock keUI = KeUIBlock(vec4(1.0, 1.0, 0.0, 0.0), vec4(0.0), vec4(0.0), "
                   "vec4(1.0, 1.0, 0.0, 0.0));\n";
        }
    }
    if (ctx.needsUiBoxSdf)
        out += kUiBoxSdf;
    if (backdrop)
        out += kBackdrop;
    // The vertex wrapper brings the 2D and 3D value noise itself.
    if (ctx.needsNoise2 && !vertex)
        out += kNoise2;
    if (ctx.needsNoise3 && !vertex)
        out += kNoise3;
    if (ctx.needsNoiseI || ctx.needsNoiseIGrad)
        out += kNoiseI;
    if (ctx.needsNoiseIGrad)
        out += kNoiseIGrad;
    if (ctx.needsPerturbNormal && fragment)
        out += kPerturbNormal;
    if (ctx.needsPerturbNormalD && fragment)
        out += kPerturbNormalD;
    if (ctx.needsBombGrid || ctx.needsBombCells || ctx.needsBombGridV)
        out += kBombHash;
    if (ctx.needsBombCells) {
        out += kBombCellsHead;
        out += kBombLattice;
        out += kBombCellsTail;
    }
    if (ctx.needsBombGrid)
        out += bombTapText(false) + bombGridText(false);
    if (ctx.needsBombGridV)
        out += bombTapText(true) + bombGridText(true);
    if (ctx.needsWaterRipple)
        out += kWaterRipple;
    return out;
}

} // namespace

std::string emitDeclarations(const EmitCtx& ctx, bool uiDomain, bool domainStage, uint32_t& textureArrayMask)
{
    return declarations(ctx, uiDomain, domainStage ? DeclStage::Domain : DeclStage::Fragment,
                        textureArrayMask);
}

std::string emitVertexDeclarations(const EmitCtx& ctx)
{
    uint32_t mask = 0;
    return declarations(ctx, false, DeclStage::Vertex, mask);
}

} // namespace KE
