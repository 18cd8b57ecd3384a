#include "engine/render/Shaders.h"

namespace engine::shaders {

std::string Variant(const char* source, const std::string& defines) {
    std::string text = source;
    const size_t line = text.find('\n');
    text.insert(line == std::string::npos ? text.size() : line + 1, defines);
    return text;
}

// Lighting happens in linear light; the result is graded for a bright toy look and encoded to sRGB for
// the 8-bit target. The grade: a little more saturation, then a soft shoulder on the brightest channel
// (scaling all three alike, so a bright colour keeps its hue instead of bleaching to white), with a
// touch of the old per-channel roll-off so that the sun's highlights still reach white. Most pixels are
// below the shoulder and skip its exponentials. The sRGB curve's upper part is a fit from three square
// roots, within half an 8-bit step of the exact power and far cheaper on a slow GPU.
#define ZORB_ENCODE                                                                              \
    "vec3 Encode(vec3 c) {\n"                                                                    \
    "    float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));\n"                                   \
    "    c = max(mix(vec3(luma), c, 1.18), 0.0);\n"                                              \
    "    float peak = max(max(c.r, c.g), max(c.b, 1e-5));\n"                                     \
    "    if (peak > 0.78) {\n"                                                                   \
    "        float rolled = 0.78 + 0.22 * (1.0 - exp(-(peak - 0.78) / 0.22));\n"                 \
    "        vec3 kept = c * (rolled / peak);\n"                                                 \
    "        if (peak > 1.0) {\n"                                                                \
    "            vec3 bleach = min(c, 0.78) + 0.22 * (1.0 - exp(-max(c - 0.78, 0.0) / 0.22));\n" \
    "            kept = mix(kept, bleach, 0.25 * smoothstep(1.0, 3.0, peak));\n"                 \
    "        }\n"                                                                                \
    "        c = kept;\n"                                                                        \
    "    }\n"                                                                                    \
    "    vec3 lo = c * 12.92;\n"                                                                 \
    "    vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);\n"                                     \
    "    vec3 hi = 0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3;\n"                    \
    "    return mix(lo, hi, step(vec3(0.0031308), c));\n"                                        \
    "}\n"

// The lighting of a point, shared by the per-pixel and the per-vertex programs: base is what the sky,
// the rim and the emissive give, sun what the sun adds where the shadow map does not shade it (zero when
// the point faces away, so the map's taps can be spared there). Needs the sun's, the sky's and the
// camera's uniforms.
#define ZORB_SHADE                                                                             \
    "struct Light {\n"                                                                         \
    "    vec3 base;\n"                                                                         \
    "    vec3 sun;\n"                                                                          \
    "    float diffuse;\n"                                                                     \
    "};\n"                                                                                     \
    "Light Shade(vec3 n, vec3 v, vec3 albedo, vec3 emissive, float exponent, float shine) {\n" \
    "    float ndl = dot(n, uSunDirection);\n"                                                 \
    "    // A slightly wrapped terminator reads softer, like painted plastic.\n"               \
    "    float diffuse = clamp((ndl + 0.2) / 1.2, 0.0, 1.0);\n"                                \
    "    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);\n"                  \
    "    float specular = 0.0;\n"                                                              \
    "    if (shine > 0.0 && ndl >= 0.0) {\n"                                                   \
    "        vec3 h = normalize(uSunDirection + v);\n"                                         \
    "        specular = pow(max(dot(n, h), 0.0), exponent) * shine;\n"                         \
    "    }\n"                                                                                  \
    "    float edge = 1.0 - max(dot(n, v), 0.0);\n"                                            \
    "    edge *= edge;\n"                                                                      \
    "    float rim = edge * edge * 0.18;\n"                                                    \
    "    return Light(albedo * ambient + rim * uAmbientSky + emissive,\n"                      \
    "                 uSunColor * (albedo * diffuse + specular), diffuse);\n"                  \
    "}\n"

// One triangle that covers the screen, from the vertex's index alone (no buffer): its corner p, in clip
// space.
#define ZORB_SCREEN_CORNER \
    "    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));\n"

const char* const kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aEmissive;
layout(location = 8) in vec4 aVertexColor;
uniform mat4 uViewProjection;
uniform mat4 uShadowMatrix;
uniform float uNormalOffset;
#if PIXEL_LIGHTING
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
// One value a part: flat spares the interpolation. rgb the emissive colour, a the highlight's exponent.
flat out vec4 vEmissive;
// The highlight's strength; in the same slot as the interpolated values' spare component, where a flat
// one would take a slot of its own (each slot costs every triangle's setup).
out float vSpecular;
#else
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
)" ZORB_SHADE R"(
// Lit at the vertices: rgb what the sky, the rim and the emissive give, a the alpha; and what the sun
// adds where the shadow map does not shade it. Every interpolated value costs each triangle's setup,
// and these are half of what lighting each pixel needs.
out vec4 vBase;
out vec3 vSun;
#endif
out vec3 vShadow;
void main() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    mat3 m = mat3(model);
    // The cofactor matrix carries normals through any scale; its sign fixes mirrored transforms.
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    float handedness = dot(m[0], cof[0]) < 0.0 ? -1.0 : 1.0;
    vec3 n = normalize(cof * aNormal + vec3(0.0, 1e-8, 0.0)) * handedness;
    // Vertex colours come as sRGB bytes; lighting wants them linear. A cubic fit of the sRGB curve
    // (never more than 0.002 off it) spares every vertex a pow.
    vec3 c = aVertexColor.rgb;
    vec4 albedo = aColor * vec4(c * (c * (c * 0.305306 + 0.682171) + 0.012523), aVertexColor.a);
    float shininess = aEmissive.a;
#if PIXEL_LIGHTING
    vWorld = world.xyz;
    vNormal = n;
    vColor = albedo;
    vEmissive = vec4(aEmissive.rgb, exp2(3.0 + 8.0 * shininess));
    vSpecular = shininess * 0.6;
#else
    Light light = Shade(n, normalize(uCameraPosition - world.xyz), albedo.rgb, aEmissive.rgb,
                        exp2(3.0 + 8.0 * shininess), shininess * 0.6);
    vBase = vec4(light.base, albedo.a);
    vSun = light.sun;
#endif
    vShadow = (uShadowMatrix * vec4(world.xyz + n * uNormalOffset, 1.0)).xyz;
    gl_Position = uViewProjection * world;
}
)";

