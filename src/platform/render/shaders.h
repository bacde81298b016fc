#pragma once
// GLSL 300 es sources of the renderer's programs (internal to the renderer).

namespace hive::shaders {

// Lit meshes, one instance per bee / flower / hive. The world matrix comes as three
// rows per instance. For a translate-rotate-scale matrix M = R S the normal matrix is
// M S^-2, so the CPU sends 1 / scale^2 per axis and a vertex pays one extra multiply
// instead of an inverse (a third of the vertex cost on a software rasteriser).
inline const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iNormalScaleEmission;  // xyz: 1 / scale^2, w: emission
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
void main() {
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
    vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
    vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
    vec3 n = mat3(c0, c1, c2) * (aNormal * iNormalScaleEmission.xyz);
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec4 base = aColor * iColor;
    vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
    vColor = vec4(mix(lit, base.rgb, clamp(iNormalScaleEmission.w, 0.0, 1.0)), base.a);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Crowds drawn as copies: the mesh laid out kCopiesPerDraw times in one buffer, each copy's
// vertices numbered by aCopy, its instance's fields read from a uniform block (five vec4s a
// copy, as the instanced stream has them). The rest is kMeshVertex's, line for line.
inline constexpr int kCopiesPerDraw = 192;  // 192 * 80 bytes fits the smallest uniform block
inline const char* kMeshCopiesVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aCopy;
layout(std140) uniform Instances { vec4 uInstances[960]; };
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
void main() {
    int at = int(aCopy) * 5;
    vec4 iRow0 = uInstances[at], iRow1 = uInstances[at + 1], iRow2 = uInstances[at + 2];
    vec4 iColor = uInstances[at + 3], iNormalScaleEmission = uInstances[at + 4];
    vec4 p = vec4(aPosition, 1.0);
    vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
    vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
    vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
    vec3 n = mat3(c0, c1, c2) * (aNormal * iNormalScaleEmission.xyz);
    float len = length(n);
    n = len > 0.0 ? n / len : vec3(0.0, 1.0, 0.0);
    float diffuse = max(dot(n, -uLightDirection), 0.0);
    vec4 base = aColor * iColor;
    vec3 lit = base.rgb * (uAmbient + uLightColor * diffuse);
    vColor = vec4(mix(lit, base.rgb, clamp(iNormalScaleEmission.w, 0.0, 1.0)), base.a);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

inline const char* kColorFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Ribbons: world positions with a colour, unlit. A ribbon lies in the very plane of the ground
// it is drawn on, so it is lifted a little toward the camera (uLift, in world units): along the
// view an orthographic picture does not move, and the ground can no longer win the depth test
// by rounding, at whatever size or zoom.
inline const char* kRibbonVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uLift;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition + uLift, 1.0);
}
)";

// Particles: camera-facing quads with a soft round edge.
inline const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
out vec2 vCorner;
void main() {
    vColor = aColor;
    vCorner = aCorner;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

inline const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
in vec2 vCorner;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    float a = 1.0 - smoothstep(0.6, 1.0, d);
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Screen-space UI: pixels in, colour times texture out. Masks discard what is
// transparent in their sprite so the stencil takes the sprite's shape.
inline const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline const char* kUiFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uTexture;
uniform float uAlphaCutoff;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    if (c.a < uAlphaCutoff) discard;
    fragColor = c;
}
)";

// Full-screen passes: one triangle from gl_VertexID, no buffers.
inline const char* kFullscreenVertex = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A separable Gaussian: nine taps along uStep.
inline const char* kBlurFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uSource;
uniform vec2 uStep;
in vec2 vUv;
out vec4 fragColor;
void main() {
    const float w0 = 0.2270270270;
    const float w1 = 0.1945945946;
    const float w2 = 0.1216216216;
    const float w3 = 0.0540540541;
    const float w4 = 0.0162162162;
    vec4 c = texture(uSource, vUv) * w0;
    c += (texture(uSource, vUv + uStep) + texture(uSource, vUv - uStep)) * w1;
    c += (texture(uSource, vUv + 2.0 * uStep) + texture(uSource, vUv - 2.0 * uStep)) * w2;
    c += (texture(uSource, vUv + 3.0 * uStep) + texture(uSource, vUv - 3.0 * uStep)) * w3;
    c += (texture(uSource, vUv + 4.0 * uStep) + texture(uSource, vUv - 4.0 * uStep)) * w4;
    fragColor = c;
}
)";

inline const char* kCompositeFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D uSource;
uniform float uBrightness;
in vec2 vUv;
out vec4 fragColor;
void main() {
    vec4 c = texture(uSource, vUv);
    fragColor = vec4(c.rgb * uBrightness, 1.0);
}
)";

}  // namespace hive::shaders