// Built once per lighting, shadow filter and fog setting (PIXEL_LIGHTING 0 or 1; SHADOW_TAPS 0, 1, 4
// or 9; FOG 0 or 1), as Variant() says: a slow GPU runs both sides of a branch, so what a frame does
// not use is not compiled.
const char* const kLitFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
#if PIXEL_LIGHTING
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
flat in vec4 vEmissive;
in float vSpecular;
#else
in vec4 vBase;
in vec3 vSun;
#endif
in vec3 vShadow;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec3 uFog;
// gl_FragCoord.xy to the view ray at unit depth (x, y scales, z, w offsets), for the fog's distance.
uniform vec4 uFogRay;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
uniform float uShadowStrength;
out vec4 fragColor;
)" ZORB_ENCODE ZORB_SHADE R"(
#if SHADOW_TAPS > 0
float Shadow() {
    vec3 p = vShadow;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Taps of the hardware's 2 x 2 comparison filter: 3 x 3 is the softest and most stable edge, 2 x 2
    // half a texel apart nearly as good, one tap the cheapest.
    float sum = texture(uShadowMap, p);
#if SHADOW_TAPS >= 4
    // Wholly lit or wholly shaded at the centre: well inside or outside a shadow, where the wider taps
    // would agree. Only the penumbra pays for them (it narrows by a fraction of a texel).
    if (sum <= 0.0 || sum >= 1.0) return mix(1.0, sum, uShadowStrength);
    sum = 0.0;
#if SHADOW_TAPS >= 9
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z));
    sum /= 9.0;
#else
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            sum += texture(uShadowMap, vec3(p.xy + (vec2(float(x), float(y)) - 0.5) * uShadowTexel, p.z));
    sum *= 0.25;
#endif
#endif
    return mix(1.0, sum, uShadowStrength);
}
#else
float Shadow() {
    return 1.0;
}
#endif
float Fog(float distance) {
#if FOG
    float fog = clamp((distance - uFog.x) * uFog.y, 0.0, 1.0);
    return fog * fog * (3.0 - 2.0 * fog);
#else
    return 0.0;
#endif
}
void main() {
#if PIXEL_LIGHTING
    Light light = Shade(normalize(vNormal), normalize(uCameraPosition - vWorld), vColor.rgb, vEmissive.rgb,
                        vEmissive.a, vSpecular);
    // Turned away from the sun, the shadow changes nothing: spare those pixels the map's taps.
    float shadow = light.diffuse > 0.0 ? Shadow() : 1.0;
    vec3 colour = light.base + light.sun * shadow;
    colour = mix(colour, uFogColor, Fog(length(vWorld - uCameraPosition)));
    fragColor = vec4(Encode(colour), vColor.a);
#else
    float shadow = vSun.r + vSun.g + vSun.b > 0.0 ? Shadow() : 1.0;
    // The fog's distance from the pixel's depth and its ray, not from the vertices: a big floor's far
    // corners would fog its near middle.
    vec2 ray = gl_FragCoord.xy * uFogRay.xy + uFogRay.zw;
    float distance = length(vec3(ray, 1.0)) / gl_FragCoord.w;
    fragColor = vec4(Encode(mix(vBase.rgb + vSun * shadow, uFogColor, Fog(distance))), vBase.a);
#endif
}
)";

const char* const kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

const char* const kShadowFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The view ray from the near to the far plane is linear across the screen, so it is found at the
// corners and interpolated: each pixel only normalises it.
const char* const kSkyVertex = R"(#version 300 es
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
)" ZORB_SCREEN_CORNER R"(    vec4 nearPoint = uInverseViewProjection * vec4(p, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(p, 1.0, 1.0);
    vRay = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision highp float;
in vec3 vRay;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSkyGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
// Clouds: x coverage, zw the wind's drift in noise cells (wrapped by the renderer at the noise's period,
// so it never jumps). Their octaves are compiled in: CLOUD_OCTAVES 0 (a clear sky), 1 or 2.
uniform vec4 uClouds;
uniform vec3 uCloudColor;
uniform float uCloudScale;
out vec4 fragColor;
)" ZORB_ENCODE R"(
// Value noise that tiles every 64 cells, so the drift can wrap without a seam. The hash is multiplies
// and fractions only: a slow GPU works out a sine from a long polynomial, and this runs 8 times a pixel.
float Hash(vec2 cell) {
    vec3 p = fract(vec3(mod(cell, 64.0).xyx) * 0.1031);
    p += dot(p, p.yzx + 33.33);
    return fract((p.x + p.y) * p.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = Hash(i), b = Hash(i + vec2(1.0, 0.0));
    float c = Hash(i + vec2(0.0, 1.0)), d = Hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
#if CLOUD_OCTAVES > 0
vec3 Clouds(vec3 colour, vec3 dir) {
    if (dir.y <= 0.02) return colour;
    // A flat cloud deck overhead: the view ray's crossing point, in noise cells.
    vec2 p = dir.xz / dir.y * uCloudScale + uClouds.zw;
    float n = Noise(p);
#if CLOUD_OCTAVES > 1
    n = n * 0.65 + Noise(p * 2.0 + vec2(17.0, 5.0)) * 0.35;
#endif
    float edge = 1.0 - uClouds.x;
    float cover = smoothstep(edge, edge + 0.25, n);
    // Thin out toward the horizon, where the deck's cells would shrink to noise.
    cover *= smoothstep(0.02, 0.25, dir.y);
    // Thick middles a touch darker underneath, lit edges toward the sun.
    float sunward = max(dot(dir, uSunDirection), 0.0);
    sunward *= sunward;
    sunward *= sunward;
    vec3 cloud = uCloudColor * (1.0 - 0.18 * smoothstep(edge + 0.2, edge + 0.6, n)) + uSunColor * sunward * 0.15;
    return mix(colour, cloud, cover * 0.92);
}
#else
vec3 Clouds(vec3 colour, vec3 dir) {
    return colour;
}
#endif
void main() {
    vec3 dir = normalize(vRay);
    // Above and below the horizon in one pow: a slow GPU would pay for both sides of a branch.
    bool up = dir.y >= 0.0;
    float t = pow(up ? dir.y : min(-dir.y * 3.0, 1.0), up ? 0.55 : 0.6);
    vec3 colour = mix(uSkyHorizon, up ? uSkyTop : uSkyGround, t);
    colour = Clouds(colour, dir);
    // The sun's disc (to the power 600) and glow (12) by squaring: multiplies, where pow is a log and an exp.
    float sun = max(dot(dir, uSunDirection), 0.0);
    float s4 = sun * sun;
    s4 *= s4;
    float s8 = s4 * s4, s16 = s8 * s8, s64 = s16 * s16;
    s64 *= s64;
    float s512 = s64 * s64;
    s512 *= s512;
    s512 *= s512;
    colour += uSunColor * (s512 * s64 * s16 * s8 * 2.0 + s8 * s4 * 0.12);
    fragColor = vec4(Encode(colour), 1.0);
}
)";

// A draw rather than a framebuffer blit: a software GPU (a browser's, above all) may copy a scaled blit
// on one thread, where it shares a draw's pixels among all of its workers.
const char* const kUpscaleVertex = R"(#version 300 es
out vec2 vUV;
void main() {
)" ZORB_SCREEN_CORNER R"(    vUV = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// highp: at half precision a coordinate across a phone's 1,170 pixels would be off by half a pixel.
const char* const kUpscaleFragment = R"(#version 300 es
precision highp float;
in vec2 vUV;
uniform sampler2D uScene;
out vec4 fragColor;
void main() {
    fragColor = vec4(texture(uScene, vUV).rgb, 1.0);
}
)";

const char* const kUiVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aColor;
uniform mat4 uMatrix;
out vec2 vUV;
out vec2 vLocal;
out vec4 vShape;
out vec4 vColor;
void main() {
    vUV = aUV;
    vLocal = aLocal;
    vShape = aShape;
    vColor = aColor;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// vShape: shapes (x >= 0) are (half width, half height, corner radius, w) with w > 0 a ring of that
// thickness and w < 0 a soft shadow blurred by -w; glyphs (x < 0) are (-1, outline width, weight, outline
// alpha) in distance-field units, weight > 0 thickening the strokes.
const char* const kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUV;
in vec2 vLocal;
in vec4 vShape;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    if (vShape.x < 0.0) {
        float d = texture(uAtlas, vUV).r;
        float w = clamp(fwidth(d) * 0.75, 0.004, 0.25);
        float ink = 0.5 - vShape.z;
        float glyph = smoothstep(ink - w, ink + w, d) * vColor.a;
        float edge = ink - vShape.y;
        float outline = vShape.y > 0.0 ? smoothstep(edge - w, edge + w, d) * vShape.w * vColor.a : 0.0;
        float alpha = glyph + outline * (1.0 - glyph);
        if (alpha <= 0.0) discard;
        fragColor = vec4(vColor.rgb * (glyph / alpha), alpha);
        return;
    }
    vec2 q = abs(vLocal) - vShape.xy + vShape.z;
    float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
    float alpha;
    if (vShape.w < 0.0) {
        alpha = 1.0 - smoothstep(vShape.w, -vShape.w, dist);
    } else {
        float aa = max(fwidth(dist), 1e-4);
        alpha = clamp(0.5 - dist / aa, 0.0, 1.0);
        if (vShape.w > 0.0) alpha *= clamp(0.5 + (dist + vShape.w) / aa, 0.0, 1.0);
    }
    alpha *= vColor.a;
    if (alpha <= 0.0) discard;
    fragColor = vec4(vColor.rgb, alpha);
}
)";

#undef ZORB_ENCODE
#undef ZORB_SHADE
#undef ZORB_SCREEN_CORNER

}  // namespace engine::shaders
